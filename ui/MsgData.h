// What a message dialog shows and does: a title key and button label keys of the built-in texts
// (Multiple), the message itself, one button (type 1) or confirm and cancel (type 2), and their
// callbacks (either may be none).
#pragma once

#include <functional>
#include <string>

namespace ui {

struct MsgData {
  std::string titleKey;
  std::string msgKey;  // the message itself, shown unchanged
  std::string OkKey;
  std::string ConfireKey;
  std::string CancleKey;
  int MsgType = 1;
  std::function<void()> action;        // OK or confirm
  std::function<void()> cancleAction;  // cancel
};

}  // namespace ui
