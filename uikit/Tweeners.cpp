/*
 * Each component's play orders `from` and `to` by direction, writes the start value to the target
 * at once and passes a new engine tween to Started, which keeps the handle, hooks completion and
 * applies the shared settings. Targets are picked on enable, or by the first play for the fill
 * amount; a play without a live target starts nothing. Completion invokes the event and then
 * messages the wired targets, so one tweener can set off another.
 */
#include "uikit/Tweeners.h"

#include <exception>

#include "engine/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/tween.h"
#include "engine/ui/tween_shortcuts.h"

namespace uikit {

using eng::Color;
using eng::Vector3;
using namespace eng::ui;

namespace {

// The straight line from (0, 0) to (1, 1): the tween engine's linear ease gives the same values.
bool IsLinear(const AnimationCurve& c) {
  // Matches are exact. The outer tangents are not compared, since nothing between the two keys
  // depends on them; the same keys with an outTangent of 2 on the first stay a curve.
  const auto& k = c.keys();
  return k.size() == 2 && k[0].time == 0 && k[0].value == 0 && k[1].time == 1 && k[1].value == 1 && k[0].outTangent == 1 &&
         k[1].inTangent == 1;
}

template <class T>
std::shared_ptr<T> Self(T* t) {
  // The object must already be owned by a shared_ptr, so this can't be used from a constructor.
  return std::static_pointer_cast<T>(t->shared_from_this());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TweenerSetting

TweenerSetting::TweenerSetting() { SetFrameCallbacks(0); }

// Runs on each enable, so alpha and colour tweeners replace a configured `from` with what the
// target shows at that moment.
void TweenerSetting::OnEnable() { SetStartToCurrentValue(); }
void TweenerSetting::Start() { AutoPlay(); }

void TweenerSetting::OnDestroy() {
  completionEvent.RemoveAllListeners();
  tween.reset();
}

bool TweenerSetting::OnMessage(std::string_view method, const eng::Value&) {
  if (method == "PlayForward") PlayForward();
  else if (method == "PlayReverse") PlayReverse();
  else if (method == "AutoPlay") AutoPlay();
  else return false;
  return true;
}

void TweenerSetting::AutoPlay() {
  if (autoPlay) PlayForward();
}
void TweenerSetting::PlayForward() { TweenPlay(true); }
void TweenerSetting::PlayReverse() { TweenPlay(false); }

void TweenerSetting::SetTweenData() {
  if (!tween) return;
  // A setting that throws is logged and the ones after it are skipped; the tween keeps those
  // already applied.
  try {
    tween->SetDelay(delay);
    // A loopType outside 0 to 2 falls back to 0, so 3 acts as 0.
    tween->SetLoops(loop, static_cast<LoopType>(loopType >= 0 && loopType <= 2 ? loopType : 0));
    if (IsLinear(animationCurve)) tween->SetEase(Ease::Linear);
    else tween->SetEase(animationCurve);
    tween->SetId(TweenId::Of(static_cast<int64_t>(tweenGroup)));
    if (ignoreTimeScale) tween->SetUpdate(true);
    tween->SetAutoKill(true);
  } catch (const std::exception& e) {
    eng::Log::Error(e.what());
  }
}

void TweenerSetting::Started(std::shared_ptr<Tween> t) {
  tween = std::move(t);
  if (!tween) return;
  // The component holds the tween and the tween holds this callback, so a strong reference here
  // would form a cycle that keeps both in memory. The IsAlive check covers a component that was
  // destroyed but is still referenced elsewhere.
  std::weak_ptr<TweenerSetting> weak = Self(this);
  tween->OnComplete([weak] {
    if (auto self = weak.lock(); self && self->IsAlive()) self->Complete();
  });
  SetTweenData();
}

// Listeners run before the messages. Targets and messages pair up by index and the shorter list
// sets the end: three targets with two messages leave the third target untouched.
void TweenerSetting::Complete() {
  completionEvent.Invoke();
  for (size_t i = 0; i < completionTargets.size() && i < completionMessages.size(); ++i)
    if (auto& target = completionTargets[i]; target && target->IsAlive()) target->SendMessage(completionMessages[i]);
}

// ---------------------------------------------------------------------------------------------
// The members

void TweenAlpha::SetStartToCurrentValue() {
  eng::GameObject* go = gameObject();
  if (!go) return;
  // The first kind found wins, in this order; with none, graphic becomes null and TweenPlay
  // returns at once.
  std::shared_ptr<Graphic> g = go->GetComponent<Image>();
  if (!g) g = go->GetComponent<RawImage>();
  if (!g) g = go->GetComponent<Text>();
  graphic = g;
  if (graphic) from = graphic->color().a;
}

void TweenAlpha::TweenPlay(bool forward) {
  if (!graphic || !graphic->IsAlive()) return;
  const float start = forward ? from : to, end = forward ? to : from;
  Color c = graphic->color();
  c.a = start;
  graphic->SetColor(c);
  Started(DOFade(graphic, end, duration));
}

void TweenColor::SetStartToCurrentValue() {
  eng::GameObject* go = gameObject();
  if (!go) return;
  std::shared_ptr<Graphic> g = go->GetComponent<Image>();
  if (!g) g = go->GetComponent<RawImage>();
  mSr = g;
  if (mSr) from = mSr->color();
}

void TweenColor::TweenPlay(bool forward) {
  if (!mSr || !mSr->IsAlive()) return;
  const Color start = forward ? from : to, end = forward ? to : from;
  // Stops by target before the start colour is written, so an earlier tween can't write over it.
  DOKill(mSr.get(), false);
  mSr->SetColor(start);
  Started(DOColor(mSr, end, duration));
}

void TweenColor::OnDisable() {
  if (mSr) DOKill(mSr.get(), false);
}

void TweenColor::OnDestroy() {
  if (mSr) DOKill(mSr.get(), false);
  TweenerSetting::OnDestroy();
}

void TweenFade::SetStartToCurrentValue() {
  // A group that is already set ends this early, so `from` and blocksRaycasts are taken over only
  // once, and not at all for a group assigned beforehand.
  if (canvasGroup || !gameObject()) return;
  canvasGroup = gameObject()->GetComponent<CanvasGroup>();
  if (!canvasGroup) return;
  canvasGroup->blocksRaycasts = false;
  from = canvasGroup->alpha();
}

void TweenFade::TweenPlay(bool forward) {
  if (!canvasGroup || !canvasGroup->IsAlive()) return;
  const float start = forward ? from : to, end = forward ? to : from;
  canvasGroup->SetAlpha(start);
  // Set as the fade starts, not when it ends: a forward play takes input at once, a reverse play
  // gives it up at once.
  canvasGroup->blocksRaycasts = forward;
  Started(DOFade(canvasGroup, end, duration));
}

void TweenFillCount::TakeImage() {
  if (!gameObject()) return;
  image = gameObject()->GetComponent<Image>();
  // Fill amount matters for the Filled type only, and TweenPlay refuses any other.
  if (image) image->SetType(ImageType::Filled);
}

void TweenFillCount::SetEndToCurrentValue() { TakeImage(); }

void TweenFillCount::TweenPlay(bool forward) {
  if (!image) TakeImage();
  if (!image || !image->IsAlive() || image->type() != ImageType::Filled) return;
  const float start = forward ? from : to, end = forward ? to : from;
  image->SetFillAmount(start);
  Started(DOFillAmount(image, end, duration));
}

void TransformTweener::TakeComponent() {
  if (!gameObject()) return;
  component = gameObject()->transformPtr();
}

void TweenPosition::SetStartToCurrentValue() {
  TakeComponent();
  // A plain transform is switched to world coordinates on each enable, whatever World was set to,
  // so `from` and `to` are then world positions.
  if (component && !AsRect(component.get())) World = true;
}

void TweenPosition::TweenPlay(bool forward) {
  if (!component || !component->IsAlive()) return;
  const Vector3 start = forward ? from : to, end = forward ? to : from;
  DOKill(component.get(), false);
  if (auto* rect = AsRect(component.get())) {
    rect->SetAnchoredPosition3D(start);
    Started(DOAnchorPos3D(std::static_pointer_cast<RectTransform>(component), end, duration));
  } else if (World) {
    component->SetPosition(start);
    Started(DOMove(component, end, duration));
  } else {
    component->SetLocalPosition(start);
    Started(DOLocalMove(component, end, duration));
  }
}

void TweenRotation::SetStartToCurrentValue() {
  if (!component) TakeComponent();
}

void TweenRotation::TweenPlay(bool forward) {
  if (!component || !component->IsAlive()) return;
  const Vector3 start = forward ? from : to, end = forward ? to : from;
  component->SetRotation(eng::Quaternion::Euler(start));
  Started(DOLocalRotate(component, end, duration));
}

void TweenScale::SetStartToCurrentValue() {
  if (!component) TakeComponent();
}

void TweenScale::TweenPlay(bool forward) {
  if (!component || !component->IsAlive()) return;
  const Vector3 start = forward ? from : to, end = forward ? to : from;
  component->SetLocalScale(start);
  Started(DOScale(component, end, duration));
}

// ---------------------------------------------------------------------------------------------
// TweenPlaying

TweenPlaying::TweenPlaying() { SetFrameCallbacks(0); }

// Walks depth first, an object before its children. Results are appended; `out` isn't cleared.
void TweenPlaying::CollectTweeners(eng::GameObject& root, std::vector<std::shared_ptr<TweenerSetting>>& out) {
  for (auto& c : root.components())
    if (c->IsAlive())
      if (auto t = std::dynamic_pointer_cast<TweenerSetting>(c)) out.push_back(std::move(t));
  for (auto& child : root.transform().children())
    if (child && child->IsAlive()) CollectTweeners(*child, out);
}

void TweenPlaying::TweenPlay(bool forward) {
  try {
    if (!transforms || !transforms->IsAlive()) return;
    if (!tweenerSetting) tweenerSetting = transforms->GetComponent<TweenerSetting>();
    if (!incluldeChild) {
      if (tweenerSetting) tweenerSetting->TweenPlay(forward);
      return;
    }
    // The whole list is gathered before anything in it plays, so playing can't disturb the walk.
    std::vector<std::shared_ptr<TweenerSetting>> all;
    CollectTweeners(*transforms, all);
    if (tweenerSetting) tweenerSetting->TweenPlay(forward);
    for (auto& t : all) t->TweenPlay(forward);
  } catch (const std::exception&) {
    // Playing a subtree never fails its caller.
  }
}

}  // namespace uikit
