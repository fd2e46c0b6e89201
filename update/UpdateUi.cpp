#include "update/UpdateUi.h"

#include <utility>

#include "engine/log.h"

namespace update::ui_calls {
namespace {

Backend& B() {
  static Backend b;
  return b;
}

}  // namespace

void SetBackend(Backend backend) { B() = std::move(backend); }

void OpenUI(const std::string& uiname) {
  if (B().openUI) B().openUI(uiname);
  else eng::Log::Info("update: screen " + uiname + " (no UI shell)");
}

void CloseUI(const std::string& uiname) {
  if (B().closeUI) B().closeUI(uiname);
}

void OpenOKDialog(const std::string& msg, std::function<void()> action, const std::string& title,
                  const std::string& /*confirm*/, const std::string& /*cancel*/) {
  if (B().openOKDialog) B().openOKDialog(msg, std::move(action), title);
  else eng::Log::Info("update: dialog " + title + ": " + msg + " (no UI shell)");
}

void OpenConfirCancleDialog(const std::string& msg, std::function<void()> action, std::function<void()> cancelAction,
                            const std::string& title, const std::string& confirm, const std::string& cancel) {
  if (B().openConfirCancleDialog) B().openConfirCancleDialog(msg, std::move(action), std::move(cancelAction), title, confirm, cancel);
  else eng::Log::Info("update: dialog " + title + ": " + msg + " (no UI shell)");
}

void ShowSysPrompt(const std::string& text) {
  if (B().showSysPrompt) B().showSysPrompt(text);
  else eng::Log::Info("update: prompt " + text);
}

void HideSysPrompt() {
  if (B().hideSysPrompt) B().hideSysPrompt();
}

void RefreshWeiHu(const Maintenance& maintenance, int64_t now) {
  if (B().refreshWeiHu) B().refreshWeiHu(maintenance, now);
  else eng::Log::Info("update: maintenance notice (no UI shell)");
}

void CloseWeiHu() {
  if (B().closeWeiHu) B().closeWeiHu();
}

std::string GetTextByKey(std::string_view key) { return B().getTextByKey ? B().getTextByKey(key) : std::string(); }

}  // namespace update::ui_calls
