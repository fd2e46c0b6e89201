// Canvases, their scaler, canvas groups and the graphic raycaster.
//
// A root canvas (one with no enabled canvas above it) covers the screen: each update drives its
// RectTransform to the screen's size in canvas units and its scale to the scale factor, so that
// the world space of the UI is the screen in pixels (origin bottom-left, y up). The canvas scaler
// picks the scale factor; with ScaleWithScreenSize and a reference resolution of 1080x1920 a
// phone of another size keeps the layout's aspect (Expand: the reference fits inside the screen).
//
// Canvases draw by sortingOrder (higher on top; equal orders in the order they were enabled), and
// inside a canvas in hierarchy order. A nested canvas with overrideSorting draws as a canvas of
// its own order; any other nested canvas is part of its parent.
#pragma once

#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_node.h"

namespace eng::ui {

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas : public Behaviour, public UINode {
 public:
  Canvas();
  std::string_view TypeName() const override { return "Canvas"; }
  Role uiRole() const override { return kCanvas; }
  void OnEnable() override;
  void OnDisable() override;

  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  int sortingOrder = 0;
  bool overrideSorting = false;
  bool pixelPerfect = false;
  float referencePixelsPerUnit = 100;
  float planeDistance = 100;

  // Canvas units to screen pixels (set by the canvas scaler of a root canvas).
  float scaleFactor() const { return scaleFactor_; }
  void SetScaleFactor(float f) { scaleFactor_ = f > 0 ? f : 1; }

  bool isRootCanvas() const;
  Canvas* rootCanvas();
  // Whether this canvas draws as its own layer (a root canvas, or a nested one with overrideSorting).
  bool DrawsOwnLayer() const;
  int enableOrder() const { return enableOrder_; }

  // Drives the RectTransform of a root canvas from the screen and the scaler.
  void UpdateRootRect();

  // Every enabled canvas, in the order they were enabled.
  static const std::vector<Canvas*>& All();
  // The canvases that draw as layers, sorted for drawing (bottom first).
  static std::vector<Canvas*> Layers();

 private:
  float scaleFactor_ = 1;
  int enableOrder_ = 0;
};

// The nearest enabled canvas at or above `t`, or null.
Canvas* CanvasOf(Transform* t);

enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1, ConstantPhysicalSize = 2 };
enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

class CanvasScaler : public Behaviour {
 public:
  CanvasScaler();
  std::string_view TypeName() const override { return "CanvasScaler"; }

  ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
  float scaleFactor = 1;                   // ConstantPixelSize
  Vector2 referenceResolution{1080, 1920};  // ScaleWithScreenSize
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  float matchWidthOrHeight = 0;  // 0 width, 1 height
  float referencePixelsPerUnit = 100;
  float fallbackScreenDPI = 96;  // ConstantPhysicalSize
  float defaultSpriteDPI = 96;

  // The scale factor for a screen of this size.
  float ComputeScaleFactor(float screenWidth, float screenHeight, float dpi) const;
};

// Fades and switches a whole subtree: alpha multiplies the alpha of every graphic below,
// interactable switches the selectables below, blocksRaycasts the raycast targets below.
class CanvasGroup : public Behaviour, public UINode {
 public:
  CanvasGroup();
  std::string_view TypeName() const override { return "CanvasGroup"; }
  Role uiRole() const override { return kCanvasGroup; }
  float alpha() const { return alpha_; }
  void SetAlpha(float a);
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

 private:
  float alpha_ = 1;
};

// Lets the event system hit the graphics of this canvas (a root canvas without one is not hit).
class GraphicRaycaster : public Behaviour {
 public:
  GraphicRaycaster();
  std::string_view TypeName() const override { return "GraphicRaycaster"; }
  bool ignoreReversedGraphics = true;
};

// What the canvas groups above an object say: the product of their alphas, and whether it is
// interactable and blocks raycasts.
struct GroupState {
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
};
GroupState GroupStateOf(Transform* t);

// Screen pixels with y down (a window's or a touch's coordinates) to y up and back.
inline Vector2 ScreenFromTopLeft(Vector2 p, float screenHeight) { return {p.x, screenHeight - p.y}; }

// Brings every root canvas up to date: its rectangle from the screen and scaler, then the layout
// of its tree (layout groups, content-size fitters). The renderer and the event system run it
// before they look at the canvases; it is cheap when nothing changed.
void UpdateCanvases();

}  // namespace eng::ui
