// NetComponent for scripts: the component that drives the network pump (addable by name).
#include "net/NetComponent.h"
#include "lua/binder/binder.h"
#include "lua/engine/lua_engine.h"
#include "net/lua/NetBindings.h"

namespace shell_lua {

void OpenNetComponent(lua::Binder& binder) {
  binder.Class<net::NetComponent>("NetComponent").Base<eng::Behaviour>();
  lua::RegisterComponentType("NetComponent", [] { return std::make_shared<net::NetComponent>(); });
}

}  // namespace shell_lua
