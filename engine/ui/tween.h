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

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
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

// What a tween writes. The shortcuts' properties are written by the manager straight into their
// object; Custom* is a setter given to DOTween::To.
enum class TweenProp : uint8_t {
  None,
  // float
  GraphicAlpha, GroupAlpha, ImageFill, PositionX, PositionY, LocalPositionX, LocalPositionY, ScaleX, ScaleY,
  AnchorPosX, AnchorPosY, CustomFloat,
  // Vector2
  AnchorPos, SizeDelta, CustomVector2,
  // Vector3
  Position, LocalPosition, Scale, Rotation, LocalRotation, AnchorPos3D, CustomVector3,
  // Color
  GraphicColor, CustomColor,
};

namespace detail {
// A playing tween's state inside one loop, as the manager keeps it in its dense list while the
// tween has nothing to call and nothing to decide before the loop ends: the frame's step is then
// a few loads, the easing and one property write, without touching the tween object.
struct HotTween {
  float total = 0;  // seconds played, loops included
  // The loop's end on that clock, and the fraction of the loop at `total`: (total - origin) *
  // perSecond (the origin is the loop's end and perSecond negative on the way back of a yoyo).
  float segEnd = -std::numeric_limits<float>::infinity();  // -inf while not hot
  float origin = 0;
  float perSecond = 0;
  float speed = 1;  // the tween's own time scale
  float overshoot = 0, period = 0;
  Ease ease = Ease::Linear;
  TweenProp prop = TweenProp::None;
  uint8_t dims = 1;  // 1 float, 2 Vector2, 3 Vector3, 4 Color
  bool hot = false;  // the record holds the tween's state
  bool independent = false;
  bool hasTarget = false;  // the owner's record says whether the target lives
  void* obj = nullptr;     // the object written, or the custom setter (in the setter pool)
  float from = 0, to = 0;  // the value's first component (the others are in HotWide)
};
// The other components of a hot tween's Vector2, Vector3 or Color, in a list beside the records.
struct HotWide {
  float from[3]{}, to[3]{};
};
}  // namespace detail

// Writes a value into a tween's property (the object is the one the property belongs to).
void WriteTweenProperty(TweenProp prop, void* obj, float v);
void WriteTweenProperty(TweenProp prop, void* obj, Vector2 v);
void WriteTweenProperty(TweenProp prop, void* obj, Vector3 v);
void WriteTweenProperty(TweenProp prop, void* obj, Color v);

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
  // Fills the manager's dense record for the loop the tween is in; false when it cannot be
  // stepped there (a custom ease, an incremental loop after the first, nothing to write).
  virtual bool FillHot(detail::HotTween& /*hot*/, float (&/*from*/)[4], float (&/*to*/)[4]) { return false; }
  // Takes the state back from the manager's dense record, if the tween is there. Every
  // operation that reads or changes the playing state calls it first.
  void Cool() {
    if (hotSlot_ >= 0) CoolSlow();
  }
  // Seconds played, loops included (also while the manager steps the tween in its dense list).
  float PlayedTotal() const;
  bool TargetAlive() const { return !cold_->target.expired() && cold_->targetRaw->IsAlive(); }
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
  bool hasProperty_ : 1 = false;  // a Tweener that can be stepped in the manager's dense list
  int32_t hotSlot_ = -1;          // its index there while it is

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
  // Whether the manager may step the tween in its dense list now (FillHot decides the rest).
  bool Heatable() const {
    return hasProperty_ && hotSlot_ < 0 && started_ && playing_ && !complete_ && !killed_ && !slowStep_ && !nested_ &&
           duration_ > 0 && delayElapsed_ >= delay_ && (!hasTarget_ || TargetAlive());
  }
  void CoolSlow();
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

// The tweened value types as the dense list keeps them (up to four floats).
inline void TweenStore(float v, float* out) { out[0] = v; }
inline void TweenStore(Vector2 v, float* out) { out[0] = v.x, out[1] = v.y; }
inline void TweenStore(Vector3 v, float* out) { out[0] = v.x, out[1] = v.y, out[2] = v.z; }
inline void TweenStore(Color v, float* out) { out[0] = v.r, out[1] = v.g, out[2] = v.b, out[3] = v.a; }
template <class T>
constexpr TweenProp CustomTweenProp() {
  if constexpr (std::is_same_v<T, float>) return TweenProp::CustomFloat;
  else if constexpr (std::is_same_v<T, Vector2>) return TweenProp::CustomVector2;
  else if constexpr (std::is_same_v<T, Vector3>) return TweenProp::CustomVector3;
  else if constexpr (std::is_same_v<T, Color>) return TweenProp::CustomColor;
  else return TweenProp::None;
}
template <class T>
constexpr uint8_t TweenDims() {
  if constexpr (std::is_same_v<T, Vector2>) return 2;
  else if constexpr (std::is_same_v<T, Vector3>) return 3;
  else if constexpr (std::is_same_v<T, Color>) return 4;
  else return 1;
}

