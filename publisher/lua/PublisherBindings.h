// The publisher SDK integration's classes for scripts: one registration function per bound class,
// each in the lua_<Class>.cpp of this folder. The shell's binding list (shell/lua/ShellBindings.cpp)
// runs them.
#pragma once

namespace lua {
class Binder;
}

namespace shell_lua {

void OpenAgreementSigningBehaviour(lua::Binder& binder);
void OpenAppRatingBehaviour(lua::Binder& binder);
void OpenEventCollection(lua::Binder& binder);
void OpenPemvoSDKComponent(lua::Binder& binder);
void OpenPemvoSDKListener(lua::Binder& binder);
void OpenPemvoSDKMgr(lua::Binder& binder);

}  // namespace shell_lua
