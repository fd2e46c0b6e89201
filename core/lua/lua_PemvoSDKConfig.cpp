// PemvoSDKConfig for scripts: the SDK integration's static values, read and written.
#include "core/PemvoSDKConfig.h"

#include <string>

#include "core/lua/CoreBindings.h"
#include "lua/binder/binder.h"

namespace shell_lua {

void OpenPemvoSDKConfig(lua::Binder& binder) {
  using app::PemvoSDKConfig;
  binder.Module("PemvoSDKConfig")
      .Property<[] { return PemvoSDKConfig::USETESTCONF; }, [](bool v) { PemvoSDKConfig::USETESTCONF = v; }>("USETESTCONF")
      .Property<[] { return PemvoSDKConfig::officalServerUrl; },
                [](std::string v) { PemvoSDKConfig::officalServerUrl = std::move(v); }>("officalServerUrl")
      .Property<[] { return PemvoSDKConfig::InitStartTime; }, [](float v) { PemvoSDKConfig::InitStartTime = v; }>(
          "InitStartTime");
}

}  // namespace shell_lua
