// What a UI component is to the canvas walk (ui_tree.cpp), asked with one cast per component
// instead of one per kind.
#pragma once

#include <cstdint>

namespace eng::ui {

class UINode {
 public:
  enum Role : uint8_t { kGraphic = 1, kCanvas = 2, kCanvasGroup = 4, kMask = 8, kRectMask = 16 };
  virtual ~UINode() = default;
  virtual Role uiRole() const = 0;
};

}  // namespace eng::ui
