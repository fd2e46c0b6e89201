// The tween engine: values animated over time on the frame loop's clock.
//
//   auto t = DOTween::To<float>([&] { return x; }, [&](float v) { x = v; }, 10.0f, 2.0f);
//   t->SetEase(Ease::OutBack).SetDelay(0.5f).SetLoops(2, LoopType::Yoyo).OnComplete([] { ... });
//   auto s = DOTween::Sequence();
//   s->Append(a).Join(b).AppendInterval(1).AppendCallback([] { ... });
//
// A tween plays from the frame after it is made: after its delay it takes its start value from the
// getter (so DOFade fades from the alpha the graphic has then), and every frame it sets the eased
// value. Loops restart, go back and forth (Yoyo) or add up (Incremental); -1 loops for ever. A
// finished tween is killed (removed) unless SetAutoKill(false). Kill(complete) stops it, first
// jumping to the end when asked. SetUpdate(true) runs it on unscaled time (it goes on while the
// time scale is 0). Tweens made by the shortcuts (tween_shortcuts.h) have their object as target:
// when the object is destroyed, its tweens are killed.
//
// DOTween::Update(dt, unscaledDt) steps every tween; a hidden runner object calls it once per frame
// in Update. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/ui/animation_curve.h"

namespace eng::ui {

// The tween engine's ease numbers.
enum class Ease {
  Unset = 0, Linear = 1,
  InSine = 2, OutSine = 3, InOutSine = 4,
  InQuad = 5, OutQuad = 6, InOutQuad = 7,
  InCubic = 8, OutCubic = 9, InOutCubic = 10,
  InQuart = 11, OutQuart = 12, InOutQuart = 13,
  InQuint = 14, OutQuint = 15, InOutQuint = 16,
  InExpo = 17, OutExpo = 18, InOutExpo = 19,
  InCirc = 20, OutCirc = 21, InOutCirc = 22,
  InElastic = 23, OutElastic = 24, InOutElastic = 25,
  InBack = 26, OutBack = 27, InOutBack = 28,
  InBounce = 29, OutBounce = 30, InOutBounce = 31,
  Flash = 32, InFlash = 33, OutFlash = 34, InOutFlash = 35,
  INTERNAL_Zero = 36, INTERNAL_Custom = 37,
};
enum class LoopType { Restart = 0, Yoyo = 1, Incremental = 2 };

// The eased fraction for t in 0..1.
float EvaluateEase(Ease ease, float t, float overshootOrAmplitude = 1.70158f, float period = 0);

// What a tween is found by: a number, a text, or an object.
struct TweenId {
  enum class Kind : uint8_t { None, Number, Text, Object } kind = Kind::None;
  int64_t number = 0;
  std::string text;
  const void* object = nullptr;
  static TweenId Of(int64_t n) { return {Kind::Number, n, {}, nullptr}; }
  static TweenId Of(std::string s) { return {Kind::Text, 0, std::move(s), nullptr}; }
  static TweenId Of(const void* o) { return {Kind::Object, 0, {}, o}; }
  friend bool operator==(const TweenId&, const TweenId&) = default;
};

class Sequence;

class Tween {
 public:
  using Callback = std::function<void()>;
  virtual ~Tween() = default;

  // Settings; each returns the tween for chaining.
  Tween& SetDelay(float seconds);
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  Tween& SetEase(Ease ease, float overshootOrAmplitude = 1.70158f, float period = 0);
  Tween& SetEase(AnimationCurve curve);
  Tween& SetEase(std::function<float(float)> fn);
  Tween& SetId(TweenId id);
  Tween& SetTarget(std::weak_ptr<Object> target);
  Tween& SetUpdate(bool independentUpdate);
  Tween& SetAutoKill(bool autoKill);
  Tween& SetRelative(bool relative = true);
  Tween& SetTimeScale(float s);
  Tween& OnStart(Callback cb);
  Tween& OnPlay(Callback cb);
  Tween& OnUpdate(Callback cb);
  Tween& OnStepComplete(Callback cb);
  Tween& OnComplete(Callback cb);
  Tween& OnKill(Callback cb);

  // Control.
  void Play();
  void Pause();
  void TogglePause();
  void Restart(bool includeDelay = true);
  void Rewind(bool includeDelay = true);
  // Jumps to the end (every loop done) and runs the completion; a looping-for-ever tween ends its
  // current loop.
  void Complete();
  void Kill(bool complete = false);
  // Moves to `position` seconds (loops included, delay not) and applies the value there.
  void Goto(float position, bool andPlay = false);

  // State.
  bool IsActive() const { return !killed_; }
  bool IsPlaying() const { return playing_ && !killed_ && !complete_; }
  bool IsComplete() const { return complete_; }
  bool IsBackwards() const { return false; }
  float Duration(bool includeLoops = true) const;
  float Elapsed(bool includeLoops = true) const;
  float ElapsedPercentage(bool includeLoops = true) const;
  float Delay() const { return delay_; }
  int CompletedLoops() const { return completedLoops_; }
  int Loops() const { return loops_; }
  const TweenId& id() const;
  const Object* target() const { return cold_ ? cold_->targetRaw : nullptr; }
  bool HasTargetOrId(const TweenId& key) const;
  bool independentUpdate() const { return independent_; }
  float timeScale() const { return timeScale_; }
  bool nested() const { return nested_; }

