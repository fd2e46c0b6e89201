// NetComponent for scripts: the component that drives the network pump (addable by name).
#include "net/NetComponent.h"
#include "script/binding/binder.h"
#include "script/binding/lua_engine.h"
#include "script/host/ShellBindings.h"

namespace shell_lua {

void OpenNetComponent(lua::Binder& binder) {
  binder.Class<net::NetComponent>("NetComponent").Base<eng::Behaviour>();
  lua::RegisterComponentType("NetComponent", [] { return std::make_shared<net::NetComponent>(); });
}

}  // namespace shell_lua
