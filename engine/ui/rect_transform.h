// RectTransform: the placement of a UI element, a rectangle relative to its parent's rectangle.
//
// The rectangle's corners follow two anchors (anchorMin, anchorMax: fractions of the parent's
// rectangle) plus sizeDelta; the pivot (a fraction of the own rectangle) is the point that
// anchoredPosition places relative to the anchors' reference point, and the point that rotation
// and scale turn about. Units are canvas units (the reference resolution of the canvas scaler).
//
// The transform's localPosition stays the truth for the engine's world-space maths; the anchored
// position is derived from it and the parent's rectangle. Whenever a rectangle changes (size,
// anchors, pivot, or a new parent), the children keep their anchored positions, as on the
// platform: an element anchored to the top-right corner stays there when its parent grows.
#pragma once

#include <string_view>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/ui/geometry.h"

namespace eng::ui {

enum class RectAxis { Horizontal = 0, Vertical = 1 };
enum class RectEdge { Left = 0, Right = 1, Top = 2, Bottom = 3 };

class RectTransform : public Transform {
 public:
  std::string_view TypeName() const override { return "RectTransform"; }

  Vector2 anchorMin() const { return anchorMin_; }
  Vector2 anchorMax() const { return anchorMax_; }
  Vector2 pivot() const { return pivot_; }
  Vector2 sizeDelta() const { return sizeDelta_; }
  Vector2 anchoredPosition() const;
  Vector3 anchoredPosition3D() const;
  void SetAnchorMin(Vector2 v);
  void SetAnchorMax(Vector2 v);
  void SetPivot(Vector2 v);
  void SetSizeDelta(Vector2 v);
  void SetAnchoredPosition(Vector2 v);
  void SetAnchoredPosition3D(Vector3 v);

  // The lower-left corner relative to the lower-left anchor, the upper-right corner relative to the
  // upper-right anchor.
  Vector2 offsetMin() const;
  Vector2 offsetMax() const;
  void SetOffsetMin(Vector2 v);
  void SetOffsetMax(Vector2 v);

  // The rectangle in the element's own space (the pivot at the origin).
  Rect rect() const { return RectFor(ParentRect()); }
  Vector2 size() const {
    const Rect r = rect();
    return {r.width, r.height};
  }
  void SetSizeWithCurrentAnchors(RectAxis axis, float size);
  void SetInsetAndSizeFromParentEdge(RectEdge edge, float inset, float size);

  // Corners in the element's own space and in world space: bottom-left, top-left, top-right,
  // bottom-right.
  void GetLocalCorners(Vector3 out[4]) const;
  void GetWorldCorners(Vector3 out[4]) const;

  // The parent's rectangle (in the parent's own space), or an empty one at the origin when the
  // parent is not a RectTransform.
  Rect ParentRect() const;
  // The rectangle this element would have under a parent rectangle `parentRect`.
  Rect RectFor(Rect parentRect) const;

  // Called when this element's own rectangle may have changed (also by canvases and layout groups
  // that drive it); children keep their anchored positions.
  void NotifyRectChanged(Rect oldRect);

 protected:
  void OnParentChanged() override;

 private:
  Vector2 AnchorReference(Rect parentRect) const;
  template <class F>
  void ChangeOwnRect(F&& mutate);
  void Sync() const;  // the anchored position follows a localPosition written directly

  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 sizeDelta_{100, 100};
  mutable Vector2 anchored_{};
  mutable Vector3 syncedLocal_{};
  mutable Rect syncedParent_{};
};

// The RectTransform of a scene object, or null.
RectTransform* AsRect(Transform* t);
inline RectTransform* RectOf(GameObject& go) { return AsRect(&go.transform()); }

// 2D linear interpolation helpers shared by the UI code.
inline Vector2 Lerp2(Vector2 a, Vector2 b, Vector2 t) { return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y}; }
inline Vector2 Mul2(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
inline float& At(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
inline float At(const Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }

// The 2D map from a transform's own space to its parent's (position, rotation, scale), and to the
// world (for UI objects under a root canvas: the screen in pixels, y up).
Affine2D LocalMatrixOf(const Transform& t);
Affine2D WorldMatrixOf(const Transform& t);

// A scene object with a RectTransform, at the root of the active scene or under `parent`.
std::shared_ptr<GameObject> CreateUIObject(std::string name, Transform* parent = nullptr);

}  // namespace eng::ui
