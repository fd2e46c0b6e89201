/*
 * Steps animated values once per frame and writes them into scene objects or caller functions.
 * TweenRunner::Update feeds frame time to DOTween::Update, which advances tweens either through a
 * compact record (hot) or through the Tween object itself (cold), where GotoTotal turns played
 * time into a loop index and an eased fraction for Apply. A Sequence is a tween whose Apply
 * positions child tweens on its own timeline. While a record is hot it owns the played time, so
 * setters that change what the record copies call Cool first, and the next cold step may heat the
 * tween again. The manager's arrays are shared state, indexed alike.
 */
#include "engine/ui/tween.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <limits>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace eng::ui {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kHalfPi = kPi / 2;

// Four parabola pieces that meet at 1. At t = 1/2.75 the first gives 7.5625 / 7.5625 = 1; the
// second then dips to 0.75 at t = 1.5/2.75 and is back at 0.25 + 0.75 = 1 at t = 2/2.75. The later
// dips are shallower, to 0.9375 and 0.984375.
float BounceOut(float t) {
  if (t < 1 / 2.75f) return 7.5625f * t * t;
  if (t < 2 / 2.75f) {
    t -= 1.5f / 2.75f;
    return 7.5625f * t * t + 0.75f;
  }
  if (t < 2.5f / 2.75f) {
    t -= 2.25f / 2.75f;
    return 7.5625f * t * t + 0.9375f;
  }
  t -= 2.625f / 2.75f;
  return 7.5625f * t * t + 0.984375f;
}

// The manager's list: every tween it steps, in the order they were made (a later tween's write
// wins over an earlier one's in the same frame), as two arrays of the same order. A record is hot
// while its tween is inside a loop with nothing to call: it then holds the playing state, and the
// frame's step eases and writes the value from it without touching the tween. The owners hold the
// tweens and, for a hot tween with a target, what is needed to ask whether the target lives.
struct Owner {
  std::shared_ptr<Tween> tween;
  const Object* alive = nullptr;  // a hot tween's target, when it has one
  std::weak_ptr<Object> target;
};
// The weak pointer is tested first because `alive` is a raw pointer that dangles once the object
// is freed. IsAlive is still needed, since an object that others hold can already have stopped
// being alive.
bool TargetLives(const Owner& o) { return !o.target.expired() && o.alive->IsAlive(); }
struct Manager {
  // The three vectors must have the same length, and index i must mean the same tween in each of
  // them.
  std::vector<detail::HotTween> hot;
  std::vector<detail::HotWide> wide;
  std::vector<Owner> owners;
  // Weak, so the manager does not keep the runner object alive; EnsureRunner makes a new one when
  // this has expired.
  std::weak_ptr<GameObject> runner;
  // Set while DOTween::Update runs, so that an Update called from a callback returns at once.
  bool updating = false;
};
Manager& M() {
  static Manager m;
  return m;
}

// The properties, written through the objects' own setters (what scripts see is the same).
inline void Write(TweenProp p, void* o, float v) {
  switch (p) {
    case TweenProp::GraphicAlpha: {
      auto* g = static_cast<Graphic*>(o);
      Color c = g->color();
      c.a = v;
      g->SetColor(c);
      return;
    }
    case TweenProp::GroupAlpha: static_cast<CanvasGroup*>(o)->SetAlpha(v); return;
    case TweenProp::ImageFill: static_cast<Image*>(o)->SetFillAmount(v); return;
    case TweenProp::PositionX:
    case TweenProp::PositionY: {
      auto* t = static_cast<Transform*>(o);
      Vector3 pos = t->position();
      (p == TweenProp::PositionX ? pos.x : pos.y) = v;
      t->SetPosition(pos);
      return;
    }
    case TweenProp::LocalPositionX:
    case TweenProp::LocalPositionY: {
      auto* t = static_cast<Transform*>(o);
      Vector3 pos = t->localPosition();
      (p == TweenProp::LocalPositionX ? pos.x : pos.y) = v;
      t->SetLocalPosition(pos);
      return;
    }
    case TweenProp::ScaleX:
    case TweenProp::ScaleY: {
      auto* t = static_cast<Transform*>(o);
      Vector3 sc = t->localScale();
      (p == TweenProp::ScaleX ? sc.x : sc.y) = v;
      t->SetLocalScale(sc);
      return;
    }
    case TweenProp::AnchorPosX:
    case TweenProp::AnchorPosY: {
      auto* t = static_cast<RectTransform*>(o);
      Vector2 a = t->anchoredPosition();
      (p == TweenProp::AnchorPosX ? a.x : a.y) = v;
      t->SetAnchoredPosition(a);
      return;
    }
    case TweenProp::CustomFloat: (*static_cast<std::function<void(float)>*>(o))(v); return;
    default: return;
  }
}
inline void Write(TweenProp p, void* o, Vector2 v) {
  switch (p) {
    case TweenProp::AnchorPos: static_cast<RectTransform*>(o)->SetAnchoredPosition(v); return;
    case TweenProp::SizeDelta: static_cast<RectTransform*>(o)->SetSizeDelta(v); return;
    case TweenProp::CustomVector2: (*static_cast<std::function<void(Vector2)>*>(o))(v); return;
    default: return;
  }
}
inline void Write(TweenProp p, void* o, Vector3 v) {
  switch (p) {
    case TweenProp::Position: static_cast<Transform*>(o)->SetPosition(v); return;
    case TweenProp::LocalPosition: static_cast<Transform*>(o)->SetLocalPosition(v); return;
    case TweenProp::Scale: static_cast<Transform*>(o)->SetLocalScale(v); return;
    // The angles are eased as plain numbers and become a quaternion only here, so a tween from 0
    // to 360 degrees makes a full turn instead of standing still.
    case TweenProp::Rotation: static_cast<Transform*>(o)->SetRotation(Quaternion::Euler(v)); return;
    case TweenProp::LocalRotation: static_cast<Transform*>(o)->SetLocalEulerAngles(v); return;
    case TweenProp::AnchorPos3D: static_cast<RectTransform*>(o)->SetAnchoredPosition3D(v); return;
    case TweenProp::CustomVector3: (*static_cast<std::function<void(Vector3)>*>(o))(v); return;
    default: return;
  }
}
inline void Write(TweenProp p, void* o, Color v) {
  switch (p) {
    case TweenProp::GraphicColor: static_cast<Graphic*>(o)->SetColor(v); return;
    case TweenProp::CustomColor: (*static_cast<std::function<void(Color)>*>(o))(v); return;
    default: return;
  }
}

