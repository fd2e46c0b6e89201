// Small components that fit screen elements to the device or change how they look: letter
// spacing for texts, mirrored images, fitting a panel into the screen's safe area, uniform scaling
// for screens taller or wider than 16:9, scaling particle effects on narrow screens, drag
// callbacks and a holder for an easing curve. Screen sizes are in pixels (eng::ui::Screen).
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/ui/animation_curve.h"
#include "engine/ui/event_system.h"

namespace eng::ui {
class RectTransform;
}

namespace uikit {

// Extra horizontal space per character: the k-th character of every line (from 0) moves right by
// k x textSpacing, the first one stays; the engine's text draws this as its letter spacing.
class TextSpacing : public eng::Behaviour {
 public:
  TextSpacing();
  std::string_view TypeName() const override { return "TextSpacing"; }
  void OnEnable() override { Apply(); }
  void OnDisable() override;
  float textSpacing() const { return textSpacing_; }
  void SetTextSpacing(float s);

 private:
  void Apply();
  float textSpacing_ = 1;
};

// Mirrors the image of the same object about its rectangle's centre.
class ImageFlip : public eng::Behaviour {
 public:
  ImageFlip();
  std::string_view TypeName() const override { return "ImageFlip"; }
  void OnEnable() override { Apply(); }
  void OnDisable() override;
  bool flipHor = false, flipVer = false;
  bool FlipHorizontal() const { return flipHor; }
  bool FlipVertical() const { return flipVer; }
  void SetFlipHorizontal(bool on);
  void SetFlipVertical(bool on);

 private:
  void Apply();
};

// Pins this element's edges to the screen's safe area: offsets from its anchors, in canvas units
// per screen pixel of `parentRectTransform` (the nearest layout rectangle above this object; its
// own when there is none). The safe rectangle's origin is the screen's bottom-left corner.
class PinToSafeArea : public eng::Behaviour {
 public:
  PinToSafeArea();
  std::string_view TypeName() const override { return "PinToSafeArea"; }
  void Start() override;
  void OnEnable() override;
  eng::Rect lastSafeArea{0, 0, 0, 0};
  std::shared_ptr<eng::ui::RectTransform> parentRectTransform;
  // Applies the screen's safe area now.
  void Apply(eng::Rect safeArea);

 private:
  void FindRect();
};

// Shrinks the object uniformly on screens taller than baseScale (height / width).
class PinToScale : public eng::Behaviour {
 public:
  PinToScale();
  std::string_view TypeName() const override { return "PinToScale"; }
  void Start() override { Measure(); }
  void OnEnable() override { Measure(); }
  float baseScale = 1.7777778f;
  float curScale = 0;

 private:
  void Measure();
};

// Scales the object uniformly by baseScale / (height / width) whenever it is enabled: wider
// screens (tablets) enlarge, taller ones shrink.
class ScaleToPin : public eng::Behaviour {
 public:
  ScaleToPin();
  std::string_view TypeName() const override { return "ScaleToPin"; }
  void OnEnable() override;
  float baseScale = 1.7777778f;
  float curScale = 0;
};

struct ScaleData {
  std::weak_ptr<eng::Transform> transform;
  eng::Vector3 beginScale{1, 1, 1};
};

// Scales the particle systems of its subtree (components of type "ParticleSystem") by the screen's
// aspect / (9 / 16) on screens narrower than 9:16.
class UIParticleScale : public eng::Behaviour {
 public:
  UIParticleScale();
  std::string_view TypeName() const override { return "UIParticleScale"; }
  void Awake() override;
  void Start() override;
  std::vector<ScaleData> scaleDatas;
};

// Calls back at the beginning, during and at the end of a drag on the object.
class UIDragHelper : public eng::Behaviour,
                     public eng::ui::IBeginDragHandler,
                     public eng::ui::IDragHandler,
                     public eng::ui::IEndDragHandler {
 public:
  using Callback = std::function<void(std::shared_ptr<eng::GameObject>)>;
  UIDragHelper();
  std::string_view TypeName() const override { return "UIDragHelper"; }
  void OnDestroy() override;
  Callback onDragStart, onDrag, onDragEnd;
  void OnBeginDrag(eng::ui::PointerEventData& e) override;
  void OnDrag(eng::ui::PointerEventData& e) override;
  void OnEndDrag(eng::ui::PointerEventData& e) override;
};

// Holds an easing curve set in the scene, for the scripts.
class AnimationCurveTutor : public eng::Behaviour {
 public:
  AnimationCurveTutor();
  std::string_view TypeName() const override { return "AnimationCurveTutor"; }
  eng::ui::AnimationCurve anim = eng::ui::AnimationCurve({{0, 0, 1, 1}, {1, 1, 1, 1}});
};

}  // namespace uikit
