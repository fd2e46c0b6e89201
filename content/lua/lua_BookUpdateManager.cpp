// BookUpdateManager for scripts: BookUpdateManager.Instance (the hub's catalogue loader), Init()
// and configDownLoadUrl; addable by name.
#include "content/BookUpdateManager.h"
#include "content/lua/ContentBindings.h"
#include "lua/binder/binder.h"
#include "lua/engine/lua_engine.h"

namespace shell_lua {

void OpenBookUpdateManager(lua::Binder& binder) {
  using content::BookUpdateManager;
  binder.Class<BookUpdateManager>("BookUpdateManager")
      .Base<eng::Behaviour>()
      .StaticProperty<[] { return BookUpdateManager::Instance(); }>("Instance")
      .Method<&BookUpdateManager::Init>("Init")
      .Property<&BookUpdateManager::configDownLoadUrl>("configDownLoadUrl");
  lua::RegisterComponentType("BookUpdateManager", [] { return std::make_shared<BookUpdateManager>(); });
}

}  // namespace shell_lua