// The hot step's write: the record's values at `e`.
inline void WriteHot(const detail::HotTween& h, const detail::HotWide& w, float e) {
  const float* a = w.from;
  const float* b = w.to;
  switch (h.dims) {
    case 1: Write(h.prop, h.obj, TweenLerp(h.from, h.to, e)); return;
    case 2: Write(h.prop, h.obj, Vector2{TweenLerp(h.from, h.to, e), TweenLerp(a[0], b[0], e)}); return;
    case 3: Write(h.prop, h.obj, Vector3{TweenLerp(h.from, h.to, e), TweenLerp(a[0], b[0], e), TweenLerp(a[1], b[1], e)}); return;
    default:
      Write(h.prop, h.obj,
            Color{TweenLerp(h.from, h.to, e), TweenLerp(a[0], b[0], e), TweenLerp(a[1], b[1], e), TweenLerp(a[2], b[2], e)});
      return;
  }
}

// Being a real call, it keeps the large property switch out of the frame loop, which handles only
// CustomFloat inline.
[[gnu::noinline]] void WriteHotOther(const detail::HotTween& h, const detail::HotWide& w, float e) { WriteHot(h, w, e); }

}  // namespace

// These four overloads share Write with the hot step, so a property is set the same way whether or
// not the tween is hot.
void WriteTweenProperty(TweenProp p, void* o, float v) { Write(p, o, v); }
void WriteTweenProperty(TweenProp p, void* o, Vector2 v) { Write(p, o, v); }
void WriteTweenProperty(TweenProp p, void* o, Vector3 v) { Write(p, o, v); }
void WriteTweenProperty(TweenProp p, void* o, Color v) { Write(p, o, v); }

