// The UI shell's classes for scripts: one registration function per bound class (lua_<Class>.cpp).
// The shell's binding list (shell/lua/ShellBindings.cpp) runs them.
#pragma once

namespace lua {
class Binder;
}

namespace shell_lua {

void OpenMultiple(lua::Binder& binder);
void OpenMsgData(lua::Binder& binder);
void OpenMessageDialog(lua::Binder& binder);  // MessageDialog, WeiHuDialog and the configuration records
void OpenSysPrompt(lua::Binder& binder);
void OpenCSUIManager(lua::Binder& binder);    // CSUIManager and UIInfo

}  // namespace shell_lua
