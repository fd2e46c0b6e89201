#include "ui/RegisterShellUI.h"

#include <mutex>

#include "engine/component_registry.h"
#include "engine/ui/register_ui.h"
#include "ui/CSUIManager.h"
#include "ui/MessageDialog.h"

namespace ui {
namespace {

template <class T>
void DialogFields(eng::ComponentType<T>& type) {
  type.Field("text_title", &T::text_title);
  type.Field("text_msg", &T::text_msg);
  type.Field("text_ok", &T::text_ok);
  type.Field("text_confire", &T::text_confire);
  type.Field("text_cancle", &T::text_cancle);
  type.Field("btn_ok", &T::btn_ok);
  type.Field("btn_confire", &T::btn_confire);
  type.Field("btn_cancle", &T::btn_cancle);
}

void RegisterAll() {
  eng::ui::RegisterUIComponents();
  eng::RegisterComponent<CSUIManager>("CSUIManager");
  eng::RegisterComponent<MessageDialog>("MessageDialog", [](eng::ComponentType<MessageDialog>& t) { DialogFields(t); });
  eng::RegisterComponent<WeiHuDialog>("WeiHuDialog", [](eng::ComponentType<WeiHuDialog>& t) {
    DialogFields(t);
    t.Field("text_cdTime", &WeiHuDialog::text_cdTime);
  });
  eng::RegisterComponent<SysPrompt>("SysPrompt", [](eng::ComponentType<SysPrompt>& t) { t.Field("text", &SysPrompt::text); });
}

}  // namespace

void RegisterShellUIComponents() {
  static std::once_flag once;
  std::call_once(once, RegisterAll);
}

}  // namespace ui