namespace {
// The easing itself, inlined into the manager's frame step.
[[gnu::always_inline]] inline float Ease01(Ease ease, float t, float s, float period) {
  t = std::clamp(t, 0.0f, 1.0f);
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1 - std::cos(t * kHalfPi);
    case Ease::OutSine: return std::sin(t * kHalfPi);
    case Ease::InOutSine: return -0.5f * (std::cos(kPi * t) - 1);
    case Ease::InQuad: return t * t;
    case Ease::Unset:
    case Ease::OutQuad: return -t * (t - 2);
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: {
      const float u = t - 1;
      return u * u * u + 1;
    }
    case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : (t - 1) * (2 * t - 2) * (2 * t - 2) + 1;
    case Ease::InQuart: return t * t * t * t;
    case Ease::OutQuart: {
      const float u = t - 1;
      return 1 - u * u * u * u;
    }
    case Ease::InOutQuart: {
      if (t < 0.5f) return 8 * t * t * t * t;
      const float u = t - 1;
      return 1 - 8 * u * u * u * u;
    }
    case Ease::InQuint: return t * t * t * t * t;
    case Ease::OutQuint: {
      const float u = t - 1;
      return 1 + u * u * u * u * u;
    }
    case Ease::InOutQuint: {
      if (t < 0.5f) return 16 * t * t * t * t * t;
      const float u = t - 1;
      return 1 + 16 * u * u * u * u * u;
    }
    // Zero is answered apart because the power would give 2^-10, about 0.001, and the value would
    // start slightly off. OutExpo does the same for its end at 1.
    case Ease::InExpo: return t == 0 ? 0 : std::pow(2.0f, 10 * (t - 1));
    case Ease::OutExpo: return t == 1 ? 1 : 1 - std::pow(2.0f, -10 * t);
    case Ease::InOutExpo:
      if (t == 0 || t == 1) return t;
      return t < 0.5f ? 0.5f * std::pow(2.0f, 20 * t - 10) : 1 - 0.5f * std::pow(2.0f, -20 * t + 10);
    case Ease::InCirc: return 1 - std::sqrt(1 - t * t);
    case Ease::OutCirc: {
      const float u = t - 1;
      return std::sqrt(1 - u * u);
    }
    case Ease::InOutCirc:
      return t < 0.5f ? 0.5f * (1 - std::sqrt(1 - 4 * t * t)) : 0.5f * (std::sqrt(1 - (2 * t - 2) * (2 * t - 2)) + 1);
    case Ease::InElastic:
    case Ease::OutElastic:
    case Ease::InOutElastic: {
      if (t == 0 || t == 1) return t;
      const float p = period > 0 ? period : (ease == Ease::InOutElastic ? 0.45f : 0.3f);
      // The amplitude may not go below 1, or asin(1 / a) would have no result. An `s` of exactly
      // 1.70158 is treated as no amplitude given and yields 1.
      const float a = std::max(1.0f, s > 0 && s != 1.70158f ? s : 1.0f);
      // The phase shift that makes the wave meet the ends. With a = 1 it is a quarter period, so
      // OutElastic near t = 0 gives sin(-pi/2) + 1 = 0.
      const float k = p / (2 * kPi) * std::asin(1 / a);
      if (ease == Ease::InElastic) {
        const float u = t - 1;
        return -(a * std::pow(2.0f, 10 * u) * std::sin((u - k) * (2 * kPi) / p));
      }
      if (ease == Ease::OutElastic) return a * std::pow(2.0f, -10 * t) * std::sin((t - k) * (2 * kPi) / p) + 1;
      const float u = 2 * t - 1;
      if (u < 0) return -0.5f * a * std::pow(2.0f, 10 * u) * std::sin((u - k) * (2 * kPi) / p);
      return a * std::pow(2.0f, -10 * u) * std::sin((u - k) * (2 * kPi) / p) * 0.5f + 1;
    }
    case Ease::InBack: return t * t * ((s + 1) * t - s);
    case Ease::OutBack: {
      const float u = t - 1;
      return u * u * ((s + 1) * u + s) + 1;
    }
    case Ease::InOutBack: {
      const float s2 = s * 1.525f;
      if (t < 0.5f) {
        const float u = 2 * t;
        return 0.5f * (u * u * ((s2 + 1) * u - s2));
      }
      const float u = 2 * t - 2;
      return 0.5f * (u * u * ((s2 + 1) * u + s2) + 2);
    }
    case Ease::InBounce: return 1 - BounceOut(1 - t);
    case Ease::OutBounce: return BounceOut(t);
    case Ease::InOutBounce: return t < 0.5f ? (1 - BounceOut(1 - 2 * t)) * 0.5f : BounceOut(2 * t - 1) * 0.5f + 0.5f;
    case Ease::Flash:
    case Ease::InFlash:
    case Ease::OutFlash:
    case Ease::InOutFlash: {
      // Flashes back and forth `s` times (rounded), the easing of the kind on the way.
      const int flashes = std::max(1, static_cast<int>(std::lround(s)));
      const float x = t * flashes;
      // The cap keeps t = 1 inside the last flash. With 3 flashes, t = 0.4 gives x = 1.2, segment
      // 1 and a reversed f of 0.8; t = 1 gives segment 2 and f = 1. With an even count the last
      // segment runs backwards, so the tween ends on its start value.
      const int seg = std::min(flashes - 1, static_cast<int>(x));
      float f = x - seg;
      if (seg % 2 == 1) f = 1 - f;
      return f;
    }
    // Already at the end for any t, so the value jumps there on the first write.
    case Ease::INTERNAL_Zero: return 1;
    // EaseAt asks the curve or the function before it comes here, so this is reached only when
    // neither is set.
    case Ease::INTERNAL_Custom: return t;
  }
  return t;
}
}  // namespace

float EvaluateEase(Ease ease, float t, float s, float period) { return Ease01(ease, t, s, period); }

// ---- Tween ----

Tween::Tween() {
  ease_ = DOTween::defaultEaseType;
  loopType_ = DOTween::defaultLoopType;
  autoKill_ = DOTween::defaultAutoKill;
}

Tween& Tween::SetDelay(float seconds) {
  // Brings the played time back from the hot record and turns the record off. Without it the frame
  // loop would go on with the copied state and not see the change.
  Cool();
  delay_ = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
  return *this;
}
Tween& Tween::SetLoops(int loops, LoopType type) {
  Cool();
  // Any negative count means endless and is stored as -1, the value other methods test with loops_
  // < 0; 0 becomes one loop.
  loops_ = loops < 0 ? -1 : std::max(1, loops);
  loopType_ = type;
  return *this;
}
// Creates the block for ids, targets, callbacks and custom easing on first use, so a plain tween
// carries only a null pointer. Code that merely reads must test cold_ itself.
Tween::Cold& Tween::cold() {
  if (!cold_) cold_ = std::make_unique<Cold>();
  return *cold_;
}

const TweenId& Tween::id() const {
  static const TweenId none;
  return cold_ ? cold_->id : none;
}

