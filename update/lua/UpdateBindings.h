// The update flow's classes for scripts: one registration function per bound class, each in the
// lua_<Class>.cpp of this folder. The shell's binding list (shell/lua/ShellBindings.cpp) runs them.
#pragma once

namespace lua {
class Binder;
}

namespace shell_lua {

void OpenResUpdateManager(lua::Binder& binder);
void OpenMoudleManager(lua::Binder& binder);

}  // namespace shell_lua
