// Tweeners: components that animate one property of a screen element between two configured
// values with the engine's tween engine: alpha (TweenAlpha), colour (TweenColor), a canvas group's
// alpha (TweenFade), fill amount (TweenFillCount), position (TweenPosition), rotation
// (TweenRotation) and scale (TweenScale). Each plays forward (from -> to) or in reverse
// (to -> from), starts by itself when autoPlay is set, shares the timing settings of
// TweenerSetting, and invokes completionEvent when a tween finishes. TweenPlaying plays the
// tweeners of a whole subtree.
//
// Lifecycle: when the component is enabled, SetStartToCurrentValue() (the member picks its target
// and may take `from` from it); before its first frame, AutoPlay(). Every play starts a new tween
// (TweenColor and TweenPosition first stop the earlier tweens of their target without completing
// them). The default easing curve, a straight line from (0, 0) to (1, 1), is handed to the tween
// engine as its linear ease (the same values, without evaluating a curve every frame).
//
// completionEvent: listeners added from code or scripts; a document can wire it with
// `completionTargets` (objects) and `completionMessages` (a method name per target, sent with
// SendMessage): another tweener's object answers "PlayForward", "PlayReverse" and "AutoPlay".
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/ui/animation_curve.h"
#include "engine/ui/ui_event.h"

namespace eng::ui {
class CanvasGroup;
class Graphic;
class Image;
class Tween;
}  // namespace eng::ui

namespace uikit {

class TweenerSetting : public eng::Behaviour {
 public:
  TweenerSetting();
  std::string_view TypeName() const override { return "TweenerSetting"; }
  void OnEnable() override;
  void Start() override;
  void OnDestroy() override;
  bool OnMessage(std::string_view method, const eng::Value& arg) override;

  bool autoPlay = false;
  float duration = 1;
  float delay = 0;
  eng::ui::AnimationCurve animationCurve = eng::ui::AnimationCurve({{0, 0, 1, 1}, {1, 1, 1, 1}});
  bool ignoreTimeScale = true;
  int loop = 1;
  int loopType = 0;
  int tweenGroup = 0;
  eng::ui::UIEvent<> completionEvent;
  std::vector<std::shared_ptr<eng::GameObject>> completionTargets;
  std::vector<std::string> completionMessages;
  std::shared_ptr<eng::ui::Tween> tween;

  virtual void AutoPlay();
  virtual void PlayForward();
  virtual void PlayReverse();
  virtual void TweenPlay(bool forward) {}
  virtual void SetStartToCurrentValue() {}
  virtual void SetEndToCurrentValue() {}

  // Applies the shared settings to `tween`: delay, loops, easing, id, real time, auto-kill.
  void SetTweenData();

 protected:
  // Stores `t` as the tween, attaches the completion event and applies the settings.
  void Started(std::shared_ptr<eng::ui::Tween> t);
  void Complete();
};

class TweenAlpha : public TweenerSetting {
 public:
  std::string_view TypeName() const override { return "TweenAlpha"; }
  std::shared_ptr<eng::ui::Graphic> graphic;
  float from = 1, to = 1;
  void TweenPlay(bool forward) override;
  void SetStartToCurrentValue() override;
};

class TweenColor : public TweenerSetting {
 public:
  std::string_view TypeName() const override { return "TweenColor"; }
  void OnDisable() override;
  void OnDestroy() override;
  std::shared_ptr<eng::ui::Graphic> mSr;
  eng::Color from = eng::Color::white(), to = eng::Color::white();
  void TweenPlay(bool forward) override;
  void SetStartToCurrentValue() override;
};

class TweenFade : public TweenerSetting {
 public:
  std::string_view TypeName() const override { return "TweenFade"; }
  std::shared_ptr<eng::ui::CanvasGroup> canvasGroup;
  float from = 1, to = 1;
  void TweenPlay(bool forward) override;
  void SetStartToCurrentValue() override;
};

class TweenFillCount : public TweenerSetting {
 public:
  std::string_view TypeName() const override { return "TweenFillCount"; }
  std::shared_ptr<eng::ui::Image> image;
  float from = 0, to = 1;
  void TweenPlay(bool forward) override;
  void SetEndToCurrentValue() override;

 private:
  void TakeImage();
};

// The placement tweeners' target: the object's layout rectangle, or its plain transform.
class TransformTweener : public TweenerSetting {
 public:
  std::shared_ptr<eng::Transform> component;
  eng::Vector3 from{}, to{};

 protected:
  // The rectangle if the object has one, else the plain transform.
  void TakeComponent();
};

class TweenPosition : public TransformTweener {
 public:
  std::string_view TypeName() const override { return "TweenPosition"; }
  bool World = false;
  void TweenPlay(bool forward) override;
  void SetStartToCurrentValue() override;
};

class TweenRotation : public TransformTweener {
 public:
  std::string_view TypeName() const override { return "TweenRotation"; }
  void TweenPlay(bool forward) override;
  void SetStartToCurrentValue() override;
};

class TweenScale : public TransformTweener {
 public:
  std::string_view TypeName() const override { return "TweenScale"; }
  void TweenPlay(bool forward) override;
  void SetStartToCurrentValue() override;
};

// Plays the tweeners of a subtree at once.
class TweenPlaying : public eng::Behaviour {
 public:
  TweenPlaying();
  std::string_view TypeName() const override { return "TweenPlaying"; }
  std::shared_ptr<eng::GameObject> transforms;
  std::shared_ptr<TweenerSetting> tweenerSetting;
  bool incluldeChild = false;

  void PlayForward() { TweenPlay(true); }
  void PlayReverse() { TweenPlay(false); }
  void AutoPlay() { TweenPlay(true); }
  // Without `transforms` nothing plays. Any error is swallowed.
  void TweenPlay(bool forward);

  // Every tweener of the subtree of `root`, the root included, inactive objects included.
  static void CollectTweeners(eng::GameObject& root, std::vector<std::shared_ptr<TweenerSetting>>& out);
};

}  // namespace uikit
