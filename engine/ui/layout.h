// Layout groups (horizontal, vertical, grid), layout elements and the content-size fitter.
//
// RebuildLayout(root) runs the layout of a tree in the platform's order: every element's widths
// bottom-up, then the widths set top-down (fitters first, then groups placing their children),
// then the same for the heights, so a text's height is measured at its final width.
// UpdateCanvases() runs it for every root canvas before drawing and before input.
#pragma once

#include <string_view>
#include <vector>

#include "engine/object.h"
#include "engine/ui/layout_element.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace eng::ui {

struct RectOffset {
  int left = 0, right = 0, top = 0, bottom = 0;
  int horizontal() const { return left + right; }
  int vertical() const { return top + bottom; }
  friend bool operator==(const RectOffset&, const RectOffset&) = default;
};

// Overrides the sizes an element reports (values below 0 are not set).
class LayoutElement : public Behaviour, public ILayoutElement {
 public:
  LayoutElement();
  std::string_view TypeName() const override { return "LayoutElement"; }
  bool ignoreLayout = false;
  float minWidthValue = -1, minHeightValue = -1;
  float preferredWidthValue = -1, preferredHeightValue = -1;
  float flexibleWidthValue = -1, flexibleHeightValue = -1;
  int priority = 1;

  float minWidth() const override { return minWidthValue; }
  float preferredWidth() const override { return preferredWidthValue; }
  float flexibleWidth() const override { return flexibleWidthValue; }
  float minHeight() const override { return minHeightValue; }
  float preferredHeight() const override { return preferredHeightValue; }
  float flexibleHeight() const override { return flexibleHeightValue; }
  int layoutPriority() const override { return priority; }
  bool LayoutActive() const override { return isActiveAndEnabled(); }
};

class LayoutGroup : public Behaviour, public ILayoutElement {
 public:
  LayoutGroup();
  ~LayoutGroup() override;
  RectOffset padding;
  TextAnchor childAlignment = TextAnchor::UpperLeft;

  // The children it places: active, with a RectTransform, not ignoring layout.
  std::vector<RectTransform*> RectChildren() const;
  virtual void SetLayoutHorizontal() = 0;
  virtual void SetLayoutVertical() = 0;

  float minWidth() const override { return totalMin_[0]; }
  float preferredWidth() const override { return totalPreferred_[0]; }
  float flexibleWidth() const override { return totalFlexible_[0]; }
  float minHeight() const override { return totalMin_[1]; }
  float preferredHeight() const override { return totalPreferred_[1]; }
  float flexibleHeight() const override { return totalFlexible_[1]; }
  bool LayoutActive() const override { return isActiveAndEnabled(); }

 protected:
  RectTransform* Rect() const;
  void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis);
  float GetStartOffset(int axis, float requiredSpaceWithoutPadding) const;
  float AlignmentOnAxis(int axis) const;
  void SetChildAlongAxis(RectTransform& child, int axis, float pos, float size, float scale = 1) const;
  void SetChildAlongAxisKeepSize(RectTransform& child, int axis, float pos, float scale = 1) const;

  float totalMin_[2] = {0, 0};
  float totalPreferred_[2] = {0, 0};
  float totalFlexible_[2] = {0, 0};
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
 public:
  float spacing = 0;
  bool childForceExpandWidth = true;
  bool childForceExpandHeight = true;
  bool childControlWidth = true;
  bool childControlHeight = true;
  bool childScaleWidth = false;
  bool childScaleHeight = false;
  bool reverseArrangement = false;

 protected:
  void CalcAlongAxis(int axis, bool isVertical);
  void SetChildrenAlongAxis(int axis, bool isVertical);

 private:
  void ChildSizes(RectTransform& child, int axis, bool control, bool forceExpand, float& min, float& pref, float& flex) const;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  std::string_view TypeName() const override { return "HorizontalLayoutGroup"; }
  void CalculateLayoutInputHorizontal() override { CalcAlongAxis(0, false); }
  void CalculateLayoutInputVertical() override { CalcAlongAxis(1, false); }
  void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, false); }
  void SetLayoutVertical() override { SetChildrenAlongAxis(1, false); }
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  std::string_view TypeName() const override { return "VerticalLayoutGroup"; }
  void CalculateLayoutInputHorizontal() override { CalcAlongAxis(0, true); }
  void CalculateLayoutInputVertical() override { CalcAlongAxis(1, true); }
  void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, true); }
  void SetLayoutVertical() override { SetChildrenAlongAxis(1, true); }
};

class GridLayoutGroup : public LayoutGroup {
 public:
  enum class Corner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
  enum class Axis { Horizontal = 0, Vertical = 1 };
  enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

  std::string_view TypeName() const override { return "GridLayoutGroup"; }
  Corner startCorner = Corner::UpperLeft;
  Axis startAxis = Axis::Horizontal;
  Vector2 cellSize{100, 100};
  Vector2 spacing{0, 0};
  Constraint constraint = Constraint::Flexible;
  int constraintCount = 2;

  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override;
  void SetLayoutHorizontal() override { SetCellsAlongAxis(0); }
  void SetLayoutVertical() override { SetCellsAlongAxis(1); }

 private:
  void SetCellsAlongAxis(int axis);
};

// Sizes its own rectangle to what its content asks for.
class ContentSizeFitter : public Behaviour {
 public:
  enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };
  ContentSizeFitter();
  ~ContentSizeFitter() override;
  std::string_view TypeName() const override { return "ContentSizeFitter"; }
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;
  void SetLayout(int axis);
};

// What the elements of one object say, combined (see layout_element.h).
float GetMinSize(RectTransform& rt, int axis);
float GetPreferredSize(RectTransform& rt, int axis);
float GetFlexibleSize(RectTransform& rt, int axis);

// Nothing happens (and nothing is walked) while no layout group or fitter exists.
void RebuildLayout(RectTransform& root);
// How many layout groups and fitters exist.
int LayoutControllerCount();

}  // namespace eng::ui
