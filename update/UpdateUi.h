// What the update flow shows: the loading screen, the dialogs, the transient prompt and the
// built-in texts. One place for the calls into the UI shell, so the flow reads in its own terms.
// Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace update::ui_calls {

void OpenUI(const std::string& uiname);
void CloseUI(const std::string& uiname);
// One button; `title`, `confirm` and `cancel` are built-in text keys.
void OpenOKDialog(const std::string& msg, std::function<void()> action, const std::string& title,
                  const std::string& confirm, const std::string& cancel);
void OpenConfirCancleDialog(const std::string& msg, std::function<void()> action, std::function<void()> cancelAction,
                            const std::string& title, const std::string& confirm, const std::string& cancel);
void ShowSysPrompt(const std::string& text);
void HideSysPrompt();
// The built-in text of `key`; empty for an unknown key.
std::string GetTextByKey(std::string_view key);

// The maintenance notice: opened (or refreshed) with the configuration's maintenance record and the
// time of the configuration event; closed.
struct Maintenance {
  std::string rawJson;  // the remote configuration
  std::string state, message;
  std::optional<int64_t> startAt, endAt;
};
void RefreshWeiHu(const Maintenance& maintenance, int64_t now);
void CloseWeiHu();

// Until the UI shell is part of the build, these calls go to a table the program (or a test)
// fills; unset entries only log.
struct Backend {
  std::function<void(const std::string&)> openUI, closeUI;
  std::function<void(const std::string&, std::function<void()>, const std::string&)> openOKDialog;
  std::function<void(const std::string&, std::function<void()>, std::function<void()>, const std::string&,
                     const std::string&, const std::string&)>
      openConfirCancleDialog;
  std::function<void(const std::string&)> showSysPrompt;
  std::function<void()> hideSysPrompt;
  std::function<std::string(std::string_view)> getTextByKey;
  std::function<void(const Maintenance&, int64_t)> refreshWeiHu;
  std::function<void()> closeWeiHu;
};
void SetBackend(Backend backend);

}  // namespace update::ui_calls