namespace detail {
// The setters of the tweens of one value type, side by side in creation order, each at an address
// that stays while its tween holds it: the manager's frame step calls them one after the other
// and finds them close together instead of inside tweens spread over the heap. Main thread only;
// never destroyed (tweens may outlive the statics).
template <class T>
class SetterPool {
 public:
  using Fn = std::function<void(T)>;
  static SetterPool& Get() {
    static auto* pool = new SetterPool;
    return *pool;
  }
  Fn* Take(Fn f) {
    Fn* slot;
    if (!free_.empty()) {
      slot = free_.back();
      free_.pop_back();
    } else {
      slot = &slots_.emplace_back();
    }
    *slot = std::move(f);
    return slot;
  }
  void Give(Fn* slot) {
    Fn gone = std::move(*slot);  // destroyed after the slot is free again
    *slot = nullptr;
    free_.push_back(slot);
  }

 private:
  std::deque<Fn> slots_;
  std::vector<Fn*> free_;
};

// A tween's setter, kept in the pool.
template <class T>
class SetterSlot {
 public:
  SetterSlot() = default;
  explicit SetterSlot(std::function<void(T)> f) {
    if (f) fn_ = SetterPool<T>::Get().Take(std::move(f));
  }
  SetterSlot(const SetterSlot&) = delete;
  SetterSlot& operator=(const SetterSlot&) = delete;
  ~SetterSlot() { reset(); }
  explicit operator bool() const { return fn_ != nullptr; }
  void operator()(T v) const { (*fn_)(v); }
  std::function<void(T)>* get() const { return fn_; }
  void reset() {
    if (auto* f = fn_) {
      fn_ = nullptr;
      SetterPool<T>::Get().Give(f);
    }
  }

 private:
  std::function<void(T)>* fn_ = nullptr;
};
}  // namespace detail

template <class T>
class Tweener : public Tween {
 public:
  using Getter = std::function<T()>;
  using Setter = std::function<void(T)>;

  // A tween of any value: `get` is asked once, at the start; `set` is called every frame.
  Tweener(Getter get, Setter set, T end, float duration)
      : set_(std::move(set)), end_(end), startup_(std::make_unique<StartupValues>()) {
    startup_->get = std::move(get);
    duration_ = duration > 0 ? duration : 0;
    isFloat_ = std::is_same_v<T, float>;
    prop_ = CustomTweenProp<T>();
    hasProperty_ = prop_ != TweenProp::None;
  }
  // A tween of a property of `obj` (the shortcuts; `obj` is of the class the property belongs to,
  // and is the tween's target, set by the caller): written directly, no setter.
  Tweener(TweenProp prop, void* obj, Getter get, T end, float duration) : Tweener(std::move(get), nullptr, end, duration) {
    prop_ = prop;
    obj_ = obj;
    hasProperty_ = obj != nullptr;
  }
  // The first loop's value at `eased`, without the virtual call.
  void ApplyFirstLoop(float eased) { Set(TweenLerp(start_, end_, eased)); }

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
    Cool();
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
    Set(v);
  }
  void Released() override {
    set_.reset();
    obj_ = nullptr;
    startup_.reset();
  }
  bool FillHot(detail::HotTween& h, float (&from)[4], float (&to)[4]) override {
    const bool custom = prop_ == CustomTweenProp<T>();
    if (custom ? !set_ : obj_ == nullptr) return false;
    const double li = std::floor(static_cast<double>(total_) / duration_);
    if (loops_ >= 0 && li >= loops_) return false;
    if (li > 0 && incremental()) return false;
    const int loop = static_cast<int>(li);
    const float segStart = static_cast<float>(loop) * duration_;
    h.segEnd = static_cast<float>(loop + 1) * duration_;
    const bool back = loopTypeValue() == LoopType::Yoyo && loop % 2 == 1;
    h.origin = back ? h.segEnd : segStart;
    h.perSecond = (back ? -1 : 1) / duration_;
    h.obj = custom ? static_cast<void*>(set_.get()) : obj_;
    h.prop = prop_;
    h.dims = TweenDims<T>();
    TweenStore(start_, from);
    TweenStore(end_, to);
    return true;
  }

 private:
  bool incremental() const { return loopTypeValue() == LoopType::Incremental; }
  void Set(const T& v) {
    if (obj_) {
      if (!hasTarget_ || TargetAlive()) WriteTweenProperty(prop_, obj_, v);
    } else if (set_) {
      set_(v);
    }
  }
  // What only the start needs.
  struct StartupValues {
    Getter get;
    T fromValue{};
    bool from = false, fromGiven = false;
  };
  detail::SetterSlot<T> set_;
  T start_{}, end_{}, change_{};
  std::unique_ptr<StartupValues> startup_;
  TweenProp prop_ = TweenProp::None;
  void* obj_ = nullptr;
};

inline void Tween::Advance(float dt) {
  Cool();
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
  // Moves the tween of slot `i` into the dense list when it can be stepped there.
  static void Heat(size_t i);
  static bool StepCold(size_t i, float scaled, float unscaled);
};

// The hidden component that steps the tweens once per frame.
class TweenRunner : public Behaviour {
 public:
  TweenRunner();
  std::string_view TypeName() const override { return "TweenRunner"; }
  void Update() override;
};

}  // namespace eng::ui
