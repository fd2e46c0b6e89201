// An animation curve: keys (time, value, in- and out-slopes) joined by cubic Hermite segments, as
// the platform's curves are. Tweens use one as an easing curve over 0..1.
#pragma once

#include <vector>

namespace eng::ui {

struct Keyframe {
  float time = 0;
  float value = 0;
  float inTangent = 0;
  float outTangent = 0;
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<Keyframe> keys);
  // A straight line from (t0, v0) to (t1, v1).
  static AnimationCurve Linear(float t0, float v0, float t1, float v1);
  static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);

  float Evaluate(float time) const;
  int length() const { return static_cast<int>(keys_.size()); }
  const std::vector<Keyframe>& keys() const { return keys_; }
  int AddKey(Keyframe k);
  void SetKeys(std::vector<Keyframe> keys);

 private:
  std::vector<Keyframe> keys_;
};

}  // namespace eng::ui
