// What an element says about its size to layout groups and content-size fitters. A value below 0
// means "no opinion". Among the elements of one object the highest layoutPriority wins; equal
// priorities take the largest value.
#pragma once

namespace eng::ui {

class ILayoutElement {
 public:
  virtual ~ILayoutElement() = default;
  // Called bottom-up before the widths (then the heights) are read.
  virtual void CalculateLayoutInputHorizontal() {}
  virtual void CalculateLayoutInputVertical() {}
  virtual float minWidth() const { return -1; }
  virtual float preferredWidth() const { return -1; }
  virtual float flexibleWidth() const { return -1; }
  virtual float minHeight() const { return -1; }
  virtual float preferredHeight() const { return -1; }
  virtual float flexibleHeight() const { return -1; }
  virtual int layoutPriority() const { return 0; }
  // Whether this element takes part at all (enabled and active).
  virtual bool LayoutActive() const = 0;
};

}  // namespace eng::ui
