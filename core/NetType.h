// The server environment (MainGame.NetType): which login-address endpoint GameConfig.requstUrl
// names. Only net_Official_PemvoSDK takes its server from the remote configuration.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace app {

enum class NetType : int32_t {
  net_Test_In = 0,
  net_Test_Out = 1,
  net_Test_Anonymous = 2,
  net_Test_GooglePreLogin = 3,
  net_Test_PemvoSDK = 4,
  net_Official_PemvoSDK = 5,
  net_Test_JS = 6,
  net_Test_ZX = 7,
};

// "net_Test_In"... for a value of the enumeration, empty for any other.
std::string_view NetTypeName(NetType t);
// The value named "net_Test_JS" (exact) or written as its number "6"; nullopt otherwise.
std::optional<NetType> ParseNetType(std::string_view text);

}  // namespace app
