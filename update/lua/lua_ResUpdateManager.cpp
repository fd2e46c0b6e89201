// ResUpdateManager for scripts: ResUpdateManager.Instance (the hub's update flow) with Init,
// OverUpdate, LoadScene, FirstLoadCallFunc, LoadIntoMoudle(id [, callback]), GetDownLoadStatus,
// AddDownLoadModule, its fields, and the states as constants of ResUpdateManager.UpdateType.
#include <optional>

#include "lua/binder/binder.h"
#include "lua/engine/lua_engine.h"
#include "update/ResUpdateManager.h"
#include "update/lua/UpdateBindings.h"

namespace shell_lua {

void OpenResUpdateManager(lua::Binder& binder) {
  using update::ResUpdateManager;
  using T = ResUpdateManager::UpdateType;
  binder.Class<ResUpdateManager>("ResUpdateManager")
      .Base<eng::Behaviour>()
      .StaticProperty<[] { return ResUpdateManager::Instance(); }>("Instance")
      .Method<&ResUpdateManager::Init>("Init")
      .Method<[](ResUpdateManager& m, std::optional<eng::ValueArray> args) { m.OverUpdate(args ? *args : eng::ValueArray{}); }>(
          "OverUpdate")
      .Method<[](ResUpdateManager& m, const std::string& scene) { m.LoadScene(scene); }>("LoadScene")
      .Method<&ResUpdateManager::FirstLoadCallFunc>("FirstLoadCallFunc")
      .Method<[](ResUpdateManager& m, int32_t id, std::optional<std::function<void()>> callFunc) {
        m.LoadIntoMoudle(id, callFunc ? std::move(*callFunc) : ResUpdateManager::LoadEndCallFunc{});
      }>("LoadIntoMoudle")
      .Method<&ResUpdateManager::GetDownLoadStatus>("GetDownLoadStatus")
      .Method<&ResUpdateManager::AddDownLoadModule>("AddDownLoadModule")
      .Property<&ResUpdateManager::localAppVersion>("localAppVersion")
      .Property<&ResUpdateManager::netResVersion>("netResVersion")
      .Property<&ResUpdateManager::appVersion>("appVersion")
      .Property<&ResUpdateManager::netVersion>("netVersion")
      .Property<&ResUpdateManager::isClearCache>("isClearCache")
      .Property<&ResUpdateManager::shareVersion>("shareVersion")
      .Property<&ResUpdateManager::downLoadUrl>("downLoadUrl")
      .Property<&ResUpdateManager::timeOut>("timeOut")
      .Property<&ResUpdateManager::loadFileFaildWaitTime>("loadFileFaildWaitTime")
      .Property<&ResUpdateManager::loadFileFaild>("loadFileFaild")
      .Property<[](ResUpdateManager& m) { return static_cast<int32_t>(m.loadStage); },
                [](ResUpdateManager& m, int32_t v) { m.loadStage = static_cast<T>(v); }>("loadStage");
  binder.Module("ResUpdateManager.UpdateType")
      .Constant("none", static_cast<int32_t>(T::none))
      .Constant("loadFiles", static_cast<int32_t>(T::loadFiles))
      .Constant("extractFiles", static_cast<int32_t>(T::extractFiles))
      .Constant("checkUpdate", static_cast<int32_t>(T::checkUpdate))
      .Constant("downLoad", static_cast<int32_t>(T::downLoad))
      .Constant("loadSucess", static_cast<int32_t>(T::loadSucess))
      .Constant("loadingWait", static_cast<int32_t>(T::loadingWait))
      .Constant("max", static_cast<int32_t>(T::max));
  lua::RegisterComponentType("ResUpdateManager", [] { return std::make_shared<ResUpdateManager>(); });
}

}  // namespace shell_lua