  // Steps the tween by `dt` seconds (the manager, or the sequence holding it).
  void Advance(float dt);

 protected:
  Tween();
  // Takes the start values (once, when the tween first runs after its delay).
  virtual void Startup() {}
  // Drops what the tween holds (getters, setters, nested tweens) once it is killed, so callbacks
  // that hold the tween itself do not keep each other alive.
  virtual void Released() {}
  // Shows the value at `fraction` (0..1, eased already) of loop number `loop`.
  virtual void Apply(float eased, int loop) = 0;
  LoopType loopTypeValue() const { return loopType_; }

  // The tween's own length of one loop.
  float duration_ = 0;
  float total_ = 0;  // seconds played, loops included
  float delay_ = 0, delayElapsed_ = 0;
  float timeScale_ = 1;
  float overshoot_ = 1.70158f, period_ = 0;
  int loops_ = 1;
  int completedLoops_ = 0;
  Ease ease_ = Ease::OutQuad;
  LoopType loopType_ = LoopType::Restart;
  // Flags, packed so that the per-frame step tests them with one load.
  bool killed_ : 1 = false;
  bool playing_ : 1 = true;
  bool complete_ : 1 = false;
  bool started_ : 1 = false;
  bool slowStep_ : 1 = false;   // an OnUpdate or a custom ease: every step takes the full road
  bool hasTarget_ : 1 = false;
  bool isFloat_ : 1 = false;    // a Tweener<float>: the common step calls it directly
  bool nested_ : 1 = false;     // played by a sequence, not by the manager
  bool independent_ : 1 = false;
  bool autoKill_ : 1 = true;
  bool playCalled_ : 1 = false;
  bool relative_ : 1 = false;

 private:
  friend class Sequence;
  friend class DOTween;
  // What most tweens never set, kept apart so that the per-frame step touches little memory.
  struct Cold {
    std::shared_ptr<AnimationCurve> curve;
    std::function<float(float)> easeFn;
    TweenId id;
    std::weak_ptr<Object> target;
    const Object* targetRaw = nullptr;
    Callback onStart, onPlay, onUpdate, onStepComplete, onComplete, onKill;
  };
  Cold& cold();
  void GotoTotal(float total, bool callbacks);
  float EaseAt(float t) const;
  bool TargetGone() const { return hasTarget_ && !TargetAlive(); }
  // While the weak reference holds, the object is still in memory and may be asked directly.
  bool TargetAlive() const { return !cold_->target.expired() && cold_->targetRaw->IsAlive(); }
  void Call(const Callback& cb, const char* what);
  void FinishKill();

