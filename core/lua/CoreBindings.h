// The event bus and the configuration classes for scripts: one registration function per bound class, each in the
// lua_<Class>.cpp of this folder. The shell's binding list (shell/lua/ShellBindings.cpp) runs them.
#pragma once

namespace lua {
class Binder;
}

namespace shell_lua {

void OpenAppConfig(lua::Binder& binder);
void OpenGameConfig(lua::Binder& binder);
void OpenGameEvent(lua::Binder& binder);
void OpenPemvoSDKConfig(lua::Binder& binder);

}  // namespace shell_lua
