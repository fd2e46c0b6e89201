#include "web/RegisterWebComponents.h"

#include "engine/component_registry.h"
#include "web/AsyncImageDownload.h"
#include "web/WebRequestManager.h"

namespace web {

void RegisterWebComponents() {
  eng::RegisterComponent<WebRequestManager>("WebRequestManager", [](eng::ComponentType<WebRequestManager>&) {});
  eng::RegisterComponent<AsyncImageDownload>("AsyncImageDownload", [](eng::ComponentType<AsyncImageDownload>& type) {
    type.Field("SavePath", &AsyncImageDownload::SavePath);
    type.Field("LoadPath", &AsyncImageDownload::LoadPath);
  });
}

}  // namespace web
