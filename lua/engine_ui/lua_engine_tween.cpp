// The tween engine for scripts: DOTween, Tween/Tweener/Sequence, Ease, LoopType, AnimationCurve and
// the DO* shortcuts on the objects they animate.
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/ui/animation_curve.h"
#include "engine/ui/tween.h"
#include "engine/ui/tween_shortcuts.h"
#include "lua/engine/lua_engine.h"
#include "lua/engine_ui/lua_engine_ui.h"

namespace lua {
namespace {

using namespace eng::ui;
using eng::Color;
using eng::Vector2;
using eng::Vector3;

// What a script passes as a tween's id or target: a number, a text, or an object.
TweenId IdOf(const eng::Value& v) {
  switch (v.type()) {
    case eng::Value::Type::Int32:
    case eng::Value::Type::Int64:
    case eng::Value::Type::Double:
      return TweenId::Of(static_cast<int64_t>(v.AsDouble()));
    case eng::Value::Type::Text:
      return TweenId::Of(v.AsText());
    case eng::Value::Type::Object:
      return TweenId::Of(static_cast<const void*>(v.AsObject().get()));
    default:
      return {};
  }
}


template <class T>
void BindTweener(Binder& binder, const char* name) {
  using TW = Tweener<T>;
  binder.Class<TW>(name)
      .template Base<Tween>()
      .template Method<[](std::shared_ptr<TW> t) {
        if (t) t->From();
        return t;
      }>("From")
      .template Method<[](std::shared_ptr<TW> t, T end) {
        if (t) t->ChangeEndValue(end);
        return t;
      }>("ChangeEndValue")
      .template Property<&TW::startValue>("startValue")
      .template Property<&TW::endValue>("endValue");
}

std::shared_ptr<eng::Transform> TransformOf(eng::Transform& t) { return std::static_pointer_cast<eng::Transform>(t.shared_from_this()); }
template <class T>
std::shared_ptr<T> Shared(T& o) {
  return std::static_pointer_cast<T>(o.shared_from_this());
}

}  // namespace

void OpenEngineTweens(Binder& binder) {
  auto ease = binder.Module("Ease");
  const char* names[] = {"Unset",     "Linear",     "InSine",      "OutSine",    "InOutSine",  "InQuad",      "OutQuad",
                         "InOutQuad", "InCubic",    "OutCubic",    "InOutCubic", "InQuart",    "OutQuart",    "InOutQuart",
                         "InQuint",   "OutQuint",   "InOutQuint",  "InExpo",     "OutExpo",    "InOutExpo",   "InCirc",
                         "OutCirc",   "InOutCirc",  "InElastic",   "OutElastic", "InOutElastic", "InBack",    "OutBack",
                         "InOutBack", "InBounce",   "OutBounce",   "InOutBounce", "Flash",     "InFlash",     "OutFlash",
                         "InOutFlash", "INTERNAL_Zero", "INTERNAL_Custom"};
  for (int i = 0; i < static_cast<int>(std::size(names)); ++i) ease.Constant(names[i], i);
  binder.Module("LoopType").Constant("Restart", 0).Constant("Yoyo", 1).Constant("Incremental", 2);

  binder.Class<Keyframe>("Keyframe")
      .Constructors<[] { return Keyframe{}; }, [](float t, float v) { return Keyframe{t, v, 0, 0}; },
                    [](float t, float v, float in, float out) { return Keyframe{t, v, in, out}; }>()
      .Property<&Keyframe::time>("time")
      .Property<&Keyframe::value>("value")
      .Property<&Keyframe::inTangent>("inTangent")
      .Property<&Keyframe::outTangent>("outTangent");
  binder.Class<AnimationCurve>("AnimationCurve")
      .Constructors<[] { return AnimationCurve(); }, [](std::vector<Keyframe> keys) { return AnimationCurve(std::move(keys)); }>()
      .Static<&AnimationCurve::Linear>("Linear")
      .Static<&AnimationCurve::EaseInOut>("EaseInOut")
      .Method<&AnimationCurve::Evaluate>("Evaluate")
      .Method<[](AnimationCurve& c, float t, float v, std::optional<float> in, std::optional<float> out) {
        return c.AddKey({t, v, in.value_or(0), out.value_or(0)});
      }>("AddKey")
      .Property<&AnimationCurve::keys, [](AnimationCurve& c, std::vector<Keyframe> k) { c.SetKeys(std::move(k)); }>("keys")
      .Property<&AnimationCurve::length>("length");

  binder.Class<Tween>("Tween")
      .Method<[](std::shared_ptr<Tween> t, float d) {
        if (t) t->SetDelay(d);
        return t;
      }>("SetDelay")
      .Method<[](std::shared_ptr<Tween> t, int loops, std::optional<int> type) {
        if (t) t->SetLoops(loops, static_cast<LoopType>(std::clamp(type.value_or(0), 0, 2)));
        return t;
      }>("SetLoops")
      .Overloads<[](std::shared_ptr<Tween> t, int e, std::optional<float> overshoot, std::optional<float> period) {
                   if (t) t->SetEase(static_cast<Ease>(std::clamp(e, 0, 37)), overshoot.value_or(1.70158f), period.value_or(0));
        return t;
                 },
                 [](std::shared_ptr<Tween> t, const AnimationCurve& c) {
        if (t) t->SetEase(c);
        return t;
      }>("SetEase")
      .Method<[](std::shared_ptr<Tween> t, eng::Value id) {
        if (t) t->SetId(IdOf(id));
        return t;
      }>("SetId")
      .Method<[](std::shared_ptr<Tween> t, std::shared_ptr<eng::Object> o) {
        if (t) t->SetTarget(o);
        return t;
      }>("SetTarget")
      .Method<[](std::shared_ptr<Tween> t, bool independent) {
        if (t) t->SetUpdate(independent);
        return t;
      }>("SetUpdate")
      .Method<[](std::shared_ptr<Tween> t, std::optional<bool> on) {
        if (t) t->SetAutoKill(on.value_or(true));
        return t;
      }>("SetAutoKill")
      .Method<[](std::shared_ptr<Tween> t, std::optional<bool> on) {
        if (t) t->SetRelative(on.value_or(true));
        return t;
      }>("SetRelative")
      .Method<[](std::shared_ptr<Tween> t, std::function<void()> cb) {
        if (t) t->OnStart(std::move(cb));
        return t;
      }>("OnStart")
      .Method<[](std::shared_ptr<Tween> t, std::function<void()> cb) {
        if (t) t->OnPlay(std::move(cb));
        return t;
      }>("OnPlay")
      .Method<[](std::shared_ptr<Tween> t, std::function<void()> cb) {
        if (t) t->OnUpdate(std::move(cb));
        return t;
      }>("OnUpdate")
      .Method<[](std::shared_ptr<Tween> t, std::function<void()> cb) {
        if (t) t->OnStepComplete(std::move(cb));
        return t;
      }>("OnStepComplete")
      .Method<[](std::shared_ptr<Tween> t, std::function<void()> cb) {
        if (t) t->OnComplete(std::move(cb));
        return t;
      }>("OnComplete")
      .Method<[](std::shared_ptr<Tween> t, std::function<void()> cb) {
        if (t) t->OnKill(std::move(cb));
        return t;
      }>("OnKill")
      .Method<&Tween::Play>("Play")
      .Method<&Tween::Pause>("Pause")
      .Method<&Tween::TogglePause>("TogglePause")
      .Method<[](std::shared_ptr<Tween> t, std::optional<bool> includeDelay) { if (t) t->Restart(includeDelay.value_or(true)); }>("Restart")
      .Method<[](std::shared_ptr<Tween> t, std::optional<bool> includeDelay) { if (t) t->Rewind(includeDelay.value_or(true)); }>("Rewind")
      .Method<&Tween::Complete>("Complete")
      .Method<[](std::shared_ptr<Tween> t, std::optional<bool> complete) { if (t) t->Kill(complete.value_or(false)); }>("Kill")
      .Method<[](std::shared_ptr<Tween> t, float to, std::optional<bool> andPlay) { if (t) t->Goto(to, andPlay.value_or(false)); }>("Goto")
      .Method<&Tween::IsActive>("IsActive")
      .Method<&Tween::IsPlaying>("IsPlaying")
      .Method<&Tween::IsComplete>("IsComplete")
      .Method<[](std::shared_ptr<Tween> t, std::optional<bool> loops) { return t ? t->Duration(loops.value_or(true)) : 0.0f; }>("Duration")
      .Method<[](std::shared_ptr<Tween> t, std::optional<bool> loops) { return t ? t->Elapsed(loops.value_or(true)) : 0.0f; }>("Elapsed")
      .Method<[](std::shared_ptr<Tween> t, std::optional<bool> loops) { return t ? t->ElapsedPercentage(loops.value_or(true)) : 0.0f; }>("ElapsedPercentage")
      .Method<&Tween::CompletedLoops>("CompletedLoops")
      .Method<&Tween::Loops>("Loops")
      .Method<&Tween::Delay>("Delay")
      .Property<&Tween::timeScale, [](std::shared_ptr<Tween> t, float s) { if (t) t->SetTimeScale(s); }>("timeScale");
  BindTweener<float>(binder, "Tweener");
  BindTweener<Vector2>(binder, "TweenerVector2");
  BindTweener<Vector3>(binder, "TweenerVector3");
  BindTweener<Color>(binder, "TweenerColor");
  binder.Class<Sequence>("Sequence")
      .Base<Tween>()
      .Method<[](std::shared_ptr<Sequence> s, std::shared_ptr<Tween> t) {
        if (s) s->Append(t);
        return s;
      }>("Append")
      .Method<[](std::shared_ptr<Sequence> s, std::shared_ptr<Tween> t) {
        if (s) s->Join(t);
        return s;
      }>("Join")
      .Method<[](std::shared_ptr<Sequence> s, float at, std::shared_ptr<Tween> t) {
        if (s) s->Insert(at, t);
        return s;
      }>("Insert")
      .Method<[](std::shared_ptr<Sequence> s, std::shared_ptr<Tween> t) {
        if (s) s->Prepend(t);
        return s;
      }>("Prepend")
      .Method<[](std::shared_ptr<Sequence> s, float d) {
        if (s) s->AppendInterval(d);
        return s;
      }>("AppendInterval")
      .Method<[](std::shared_ptr<Sequence> s, float d) {
        if (s) s->PrependInterval(d);
        return s;
      }>("PrependInterval")
      .Method<[](std::shared_ptr<Sequence> s, std::function<void()> cb) {
        if (s) s->AppendCallback(std::move(cb));
        return s;
      }>("AppendCallback")
      .Method<[](std::shared_ptr<Sequence> s, float at, std::function<void()> cb) {
        if (s) s->InsertCallback(at, std::move(cb));
        return s;
      }>("InsertCallback")
      .Method<[](std::shared_ptr<Sequence> s, std::function<void()> cb) {
        if (s) s->PrependCallback(std::move(cb));
        return s;
      }>("PrependCallback");

  binder.Module("DOTween")
      .Function<[](std::function<float()> get, std::function<void(float)> set, float end, float duration) {
        return DOTween::To([get = std::move(get)] { return get(); }, [set = std::move(set)](const float& v) { set(v); }, end,
                           duration);
      }>("To")
      .Function<&DOTween::MakeSequence>("Sequence")
      .Function<[](eng::Value id, std::optional<bool> complete) { return DOTween::Kill(IdOf(id), complete.value_or(false)); }>("Kill")
      .Function<[](std::optional<bool> complete) { return DOTween::KillAll(complete.value_or(false)); }>("KillAll")
      .Function<[](eng::Value id) { return DOTween::Complete(IdOf(id)); }>("Complete")
      .Function<[](eng::Value id) { return DOTween::Pause(IdOf(id)); }>("Pause")
      .Function<[](eng::Value id) { return DOTween::Play(IdOf(id)); }>("Play")
      .Function<[](eng::Value id) { return DOTween::Restart(IdOf(id)); }>("Restart")
      .Function<[](eng::Value id) { return DOTween::IsTweening(IdOf(id)); }>("IsTweening")
      .Function<&DOTween::TotalPlayingTweens>("TotalPlayingTweens")
      .Property<[] { return DOTween::timeScale; }, [](float s) { DOTween::timeScale = s; }>("timeScale")
      .Property<[] { return static_cast<int>(DOTween::defaultEaseType); },
                [](int e) { DOTween::defaultEaseType = static_cast<Ease>(std::clamp(e, 0, 37)); }>("defaultEaseType")
      .Property<[] { return DOTween::defaultAutoKill; }, [](bool on) { DOTween::defaultAutoKill = on; }>("defaultAutoKill");

  // Shortcuts on the animated objects.
  binder.Class<Graphic>("Graphic")
      .Method<[](Graphic& g, float end, float d) { return DOFade(Shared(g), end, d); }>("DOFade")
      .Method<[](Graphic& g, Color end, float d) { return DOColor(Shared(g), end, d); }>("DOColor");
  binder.Class<Image>("Image").Method<[](Image& i, float end, float d) { return DOFillAmount(Shared(i), end, d); }>("DOFillAmount");
  binder.Class<CanvasGroup>("CanvasGroup")
      .Method<[](CanvasGroup& g, float end, float d) { return DOFade(Shared(g), end, d); }>("DOFade");
  binder.Class<eng::Transform>("Transform")
      .Method<[](eng::Transform& t, Vector3 end, float d) { return DOMove(TransformOf(t), end, d); }>("DOMove")
      .Method<[](eng::Transform& t, float end, float d) { return DOMoveX(TransformOf(t), end, d); }>("DOMoveX")
      .Method<[](eng::Transform& t, float end, float d) { return DOMoveY(TransformOf(t), end, d); }>("DOMoveY")
      .Method<[](eng::Transform& t, Vector3 end, float d) { return DOLocalMove(TransformOf(t), end, d); }>("DOLocalMove")
      .Method<[](eng::Transform& t, float end, float d) { return DOLocalMoveX(TransformOf(t), end, d); }>("DOLocalMoveX")
      .Method<[](eng::Transform& t, float end, float d) { return DOLocalMoveY(TransformOf(t), end, d); }>("DOLocalMoveY")
      .Overloads<[](eng::Transform& t, Vector3 end, float d) { return DOScale(TransformOf(t), end, d); },
                 [](eng::Transform& t, float end, float d) { return DOScale(TransformOf(t), Vector3{end, end, end}, d); }>("DOScale")
      .Method<[](eng::Transform& t, float end, float d) { return DOScaleX(TransformOf(t), end, d); }>("DOScaleX")
      .Method<[](eng::Transform& t, float end, float d) { return DOScaleY(TransformOf(t), end, d); }>("DOScaleY")
      .Method<[](eng::Transform& t, Vector3 end, float d) { return DORotate(TransformOf(t), end, d); }>("DORotate")
      .Method<[](eng::Transform& t, Vector3 end, float d) { return DOLocalRotate(TransformOf(t), end, d); }>("DOLocalRotate");
  binder.Class<RectTransform>("RectTransform")
      .Method<[](RectTransform& t, Vector2 end, float d) { return DOAnchorPos(Shared(t), end, d); }>("DOAnchorPos")
      .Method<[](RectTransform& t, float end, float d) { return DOAnchorPosX(Shared(t), end, d); }>("DOAnchorPosX")
      .Method<[](RectTransform& t, float end, float d) { return DOAnchorPosY(Shared(t), end, d); }>("DOAnchorPosY")
      .Method<[](RectTransform& t, Vector3 end, float d) { return DOAnchorPos3D(Shared(t), end, d); }>("DOAnchorPos3D")
      .Method<[](RectTransform& t, Vector2 end, float d) { return DOSizeDelta(Shared(t), end, d); }>("DOSizeDelta");
  binder.Class<eng::Component>("Component")
      .Method<[](eng::Component& c, std::optional<bool> complete) { return DOKill(&c, complete.value_or(false)); }>("DOKill");
}

}  // namespace lua
