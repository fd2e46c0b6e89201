// MoudleManager for scripts: the module loader's static operations and currentMoudle.
#include "lua/binder/binder.h"
#include "update/MoudleManager.h"
#include "update/lua/UpdateBindings.h"

namespace shell_lua {

void OpenMoudleManager(lua::Binder& binder) {
  using update::MoudleManager;
  binder.Module("MoudleManager")
      .Function<&MoudleManager::LoadIntoMoudle>("LoadIntoMoudle")
      .Function<&MoudleManager::BackToLobby>("BackToLobby")
      .Function<&MoudleManager::LoadLuaMoudle>("LoadLuaMoudle")
      .Function<&MoudleManager::LoadResMoudle>("LoadResMoudle")
      .Function<[](const std::string& luapackage) { MoudleManager::DoModuleInit(luapackage); }>("DoModuleInit")
      .Function<&MoudleManager::ReleaseModuleInit>("ReleaseModuleInit")
      .Function<&MoudleManager::DeleteMoudleFile>("DeleteMoudleFile")
      .Property<[] { return MoudleManager::currentMoudle; }, [](int32_t v) { MoudleManager::currentMoudle = v; }>(
          "currentMoudle");
}

}  // namespace shell_lua
