// LuaFileManager for scripts: LuaFileManager.Instance (never freed, so a cached one stays valid)
// and the index's operations; LuaFileManager.Dispose([name]).
#include "engine/assets/asset_bundle.h"
#include "lua/binder/binder.h"
#include "host/LuaFileManager.h"
#include "host/lua/HostBindings.h"

namespace shell_lua {

void OpenLuaFileManager(lua::Binder& binder) {
  using script::LuaFileManager;
  binder.Class<LuaFileManager>("LuaFileManager")
      .StaticProperty<[] { return LuaFileManager::Instance(); }>("Instance")
      .Property<&LuaFileManager::beZip>("beZip")
      .Property<[](LuaFileManager& m) { return m.searchPaths; }>("searchPaths")
      .Overloads<static_cast<void (LuaFileManager::*)(const std::string&)>(&LuaFileManager::AddBundle),
                 static_cast<void (LuaFileManager::*)(const std::string&, std::shared_ptr<eng::AssetBundle>)>(
                     &LuaFileManager::AddBundle)>("AddBundle")
      .Method<&LuaFileManager::AddSearchBundle>("AddSearchBundle")
      .Method<[](LuaFileManager& m, const std::string& path, std::optional<bool> front) {
        return m.AddSearchPath(path, front.value_or(false));
      }>("AddSearchPath")
      .Method<&LuaFileManager::RemoveSearchPath>("RemoveSearchPath")
      .Method<&LuaFileManager::FindFile>("FindFile")
      .Method<&LuaFileManager::ReadFile>("ReadFile")
      .Method<&LuaFileManager::ReadZipFile>("ReadZipFile")
      .Method<&LuaFileManager::LoadPBFile>("LoadPBFile")
      .StaticOverloads<static_cast<void (*)(const std::string&)>(&LuaFileManager::Dispose),
                       static_cast<void (*)()>(&LuaFileManager::Dispose)>("Dispose");
}

}  // namespace shell_lua
