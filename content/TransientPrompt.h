// The transient prompt of the dialogs (SysPrompt) as the content classes show and hide it. The
// dialogs sit above content/, so the hub installs the two calls; until then Show only logs the text.
#pragma once

#include <functional>
#include <string>

namespace content {

class TransientPrompt {
 public:
  static inline std::function<void(const std::string& text)> show;
  static inline std::function<void()> hide;

  static void Show(const std::string& text);
  static void Hide();
};

}  // namespace content
