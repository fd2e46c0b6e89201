// The attribution core and the analytics adapters for scripts: one registration function per
// bound class, each in the lua_<Class>.cpp of this folder. The shell's binding list
// (shell/lua/ShellBindings.cpp) runs them, PemvoPlayer and PemvoADSDK (which also binds the
// adapters' base, PemvoADVendor) before the adapters.
#pragma once

namespace lua {
class Binder;
}

namespace shell_lua {

void OpenPemvoPlayer(lua::Binder& binder);
void OpenPemvoADSDK(lua::Binder& binder);
void OpenPemvoADVendorFacebook(lua::Binder& binder);
void OpenPemvoADVendorFirebase(lua::Binder& binder);
void OpenPemvoADVendorAppsflyer(lua::Binder& binder);
void OpenCustomAppsFlyerObjectScript(lua::Binder& binder);

}  // namespace shell_lua