Tween& Tween::SetEase(Ease ease, float overshoot, float period) {
  Cool();
  ease_ = ease;
  overshoot_ = overshoot;
  period_ = period;
  // EaseAt prefers a curve or a function over ease_, so both must go or the new ease would have no
  // effect.
  if (cold_) {
    cold_->curve.reset();
    cold_->easeFn = nullptr;
  }
  // With the custom easing gone, only an update callback still asks for the slow step: the hot
  // step knows just the built-in eases and calls no OnUpdate.
  slowStep_ = cold_ && cold_->onUpdate;
  return *this;
}
Tween& Tween::SetEase(AnimationCurve curve) {
  Cool();
  cold().curve = std::make_shared<AnimationCurve>(std::move(curve));
  cold_->easeFn = nullptr;
  ease_ = Ease::INTERNAL_Custom;
  slowStep_ = true;
  return *this;
}
Tween& Tween::SetEase(std::function<float(float)> fn) {
  Cool();
  cold().easeFn = std::move(fn);
  cold_->curve.reset();
  ease_ = Ease::INTERNAL_Custom;
  slowStep_ = true;
  return *this;
}
// No Cool here, nor in SetAutoKill and SetRelative: the hot record holds no copy of these
// settings.
Tween& Tween::SetId(TweenId id) {
  cold().id = std::move(id);
  return *this;
}
Tween& Tween::SetTarget(std::weak_ptr<Object> target) {
  Cool();
  auto t = target.lock();
  hasTarget_ = t != nullptr;
  // Clearing a target that was never set needs no cold block. With a block present the old target
  // is overwritten, by null if the new one has already expired.
  if (!hasTarget_ && !cold_) return *this;
  cold().targetRaw = t.get();
  cold_->target = std::move(target);
  return *this;
}
Tween& Tween::SetUpdate(bool independent) {
  Cool();
  independent_ = independent;
  return *this;
}
Tween& Tween::SetAutoKill(bool autoKill) {
  autoKill_ = autoKill;
  return *this;
}
Tween& Tween::SetRelative(bool relative) {
  relative_ = relative;
  return *this;
}
Tween& Tween::SetTimeScale(float s) {
  Cool();
  // Zero is allowed and freezes the tween; negative, infinite and NaN scales become 1.
  timeScale_ = std::isfinite(s) && s >= 0 ? s : 1;
  return *this;
}
Tween& Tween::OnStart(Callback cb) {
  cold().onStart = std::move(cb);
  return *this;
}
Tween& Tween::OnPlay(Callback cb) {
  cold().onPlay = std::move(cb);
  return *this;
}
Tween& Tween::OnUpdate(Callback cb) {
  Cool();
  cold().onUpdate = std::move(cb);
  slowStep_ = slowStep_ || static_cast<bool>(cold_->onUpdate);
  return *this;
}
Tween& Tween::OnStepComplete(Callback cb) {
  cold().onStepComplete = std::move(cb);
  return *this;
}
Tween& Tween::OnComplete(Callback cb) {
  cold().onComplete = std::move(cb);
  return *this;
}
Tween& Tween::OnKill(Callback cb) {
  cold().onKill = std::move(cb);
  return *this;
}

// An object key matches a tween by its target or by its id. The raw pointer is only compared, not
// followed. A key of kind None matches nothing, so it cannot pick up the tweens that have no id.
bool Tween::HasTargetOrId(const TweenId& key) const {
  if (key.kind == TweenId::Kind::Object && hasTarget_ && cold_ && key.object == cold_->targetRaw) return true;
  return key.kind != TweenId::Kind::None && cold_ && cold_->id == key;
}

// A callback that throws a std::exception is logged and the tween carries on; other thrown types
// pass through to the caller.
void Tween::Call(const Callback& cb, const char* what) {
  if (!cb) return;
  try {
    cb();
  } catch (const std::exception& e) {
    Log::Error(std::string("Tween ") + what + " callback failed: " + e.what());
  }
}

float Tween::EaseAt(float t) const {
  if (cold_) {
    if (cold_->curve) return cold_->curve->Evaluate(t);
    if (cold_->easeFn) return cold_->easeFn(t);
  }
  return EvaluateEase(ease_, t, overshoot_, period_);
}

float Tween::Duration(bool includeLoops) const {
  if (!includeLoops) return duration_;
  if (loops_ < 0) return std::numeric_limits<float>::infinity();
  return duration_ * static_cast<float>(loops_);
}

// While the tween is hot, total_ is stale and the record has the true time. The slot is trusted
// only if it is in range, still belongs to this tween and is hot.
float Tween::PlayedTotal() const {
  if (hotSlot_ >= 0) {
    const Manager& m = M();
    const auto i = static_cast<size_t>(hotSlot_);
    if (i < m.owners.size() && m.owners[i].tween.get() == this && m.hot[i].hot) return m.hot[i].total;
  }
  return total_;
}

void Tween::CoolSlow() {
  Manager& m = M();
  const auto i = static_cast<size_t>(hotSlot_);
  hotSlot_ = -1;
  if (i >= m.owners.size() || m.owners[i].tween.get() != this || !m.hot[i].hot) return;
  total_ = m.hot[i].total;
  m.hot[i].hot = false;
  // With no end before which time can fall, the `total < segEnd` test in the frame loop fails and
  // sends the tween to StepCold.
  m.hot[i].segEnd = -std::numeric_limits<float>::infinity();
  m.owners[i].alive = nullptr;
  m.owners[i].target.reset();
}

float Tween::Elapsed(bool includeLoops) const {
  const float total = PlayedTotal();
  if (includeLoops || duration_ <= 0) return total;
  // The loops to subtract stop at one less than the loop count, so a finished tween reports a full
  // last loop and not 0. With 3 loops of 2 seconds, a total of 6 gives 6 - 2 * 2 = 2.
  return total - static_cast<float>(std::min(completedLoops_, loops_ < 0 ? INT_MAX : loops_ - 1)) * duration_;
}

