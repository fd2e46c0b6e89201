// The content classes for scripts: one registration function per bound class, each in the
// lua_<Class>.cpp of this folder. The shell's binding list (shell/lua/ShellBindings.cpp) runs them.
#pragma once

namespace lua {
class Binder;
}

namespace shell_lua {

void OpenResDownLoadManager(lua::Binder& binder);
void OpenResQueueItem(lua::Binder& binder);
void OpenFileItem(lua::Binder& binder);
void OpenResDownLoadItem(lua::Binder& binder);
void OpenBookResDownLoadManager(lua::Binder& binder);
void OpenBookUpdateManager(lua::Binder& binder);

}  // namespace shell_lua
