#include "publisher/PemvoDialogs.h"

#include <string>

#include "engine/log.h"
#include "engine/scene_document.h"
#include "publisher/PemvoDialogView.h"
#include "resources/ResouseManager.h"
#include "ui/CSUIManager.h"

namespace app {

std::shared_ptr<eng::GameObject> PemvoDialogs::Root() {
  // The UI manager's canvas for the publisher's dialogs, once the scene has one.
  if (auto manager = ui::CSUIManager::Instance(); manager && !eng::IsNull(manager->UI_RootPemvo))
    if (auto* go = manager->UI_RootPemvo->gameObject(); go && go->IsAlive()) return go->self();
  if (auto found = eng::GameObject::Find("UI_RootPemvo")) return found;
  auto root = eng::GameObject::Create("UI_RootPemvo");
  eng::GameObject::DontDestroyOnLoad(root);
  return root;
}

std::shared_ptr<eng::GameObject> PemvoDialogs::Build(std::string_view path) {
  PemvoDialogView::Register();           // the templates' components
  PemvoDialogView::InstallTextSetter();  // the SDK's texts go into the templates' Text children
  auto tmpl = std::dynamic_pointer_cast<eng::ObjectTemplate>(script::ResouseManager::LoadFromRes(path));
  if (!tmpl) {
    eng::Log::Error("publisher dialog template " + std::string(path) + " is missing; its dialog is not built");
    return nullptr;
  }
  auto root = Root();
  auto dialog = eng::Instantiate(tmpl, &root->transform());
  if (dialog) dialog->SetActive(true);
  return dialog;
}

}  // namespace app