float Tween::ElapsedPercentage(bool includeLoops) const {
  const float d = Duration(includeLoops);
  // Endless and zero-length tweens have no meaningful ratio, so they report 0 until complete and 1
  // after.
  if (!(d > 0) || !std::isfinite(d)) return complete_ ? 1.0f : 0.0f;
  return std::clamp(Elapsed(includeLoops) / d, 0.0f, 1.0f);
}

// Moves the tween to an absolute played time, counted over all loops and without the delay, and
// writes the value there. It handles the first start, loop counting, callbacks and completion. Any
// callback or setter on the way may kill the tween, hence the repeated tests of killed_ and cold_.
void Tween::GotoTotal(float total, bool callbacks) {
  Cool();
  if (killed_) return;
  if (TargetGone()) {
    Kill(false);
    return;
  }
  if (!started_) {
    started_ = true;
    Startup();
    if (callbacks && cold_) {
      Call(cold_->onStart, "OnStart");
      if (!playCalled_ && cold_) {
        playCalled_ = true;
        Call(cold_->onPlay, "OnPlay");
      }
    }
    if (killed_) return;
  }
  const bool infinite = loops_ < 0;
  const int loops = infinite ? INT_MAX : loops_;
  total = std::max(0.0f, total);
  int loopIndex = 0;
  float frac = 0;
  bool done = false;
  if (duration_ <= 0) {
    loopIndex = infinite ? 0 : loops - 1;
    frac = 1;
    done = true;
  } else if (!infinite && total >= duration_ * static_cast<float>(loops)) {
    total = duration_ * static_cast<float>(loops);
    loopIndex = loops - 1;
    frac = 1;
    done = true;
  } else {
    const double li = std::floor(static_cast<double>(total) / duration_);
    // The cap keeps the conversion to int, and the additions made to the index, from overflowing
    // on a very long endless tween.
    loopIndex = li > INT_MAX / 2 ? INT_MAX / 2 : static_cast<int>(li);
    frac = (total - static_cast<float>(loopIndex) * duration_) / duration_;
  }
  const int before = completedLoops_;
  completedLoops_ = done ? (infinite ? loopIndex + 1 : loops) : loopIndex;
  total_ = total;
  float f = frac;
  // Odd loops run backwards. With 2-second loops, a total of 2.5 gives loop 1 and frac 0.25, which
  // is eased as 0.75.
  if (loopType_ == LoopType::Yoyo && loopIndex % 2 == 1) f = 1 - frac;
  Apply(EaseAt(f), loopType_ == LoopType::Incremental ? loopIndex : 0);
  if (killed_) return;
  if (callbacks && cold_) {
    Call(cold_->onUpdate, "OnUpdate");
    // One step-complete per loop finished in this step (a long frame may finish several).
    const int finished = std::min(completedLoops_ - before, 100);
    for (int i = 0; i < finished && !killed_ && cold_; ++i) Call(cold_->onStepComplete, "OnStepComplete");
  }
  if (done && !killed_) {
    complete_ = true;
    if (callbacks && cold_) Call(cold_->onComplete, "OnComplete");
    // A nested tween stays alive after completing because its sequence may play it again or move
    // it back; it is killed when the sequence is released.
    if (autoKill_ && !nested_ && !killed_) Kill(false);
  }
}

void Tween::Play() {
  if (killed_) return;
  playing_ = true;
}
void Tween::Pause() {
  // The hot step does not look at playing_, so the tween must leave the record for the pause to
  // take hold.
  Cool();
  playing_ = false;
}
void Tween::TogglePause() {
  Cool();
  playing_ = !playing_;
}

void Tween::Restart(bool includeDelay) {
  Cool();
  if (killed_) return;
  complete_ = false;
  playing_ = true;
  // Setting the elapsed delay to the full delay marks it as already waited out.
  delayElapsed_ = includeDelay ? 0 : delay_;
  completedLoops_ = 0;
  // Puts the start value back at once and without callbacks. A tween that has not started has
  // written nothing yet, so its Startup is left for later.
  if (started_) GotoTotal(0, false);
  total_ = 0;
}

void Tween::Rewind(bool includeDelay) {
  Cool();
  if (killed_) return;
  complete_ = false;
  playing_ = false;
  delayElapsed_ = includeDelay ? 0 : delay_;
  completedLoops_ = 0;
  if (started_) GotoTotal(0, false);
  total_ = 0;
}

void Tween::Goto(float position, bool andPlay) {
  Cool();
  if (killed_) return;
  complete_ = false;
  delayElapsed_ = delay_;
  GotoTotal(position, false);
  playing_ = andPlay;
}

void Tween::Complete() {
  Cool();
  if (killed_ || complete_) return;
  const bool wasAutoKill = autoKill_;
  if (loops_ < 0) {
    // Ends the loop it is in.
    loops_ = completedLoops_ + 1;
  }
  delayElapsed_ = delay_;
  GotoTotal(Duration(true), true);
  (void)wasAutoKill;
}

void Tween::Kill(bool complete) {
  Cool();
  if (killed_) return;
  if (complete) Complete();
  // Complete may already have killed the tween, through auto-kill or a callback; a second
  // FinishKill must not follow.
  if (killed_) return;
  FinishKill();
}

