// The HTTP side's classes for scripts: one registration function per bound class, each in the
// lua_<Class>.cpp of this folder. The shell's binding list (shell/lua/ShellBindings.cpp) runs them.
#pragma once

namespace lua {
class Binder;
}

namespace shell_lua {

void OpenAsyncImageDownload(lua::Binder& binder);
void OpenHttpPost(lua::Binder& binder);
void OpenNetHttpPost(lua::Binder& binder);
void OpenWebRequestManager(lua::Binder& binder);
void OpenYP_SMS_Verify(lua::Binder& binder);

}  // namespace shell_lua
