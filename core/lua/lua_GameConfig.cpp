// GameConfig for scripts: the server selection and the addresses and versions of the login-address
// answer (read and written), the endpoint of the current environment; NetType's values.
#include "core/GameConfig.h"
#include "core/NetType.h"
#include "lua/binder/binder.h"
#include "core/lua/CoreBindings.h"

namespace shell_lua {

void OpenGameConfig(lua::Binder& binder) {
  using app::GameConfig;
  binder.Module("GameConfig")
      .Property<[] { return GameConfig::LoginURL; }, [](std::string v) { GameConfig::LoginURL = std::move(v); }>("LoginURL")
      .Property<[] { return GameConfig::HotfixURL; }, [](std::string v) { GameConfig::HotfixURL = std::move(v); }>("HotfixURL")
      .Property<[] { return GameConfig::HotfixVersion; }, [](int32_t v) { GameConfig::HotfixVersion = v; }>("HotfixVersion")
      .Property<[] { return GameConfig::updateUrl; }, [](std::string v) { GameConfig::updateUrl = std::move(v); }>("updateUrl")
      .Property<[] { return GameConfig::CdnResUrl; }, [](std::string v) { GameConfig::CdnResUrl = std::move(v); }>("CdnResUrl")
      .Property<[] { return GameConfig::configVersion; }, [](int32_t v) { GameConfig::configVersion = v; }>("configVersion")
      .Property<[] { return GameConfig::webAddress; }, [](std::string v) { GameConfig::webAddress = std::move(v); }>("webAddress")
      .Property<[] { return GameConfig::serverStatus; }, [](int32_t v) { GameConfig::serverStatus = v; }>("serverStatus")
      .Property<[] { return static_cast<int32_t>(GameConfig::serverNetType); },
                [](int32_t v) { GameConfig::serverNetType = static_cast<app::NetType>(v); }>("serverNetType")
      .Constant("LoginUrlPath", std::string(GameConfig::LoginUrlPath))
      .Property<&GameConfig::requstUrl>("requstUrl")
      .Property<&GameConfig::DataKey>("DataKey");

  auto types = binder.Module("NetType");
  for (int32_t v = 0; v <= 7; ++v) {
    auto name = app::NetTypeName(static_cast<app::NetType>(v));
    if (!name.empty()) types.Constant(name, v);
  }
}

}  // namespace shell_lua
