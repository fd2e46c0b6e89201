// Rewarded ads for scripts: the controller with its six event slots, the slot type, and the ad
// object CreateAD returns. The shell's binding list (shell/lua/ShellBindings.cpp) runs them.
#pragma once

namespace lua {
class Binder;
}

namespace shell_lua {

void OpenRewardedAd(lua::Binder& binder);
void OpenGoogleAdMobController(lua::Binder& binder);

}  // namespace shell_lua
