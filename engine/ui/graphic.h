// Graphics: what a canvas draws. Graphic is the base (colour, raycast target, the tint that
// selectable transitions and cross-fades apply); Image draws a sprite (simple, sliced, tiled or
// filled; a filled image whose sprite has borders is drawn sliced and cut by the fill, so a
// rounded bar keeps its ends) or a plain colour; RawImage draws a texture; Mask and RectMask2D clip their children.
//
// Every change that alters the drawing bumps version(), which the renderer compares between frames.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/math.h"
#include "engine/media/sprite.h"
#include "engine/media/texture2d.h"
#include "engine/object.h"
#include "engine/ui/layout_element.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_node.h"

namespace eng::ui {

class Canvas;

class Graphic : public Behaviour, public ILayoutElement, public UINode {
 public:
  enum class Kind : uint8_t { Other, Image, RawImage, Text };
  Graphic();
  std::string_view TypeName() const override { return "Graphic"; }
  Role uiRole() const override { return kGraphic; }
  // What draws it (the renderer asks instead of casting).
  virtual Kind kind() const { return Kind::Other; }

  Color color() const { return color_; }
  void SetColor(Color c);
  bool raycastTarget() const { return raycastTarget_; }
  void SetRaycastTarget(bool on) { raycastTarget_ = on; }
  // Left, bottom, right, top: how far the hit area is pulled in from the rectangle.
  Vector4 raycastPadding{};

  RectTransform* rectTransform() const;
  Canvas* canvas() const;

  // The tint of the canvas renderer, multiplied with the colour when drawing. Selectable
  // transitions fade it; duration 0 sets it at once.
  void CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB = true);
  void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);
  Color tint() const;
  void SetTint(Color c);
  // colour × tint.
  Color DrawColor() const;
  // Whether a cross-fade is still running (the renderer then looks again next frame).
  bool Animating() const;

  // Mirrors the drawing about the rectangle's centre (image effects build on it).
  bool flipHorizontal() const { return flipH_; }
  bool flipVertical() const { return flipV_; }
  void SetFlip(bool horizontal, bool vertical);

  virtual void SetNativeSize() {}
  // After the rectangle test: whether `local` (in the element's space) hits.
  virtual bool IsRaycastLocationValid(Vector2 local) const { return true; }

  uint64_t version() const { return version_; }
  void SetAllDirty() { ++version_; }

  bool LayoutActive() const override { return isActiveAndEnabled(); }

 protected:
  void Touch() { ++version_; }

 private:
  Color color_ = Color::white();
  bool raycastTarget_ = true;
  Color tintFrom_ = Color::white(), tintTo_ = Color::white();
  double fadeStart_ = 0, fadeDuration_ = 0;
  bool fadeUnscaled_ = true;
  bool flipH_ = false, flipV_ = false;
  uint64_t version_ = 1;
};

enum class ImageType { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
enum class FillMethod { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };

class Image : public Graphic {
 public:
  std::string_view TypeName() const override { return "Image"; }
  Kind kind() const override { return Kind::Image; }

  const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
  void SetSprite(std::shared_ptr<Sprite> s);
  const std::shared_ptr<Sprite>& overrideSprite() const { return override_ ? override_ : sprite_; }
  void SetOverrideSprite(std::shared_ptr<Sprite> s);

  ImageType type() const { return type_; }
  void SetType(ImageType t);
  bool preserveAspect() const { return preserveAspect_; }
  void SetPreserveAspect(bool on);
  bool fillCenter() const { return fillCenter_; }
  void SetFillCenter(bool on);
  FillMethod fillMethod() const { return fillMethod_; }
  void SetFillMethod(FillMethod m);
  float fillAmount() const { return fillAmount_; }
  void SetFillAmount(float f);  // clamped to 0..1
  bool fillClockwise() const { return fillClockwise_; }
  void SetFillClockwise(bool on);
  // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial90: 0 bottom-left, 1 top-left,
  // 2 top-right, 3 bottom-right. Radial180: 0 bottom, 1 left, 2 top, 3 right. Radial360: 0 bottom,
  // 1 right, 2 top, 3 left.
  int fillOrigin() const { return fillOrigin_; }
  void SetFillOrigin(int o);
  float pixelsPerUnitMultiplier() const { return ppuMultiplier_; }
  void SetPixelsPerUnitMultiplier(float m);
  // Hits only where the sprite's alpha reaches this (0: the whole rectangle).
  float alphaHitTestMinimumThreshold = 0;

  bool hasBorder() const;
  // Sprite pixels per canvas unit (the sprite's own pixels per unit over the canvas reference).
  float pixelsPerUnit() const;

  void SetNativeSize() override;
  bool IsRaycastLocationValid(Vector2 local) const override;

  float minWidth() const override { return 0; }
  float preferredWidth() const override;
  float flexibleWidth() const override { return -1; }
  float minHeight() const override { return 0; }
  float preferredHeight() const override;
  float flexibleHeight() const override { return -1; }

 private:
  std::shared_ptr<Sprite> sprite_, override_;
  ImageType type_ = ImageType::Simple;
  bool preserveAspect_ = false;
  bool fillCenter_ = true;
  FillMethod fillMethod_ = FillMethod::Radial360;
  float fillAmount_ = 1;
  bool fillClockwise_ = true;
  int fillOrigin_ = 0;
  float ppuMultiplier_ = 1;
};

class RawImage : public Graphic {
 public:
  std::string_view TypeName() const override { return "RawImage"; }
  Kind kind() const override { return Kind::RawImage; }
  const std::shared_ptr<Texture2D>& texture() const { return texture_; }
  void SetTexture(std::shared_ptr<Texture2D> t);
  // The part of the texture shown, in fractions (0, 0, 1, 1 = all of it).
  Rect uvRect() const { return uvRect_; }
  void SetUVRect(Rect r);
  void SetNativeSize() override;

 private:
  std::shared_ptr<Texture2D> texture_;
  Rect uvRect_{0, 0, 1, 1};
};

// Clips its children to its own graphic's rectangle; with showMaskGraphic false the graphic itself
// is not drawn.
class Mask : public Behaviour, public UINode {
 public:
  Mask();
  std::string_view TypeName() const override { return "Mask"; }
  Role uiRole() const override { return kMask; }
  bool showMaskGraphic = true;
};

// Clips its children to its rectangle (pulled in by padding: left, bottom, right, top).
class RectMask2D : public Behaviour, public UINode {
 public:
  RectMask2D();
  std::string_view TypeName() const override { return "RectMask2D"; }
  Role uiRole() const override { return kRectMask; }
  Vector4 padding{};
};

}  // namespace eng::ui
