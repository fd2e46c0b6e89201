// What the update flow shows, in its own terms: the loading screen, the dialogs, the transient
// prompt and the built-in texts of the UI shell (CSUIManager, SysPrompt, Multiple). Without a
// UI manager (a flow run without the hub) a screen or a dialog is only logged. Main thread.
#pragma once

#include <functional>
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

}  // namespace update::ui_calls
