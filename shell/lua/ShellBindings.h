// The shell's classes for scripts: every subsystem's lua/ folder has one registration function
// per bound class (declared in its <Subsystem>Bindings.h); this list runs them all in order. The
// top layer installs it: LuaManager::SetBindingsRegistrar(&RegisterShellBindings).
#pragma once

#include <string>
#include <vector>

struct lua_State;

namespace lua {
class Binder;
}

namespace shell_lua {

// The hub (shell/lua/lua_GameManager.cpp).
void OpenGameManager(lua::Binder& binder);

struct BindingModule {
  const char* name;                 // what it registers, for logs
  void (*open)(lua::Binder& binder);
};

// The list, in registration order (bases before the classes that derive from them).
const std::vector<BindingModule>& ShellBindingModules();

}  // namespace shell_lua

// Registers the engine's basic types (lua::OpenEngine) and every module of the list with the
// binder attached to L. A module that throws is logged and the rest still register.
void RegisterShellBindings(lua_State* L);