void Tween::FinishKill() {
  // Set before OnKill runs, so a Kill made from inside that callback returns at once. Released
  // comes last and lets a Sequence kill its children.
  killed_ = true;
  playing_ = false;
  if (cold_) {
    // The callbacks go once the last of them ran; the id stays, for the record.
    Callback onKill = std::move(cold_->onKill);
    Call(onKill, "OnKill");
    if (cold_) {
      cold_->onStart = cold_->onPlay = cold_->onUpdate = cold_->onStepComplete = cold_->onComplete = nullptr;
      cold_->easeFn = nullptr;
    }
  }
  Released();
}

// ---- Sequence ----

Sequence::Sequence() {
  // Linear, so that by default the sequence's fraction maps straight onto its timeline.
  ease_ = Ease::Linear;
  duration_ = 0;
}

// Takes a tween into the sequence, refusing null, itself, a killed tween and one that already has
// a parent. Marking it nested makes the manager drop it from its list, since from then on the
// sequence moves it. Placed at 2 with a delay of 0.5 and a length of 1, it starts at 2.5 and its
// end is 3.5.
void Sequence::Add(const std::shared_ptr<Tween>& t, float at) {
  if (!t || t.get() == this || t->killed_ || t->nested_) return;
  t->Cool();
  t->nested_ = true;
  // A nested tween's own delay counts as part of its place.
  at += t->delay_;
  t->delayElapsed_ = t->delay_;
  entries_.push_back({t, nullptr, at, false});
  const float full = t->Duration(true);
  // An endless child has no finite end, so it is counted with the length of one loop.
  Extend(at + (std::isfinite(full) ? full : t->duration_));
}

Sequence& Sequence::Append(const std::shared_ptr<Tween>& t) {
  // Recorded before Add can change duration_: after an Append at 3, a Join is also placed at 3.
  lastAppendStart_ = duration_;
  Add(t, duration_);
  return *this;
}
Sequence& Sequence::Join(const std::shared_ptr<Tween>& t) {
  Add(t, lastAppendStart_);
  return *this;
}
Sequence& Sequence::Insert(float at, const std::shared_ptr<Tween>& t) {
  Add(t, std::max(0.0f, at));
  return *this;
}
Sequence& Sequence::Prepend(const std::shared_ptr<Tween>& t) {
  // Tested before the shift, because Add would refuse the tween and leave the other entries moved
  // for nothing.
  if (!t || t->nested_ || t->killed_) return *this;
  // The delay is part of the shift because Add puts it in front of the child. A 1-second tween
  // with a delay of 0.5 moves the others by 1.5 and itself runs from 0.5 to 1.5.
  const float full = t->Duration(true) + t->delay_;
  for (auto& e : entries_) e.start += full;
  duration_ += full;
  Add(t, 0);
  return *this;
}
Sequence& Sequence::AppendInterval(float seconds) {
  duration_ += std::max(0.0f, seconds);
  return *this;
}
Sequence& Sequence::PrependInterval(float seconds) {
  seconds = std::max(0.0f, seconds);
  for (auto& e : entries_) e.start += seconds;
  duration_ += seconds;
  return *this;
}
Sequence& Sequence::AppendCallback(Callback cb) {
  entries_.push_back({nullptr, std::move(cb), duration_, false});
  return *this;
}
Sequence& Sequence::InsertCallback(float at, Callback cb) {
  entries_.push_back({nullptr, std::move(cb), std::max(0.0f, at), false});
  Extend(at);
  return *this;
}
Sequence& Sequence::PrependCallback(Callback cb) {
  // Nothing is shifted, and the entry goes to the back of the list. Apply walks entries in the
  // order they were added, not by start time, so entries added earlier are handled first within a
  // step.
  entries_.push_back({nullptr, std::move(cb), 0, false});
  return *this;
}

void Sequence::Released() {
  // The list is moved out first, so an OnKill callback that reaches this sequence cannot disturb
  // the loop. Children are killed where they stand, without being completed.
  auto entries = std::move(entries_);
  entries_.clear();
  for (auto& e : entries)
    if (e.tween) e.tween->Kill(false);
}

// Turns the eased fraction into a time on the sequence's timeline and moves the children there
// with GotoTotal. Their own time scale plays no part in this. Time can run backwards, as in a Yoyo
// loop; then callbacks do not fire and the children move silently.
void Sequence::Apply(float eased, int loop) {
  const float time = eased * duration_;
  if (loop != lastLoop_) {
    // A new loop plays the children again.
    if (lastLoop_ >= 0) {
      for (auto& e : entries_) {
        e.fired = false;
        if (e.tween) {
          // Otherwise the test for finished children further down would skip them in the new loop.
          e.tween->complete_ = false;
          e.tween->completedLoops_ = 0;
        }
      }
      lastTime_ = -1;
    }
    lastLoop_ = loop;
  }
  const bool forward = time >= lastTime_;
  // Copies: a callback may change the sequence.
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (IsActive() == false) return;
    Entry& e = entries_[i];
    if (!e.tween) {
      // Fires when the step crosses the start: for a start of 1.5, going from 1.2 to 1.6 does it.
      // A start of 0 is also accepted when the previous time was exactly 0; `fired` prevents a
      // repeat.
      if (forward && !e.fired && time >= e.start && (lastTime_ < e.start || (e.start == 0 && lastTime_ <= 0))) {
        e.fired = true;
        auto cb = e.callback;
        if (cb) {
          try {
            cb();
          } catch (const std::exception& ex) {
            Log::Error(std::string("Sequence callback failed: ") + ex.what());
          }
        }
      }
      continue;
    }
    auto t = e.tween;
    if (t->killed_) continue;
    const float full = t->Duration(true);
    const float local = time - e.start;
    if (local < 0) {
      // The timeline is before this child, so one that had started goes back to its beginning. One
      // that never started is left alone, and its Startup waits for its turn.
      if (t->started_) t->GotoTotal(0, false);
      continue;
    }
    // A finished child is not written again, so it does not compete with a later child that
    // animates the same property.
    if (t->complete_ && local >= full) continue;
    t->GotoTotal(std::min(local, std::isfinite(full) ? full : local), forward);
  }
  lastTime_ = time;
}

