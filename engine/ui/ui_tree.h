// One walk over the canvases: every graphic that is active, in drawing order (bottom first), with
// where it lands on the screen, the clip of the masks above it and the canvas groups' state. The
// renderer draws this list; the event system hits it from the top.
#pragma once

#include <vector>

#include "engine/ui/geometry.h"
#include "engine/ui/graphic.h"

namespace eng::ui {

struct UIElement {
  Graphic* graphic = nullptr;
  Affine2D world;      // the element's own space to the screen in pixels (y up)
  Rect rect;           // the element's rectangle in its own space
  Rect clip;           // the masks' clip on the screen (y up); valid when clipped
  bool clipped = false;
  float alpha = 1;     // the canvas groups' alpha
  bool interactable = true;
  bool raycastable = false;  // a raycast target under a canvas with a raycaster, groups not blocking
  bool drawn = true;         // false for a mask's graphic that is not shown
  int layer = 0;             // index of its canvas layer in drawing order
};

// Brings the canvases up to date (UpdateCanvases) unless told not to, then collects.
void CollectElements(std::vector<UIElement>& out, bool updateCanvases = true);

}  // namespace eng::ui
