// The file, hash, time and scene helpers and the device bridge for scripts: one registration function per bound class, each in the
// lua_<Class>.cpp of this folder. The shell's binding list (shell/lua/ShellBindings.cpp) runs them.
#pragma once

namespace lua {
class Binder;
}

namespace shell_lua {

void OpenDeviceInteract(lua::Binder& binder);
void OpenDeviceUtil(lua::Binder& binder);
void OpenGameHelpUtil(lua::Binder& binder);
void OpenPemvoNativeUtils(lua::Binder& binder);
void OpenUtil(lua::Binder& binder);
// JObject and StringBuilder (lua_JObject.cpp); OpenUtil runs it.
void OpenJsonAndTextTypes(lua::Binder& binder);

}  // namespace shell_lua