  std::unique_ptr<Cold> cold_;
};

// Linear interpolation of the tweened value types.
inline float TweenLerp(float a, float b, float t) { return a + (b - a) * t; }
inline Vector2 TweenLerp(Vector2 a, Vector2 b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
inline Vector3 TweenLerp(Vector3 a, Vector3 b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}
inline Color TweenLerp(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
inline float TweenAdd(float a, float b) { return a + b; }
inline Vector2 TweenAdd(Vector2 a, Vector2 b) { return a + b; }
inline Vector3 TweenAdd(Vector3 a, Vector3 b) { return a + b; }
inline Color TweenAdd(Color a, Color b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }
inline float TweenSub(float a, float b) { return a - b; }
inline Vector2 TweenSub(Vector2 a, Vector2 b) { return a - b; }
inline Vector3 TweenSub(Vector3 a, Vector3 b) { return a - b; }
inline Color TweenSub(Color a, Color b) { return {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a}; }

template <class T>
class Tweener : public Tween {
 public:
  using Getter = std::function<T()>;
  using Setter = std::function<void(T)>;

  Tweener(Getter get, Setter set, T end, float duration)
      : set_(std::move(set)), end_(end), startup_(std::make_unique<StartupValues>()) {
    startup_->get = std::move(get);
    duration_ = duration > 0 ? duration : 0;
    isFloat_ = std::is_same_v<T, float>;
  }
  // The first loop's value at `eased`, without the virtual call.
  void ApplyFirstLoop(float eased) { set_(TweenLerp(start_, end_, eased)); }

  // Plays from `from` (or from the end value, when none is given, to the value at start) instead.
  Tweener& From() {
    if (startup_) startup_->from = true;
    return *this;
  }
  Tweener& From(T from) {
    if (startup_) {
      startup_->fromValue = from;
      startup_->fromGiven = true;
    }
    return *this;
  }
  Tweener& ChangeEndValue(T end) {
    end_ = end;
    if (!startup_) change_ = TweenSub(end_, start_);
    return *this;
  }
  const T& startValue() const { return start_; }
  const T& endValue() const { return end_; }

 protected:
  void Startup() override {
    if (!startup_) return;
    const T current = startup_->get ? startup_->get() : T{};
    if (startup_->fromGiven) {
      start_ = startup_->fromValue;
      if (relative_) end_ = TweenAdd(current, end_);
    } else if (startup_->from) {
      start_ = relative_ ? TweenAdd(current, end_) : end_;
      end_ = current;
    } else {
      start_ = current;
      if (relative_) end_ = TweenAdd(current, end_);
    }
    change_ = TweenSub(end_, start_);
    startup_.reset();  // the getter is not asked again
  }
  void Apply(float eased, int loop) override {
    T v = TweenLerp(start_, end_, eased);
    if (loop > 0 && incremental()) {
      for (int i = 0; i < loop; ++i) v = TweenAdd(v, change_);
    }
    set_(v);
  }
  void Released() override {
    set_ = nullptr;
    startup_.reset();
  }

 private:
  bool incremental() const { return loopTypeValue() == LoopType::Incremental; }
  // What only the start needs.
  struct StartupValues {
    Getter get;
    T fromValue{};
    bool from = false, fromGiven = false;
  };
  Setter set_;
  T start_{}, end_{}, change_{};
  std::unique_ptr<StartupValues> startup_;
};

inline void Tween::Advance(float dt) {
  if (killed_ || !playing_ || complete_) return;
  dt *= timeScale_;
  if (delayElapsed_ < delay_) {
    delayElapsed_ += dt;
    if (delayElapsed_ < delay_) return;
    dt = delayElapsed_ - delay_;
    delayElapsed_ = delay_;
  }
  const float total = total_ + dt;
  // The common step: inside the first loop of a tween that has started, with nothing to call.
  if (started_ && !slowStep_ && total < duration_ && (!hasTarget_ || TargetAlive())) {
    total_ = total;
    const float eased = EvaluateEase(ease_, total / duration_, overshoot_, period_);
    if (isFloat_) static_cast<Tweener<float>*>(this)->ApplyFirstLoop(eased);
    else Apply(eased, 0);
    return;
  }
  GotoTotal(total, true);
}

class Sequence : public Tween {
 public:
  Sequence();
  Sequence& Append(const std::shared_ptr<Tween>& t);
  Sequence& Join(const std::shared_ptr<Tween>& t);
  Sequence& Insert(float at, const std::shared_ptr<Tween>& t);
  Sequence& Prepend(const std::shared_ptr<Tween>& t);
  Sequence& AppendInterval(float seconds);
  Sequence& PrependInterval(float seconds);
  Sequence& AppendCallback(Callback cb);
  Sequence& InsertCallback(float at, Callback cb);
  Sequence& PrependCallback(Callback cb);

 protected:
  void Apply(float eased, int loop) override;
  void Released() override;

 private:
  struct Entry {
    std::shared_ptr<Tween> tween;  // or null for a callback
    Callback callback;
    float start = 0;
    bool fired = false;
  };
  void Add(const std::shared_ptr<Tween>& t, float at);
  void Extend(float end) { duration_ = std::max(duration_, end); }
  std::vector<Entry> entries_;
  float lastAppendStart_ = 0;
  float lastTime_ = -1;
  int lastLoop_ = -1;
};

// The manager: every playing tween, and the static entry points scripts know.
class DOTween {
 public:
  static std::shared_ptr<Tweener<float>> To(std::function<float()> get, std::function<void(float)> set, float end,
                                            float duration);
  template <class T>
  static std::shared_ptr<Tweener<T>> To(std::function<T()> get, std::function<void(T)> set, T end, float duration) {
    auto t = std::make_shared<Tweener<T>>(std::move(get), std::move(set), end, duration);
    Add(t);
    return t;
  }
  static std::shared_ptr<Sequence> MakeSequence();

  // Registers a new tween (the factories do this).
  static void Add(const std::shared_ptr<Tween>& t);

  // By id or target. Each returns how many tweens it touched.
  static int Kill(const TweenId& idOrTarget, bool complete = false);
  static int KillAll(bool complete = false);
  static int Complete(const TweenId& idOrTarget);
  static int Pause(const TweenId& idOrTarget);
  static int Play(const TweenId& idOrTarget);
  static int Restart(const TweenId& idOrTarget);
  static bool IsTweening(const TweenId& idOrTarget);
  static int TotalPlayingTweens();
  static std::vector<std::shared_ptr<Tween>> TweensById(const TweenId& id);

  static inline float timeScale = 1;
  static inline Ease defaultEaseType = Ease::OutQuad;
  static inline LoopType defaultLoopType = LoopType::Restart;
  static inline bool defaultAutoKill = true;

  // Steps every tween: `dt` for the normal ones (times timeScale), `unscaledDt` for those with
  // SetUpdate(true).
  static void Update(float dt, float unscaledDt);
  // Kills everything and forgets the runner (tests).
  static void ResetForTests();

 private:
  static void EnsureRunner();
};

// The hidden component that steps the tweens once per frame.
class TweenRunner : public Behaviour {
 public:
  TweenRunner();
  std::string_view TypeName() const override { return "TweenRunner"; }
  void Update() override;
};

}  // namespace eng::ui
