// The desktop publisher SDK's classes for scripts (the facade, its modules and value objects) and
// the Facebook SDK's: registered by the shell's binding list (shell/lua/ShellBindings.cpp).
#pragma once

namespace lua {
class Binder;
}

namespace shell_lua {

void OpenPemvoSDK(lua::Binder& binder);
void OpenFacebookSDK(lua::Binder& binder);

}  // namespace shell_lua
