#include "update/UpdateUi.h"

#include <utility>

#include "engine/log.h"
#include "ui/CSUIManager.h"
#include "ui/MessageDialog.h"
#include "ui/Multiple.h"

namespace update::ui_calls {
namespace {

std::shared_ptr<ui::CSUIManager> Manager(const std::string& what) {
  auto m = ui::CSUIManager::Instance();
  if (eng::IsNull(m)) {
    eng::Log::Warning("update: no UI manager for " + what);
    return nullptr;
  }
  return m;
}

}  // namespace

void OpenUI(const std::string& uiname) {
  if (auto m = Manager("the screen " + uiname)) m->OpenUI(uiname, "", {});
}

void CloseUI(const std::string& uiname) {
  auto m = ui::CSUIManager::Instance();
  if (!eng::IsNull(m)) m->CloseUI(uiname);
}

void OpenOKDialog(const std::string& msg, std::function<void()> action, const std::string& title,
                  const std::string& confirm, const std::string& cancel) {
  if (auto m = Manager("the dialog \"" + msg + "\"")) m->OpenOKDialog(msg, std::move(action), title, confirm, cancel);
}

void OpenConfirCancleDialog(const std::string& msg, std::function<void()> action, std::function<void()> cancelAction,
                            const std::string& title, const std::string& confirm, const std::string& cancel) {
  if (auto m = Manager("the dialog \"" + msg + "\""))
    m->OpenConfirCancleDialog(msg, std::move(action), std::move(cancelAction), title, confirm, cancel);
}

void ShowSysPrompt(const std::string& text) { ui::SysPrompt::ShowSysPrompt(text); }

void HideSysPrompt() { ui::SysPrompt::HideSysPrompt(); }

std::string GetTextByKey(std::string_view key) { return ui::Multiple::GetTextByKey(key); }

}  // namespace update::ui_calls