// ---- the manager ----

void DOTween::EnsureRunner() {
  Manager& m = M();
  auto r = m.runner.lock();
  if (r && r->IsAlive()) return;
  // Without a running engine the tweens are still listed, and the next Add tries again to make the
  // runner.
  if (!Engine::Current()) return;
  auto go = GameObject::Create("[DOTween]");
  GameObject::DontDestroyOnLoad(go);
  go->AddComponent<TweenRunner>();
  m.runner = go;
}

// Extends the three arrays together, with a record that is not yet hot. A tween added during
// Update lies beyond the count taken at its start and gets its first step in the next frame.
void DOTween::Add(const std::shared_ptr<Tween>& t) {
  if (!t) return;
  Manager& m = M();
  m.hot.emplace_back();
  m.wide.emplace_back();
  m.owners.push_back({t, nullptr, {}});
  EnsureRunner();
}

std::shared_ptr<Tweener<float>> DOTween::To(std::function<float()> get, std::function<void(float)> set, float end,
                                            float duration) {
  return To<float>(std::move(get), std::move(set), end, duration);
}

std::shared_ptr<Sequence> DOTween::MakeSequence() {
  auto s = std::make_shared<Sequence>();
  Add(s);
  return s;
}

// Copies what the hot step needs from the tween into its record, if the tween allows it and
// FillHot succeeds; otherwise the tween simply stays cold. The slot number stored last is how
// PlayedTotal and CoolSlow find the record again.
void DOTween::Heat(size_t i) {
  Manager& m = M();
  Tween* t = m.owners[i].tween.get();
  if (!t->Heatable()) return;
  detail::HotTween& h = m.hot[i];
  float from[4] = {}, to[4] = {};
  if (!t->FillHot(h, from, to)) return;
  h.from = from[0];
  h.to = to[0];
  m.wide[i] = {{from[1], from[2], from[3]}, {to[1], to[2], to[3]}};
  h.total = t->total_;
  h.speed = t->timeScale_;
  h.overshoot = t->overshoot_;
  h.period = t->period_;
  h.ease = t->ease_;
  h.independent = t->independent_;
  h.hasTarget = t->hasTarget_;
  h.hot = true;
  if (t->hasTarget_) {
    m.owners[i].alive = t->cold_->targetRaw;
    m.owners[i].target = t->cold_->target;
  }
  t->hotSlot_ = static_cast<int32_t>(i);
}

// The step of a tween that is not hot, or whose loop ends now, or whose target went: the tween
// decides (kept out of the frame's loop so that the hot step stays small). True when it is gone.
[[gnu::noinline]] bool DOTween::StepCold(size_t i, float scaled, float unscaled) {
  Manager& m = M();
  // Brings the played time back into the tween, so that Advance continues from the right place.
  if (m.hot[i].hot) m.owners[i].tween->Cool();
  // The raw pointer outlasts a move of the arrays, because the tween itself is held by the owner's
  // shared pointer.
  Tween* t = m.owners[i].tween.get();
  if (t->killed_ || t->nested_) return true;
  t->Advance(t->independent_ ? unscaled : scaled);
  if (t->killed_) return true;
  if (t->hasProperty_) Heat(i);
  return false;
}

