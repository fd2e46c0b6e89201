// The tweeners' tweens: one property of one object, driven by the engine's tween engine like its
// own shortcuts (DOFade, DOColor, ...) and with the same meaning (the start value taken when the
// tween first runs after its delay, the object as the tween's target, so that DOKill(object) stops
// it and a destroyed object's tweens end), but set through a direct call instead of a
// std::function that locks a weak reference on every frame: the tween engine only steps a tween
// whose target is alive, so the object is reached directly. A frame of 1,000 tweeners then costs
// about what a plain loop of the same eased updates costs.
#pragma once

#include <memory>
#include <utility>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/ui/tween.h"

namespace uikit {

// Get(const O&) -> V and Set(O&, V) are captureless lambdas.
template <class V, class O, auto Get, auto Set>
class PropertyTween final : public eng::ui::Tween {
 public:
  PropertyTween(const std::shared_ptr<O>& target, V end, float duration) : target_(target.get()), end_(end) {
    duration_ = duration > 0 ? duration : 0;
    SetTarget(std::static_pointer_cast<eng::Object>(target));
  }

  // Makes the tween and hands it to the tween engine.
  static std::shared_ptr<PropertyTween> Start(const std::shared_ptr<O>& target, V end, float duration) {
    auto t = std::make_shared<PropertyTween>(target, end, duration);
    eng::ui::DOTween::Add(t);
    return t;
  }

 protected:
  void Startup() override {
    if (target_) start_ = Get(*target_);
  }
  void Apply(float eased, int loop) override {
    if (!target_) return;
    V v = eng::ui::TweenLerp(start_, end_, eased);
    for (int i = 0; i < loop; ++i) v = eng::ui::TweenAdd(v, eng::ui::TweenSub(end_, start_));
    Set(*target_, v);
  }
  void Released() override { target_ = nullptr; }

 private:
  O* target_;
  V start_{}, end_;
};

}  // namespace uikit