// Steps the listed tweens in order, then removes the dead ones. Removal waits until the end so
// that indexes stay valid while callbacks run.
void DOTween::Update(float dt, float unscaledDt) {
  Manager& m = M();
  if (m.updating) return;
  m.updating = true;
  struct Done {
    Manager& m;
    // Clears the flag even if an exception leaves this function; otherwise no later frame would
    // step anything.
    ~Done() { m.updating = false; }
  } done{m};
  const float scaled = dt * timeScale, unscaled = unscaledDt * timeScale;
  // Fixed here, so tweens added during the frame wait for the next one.
  const size_t n = m.owners.size();
  bool anyDead = false;
  size_t i = 0;
  const float dts[2] = {scaled, unscaled};
  // A setter or a callback that throws kills its tween; the others go on.
  while (i < n) {
    // The try surrounds the whole run of tweens instead of each step. After an exception the outer
    // loop enters it again behind the failed tween.
    try {
      for (; i < n; ++i) {
        // Setters and callbacks may add tweens: the lists may move, so nothing of them is kept
        // across a call.
        detail::HotTween& h = m.hot[i];
        // A record that is not hot has no end (segEnd is -inf): the first test sends it on.
        const float total = h.total + dts[h.independent] * h.speed;
        // Strictly less: a step that reaches the end goes to the tween, which handles loops,
        // callbacks and completion.
        if (total < h.segEnd) {
          if (!h.hasTarget || TargetLives(m.owners[i])) {
            // Stored before the write, because `h` may dangle once a setter has added a tween.
            h.total = total;
            // With an origin of 2 and 0.5 per second, a total of 3 gives a fraction of 0.5.
            const float frac = (total - h.origin) * h.perSecond;
            const float eased = Ease01(h.ease, frac, h.overshoot, h.period);
            if (h.prop == TweenProp::CustomFloat) {
              (*static_cast<std::function<void(float)>*>(h.obj))(TweenLerp(h.from, h.to, eased));
            } else {
              WriteHotOther(h, m.wide[i], eased);
            }
            continue;
          }
        }
        if (StepCold(i, scaled, unscaled)) anyDead = true;
      }
    } catch (const std::exception& e) {
      Log::Error(std::string("Tween step failed: ") + e.what() + "; the tween is killed");
      m.owners[i].tween->Kill(false);
      anyDead = true;
      ++i;
    }
  }
  if (anyDead) {
    size_t w = 0;
    // Closes the gaps while keeping the order, which decides whose write wins. It runs over the
    // current size, not `n`, so tweens added this frame are kept. If the second of three is dead,
    // the third moves to slot 1 and its hotSlot_ must follow.
    for (size_t r = 0; r < m.owners.size(); ++r) {
      Tween* t = m.owners[r].tween.get();
      if (t->killed_ || t->nested_) continue;
      if (w != r) {
        m.owners[w] = std::move(m.owners[r]);
        m.hot[w] = m.hot[r];
        m.wide[w] = m.wide[r];
        if (m.hot[w].hot) t->hotSlot_ = static_cast<int32_t>(w);
      }
      ++w;
    }
    m.owners.resize(w);
    m.hot.resize(w);
    m.wide.resize(w);
  }
}

namespace {
// The copied shared pointers keep the tweens alive and the loop steady while the operations below
// run callbacks that may add or kill tweens.
std::vector<std::shared_ptr<Tween>> Listed() {
  std::vector<std::shared_ptr<Tween>> out;
  out.reserve(M().owners.size());
  for (const Owner& o : M().owners) out.push_back(o.tween);
  return out;
}
template <class F>
int ForMatching(const TweenId& key, F&& f) {
  const auto copy = Listed();
  int n = 0;
  for (auto& t : copy)
    if (t->IsActive() && !t->nested() && t->HasTargetOrId(key)) {
      f(*t);
      ++n;
    }
  return n;
}
}  // namespace

int DOTween::Kill(const TweenId& key, bool complete) {
  return ForMatching(key, [complete](Tween& t) { t.Kill(complete); });
}

int DOTween::KillAll(bool complete) {
  const auto copy = Listed();
  int n = 0;
  for (auto& t : copy)
    if (t->IsActive() && !t->nested()) {
      t->Kill(complete);
      ++n;
    }
  return n;
}

int DOTween::Complete(const TweenId& key) {
  return ForMatching(key, [](Tween& t) { t.Complete(); });
}
int DOTween::Pause(const TweenId& key) {
  return ForMatching(key, [](Tween& t) { t.Pause(); });
}
int DOTween::Play(const TweenId& key) {
  return ForMatching(key, [](Tween& t) { t.Play(); });
}
int DOTween::Restart(const TweenId& key) {
  return ForMatching(key, [](Tween& t) { t.Restart(); });
}

bool DOTween::IsTweening(const TweenId& key) {
  for (const Owner& o : M().owners)
    if (o.tween->IsPlaying() && !o.tween->nested() && o.tween->HasTargetOrId(key)) return true;
  return false;
}

int DOTween::TotalPlayingTweens() {
  int n = 0;
  for (const Owner& o : M().owners)
    if (o.tween->IsPlaying() && !o.tween->nested()) ++n;
  return n;
}

std::vector<std::shared_ptr<Tween>> DOTween::TweensById(const TweenId& id) {
  std::vector<std::shared_ptr<Tween>> out;
  for (const Owner& o : M().owners)
    if (o.tween->IsActive() && !o.tween->nested() && o.tween->HasTargetOrId(id)) out.push_back(o.tween);
  return out;
}

void DOTween::ResetForTests() {
  Manager& m = M();
  for (Owner& o : m.owners) {
    // The flag is set directly, so no OnKill callbacks run; clearing the slot keeps a tween held
    // elsewhere from looking up a record that is gone.
    o.tween->killed_ = true;
    o.tween->hotSlot_ = -1;
  }
  m.owners.clear();
  m.hot.clear();
  m.wide.clear();
  m.runner.reset();
  timeScale = 1;
  defaultEaseType = Ease::OutQuad;
  defaultLoopType = LoopType::Restart;
  defaultAutoKill = true;
}

TweenRunner::TweenRunner() { SetFrameCallbacks(kCallUpdate); }

// Passes both clocks on, since independent tweens follow the unscaled one.
void TweenRunner::Update() {
  DOTween::Update(static_cast<float>(Time::deltaTime()), static_cast<float>(Time::unscaledDeltaTime()));
}

}  // namespace eng::ui
