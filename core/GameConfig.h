// Server selection: the environment chosen at start-up, the login-address endpoint of each
// environment, and the addresses and versions that the remote configuration and the
// login-address answer fill in. Main thread.
//
// The hosts of the fixed test endpoints are deployment settings with built-in defaults. The
// desktop player points an environment at a local server with SetEndpointHost, or with
// ApplyEndpointOverrides("net_Test_In=http://127.0.0.1:8084") from a file or from the environment
// variable AMORVALE_LOGIN_ENDPOINTS (entries separated by ';' or new lines).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/NetType.h"

namespace app {

class GameConfig {
 public:
  static inline std::string LoginURL;
  static inline std::string HotfixURL;
  static inline int32_t HotfixVersion = 0;
  static inline std::string updateUrl;
  static inline std::string CdnResUrl;
  static inline int32_t configVersion = 0;
  static inline std::string webAddress;
  static inline int32_t serverStatus = 0;
  static inline NetType serverNetType = NetType::net_Test_In;

  static constexpr std::string_view LoginUrlPath = "/qor/open/loginUrl";

  // The login-address endpoint of serverNetType; empty for a value outside the enumeration.
  static std::string requstUrl();
  // A per-environment key name for the scripts; empty for a value outside the enumeration.
  static std::string DataKey();

  // The scheme and host[:port] of a fixed endpoint ("http://host:8084"); empty for
  // net_Official_PemvoSDK (named by the remote configuration) and for unknown values.
  static std::string EndpointHost(NetType env);
  // False (nothing changes) for net_Official_PemvoSDK, an unknown value, or a host that is not
  // "http://" or "https://" followed by a bare host name or address with an optional port.
  static bool SetEndpointHost(NetType env, std::string_view host);
  // Entries "name=host" (name as in NetType, or its number), separated by ';' or new lines; blank
  // entries and lines starting with '#' are skipped. Bad entries are logged and skipped. Returns
  // how many were applied.
  static int ApplyEndpointOverrides(std::string_view text);
  // The same from a file; false (logged) when it cannot be read.
  static bool LoadEndpointOverridesFile(const std::string& path);
  // The same from AMORVALE_LOGIN_ENDPOINTS when it is set.
  static int ApplyEndpointOverridesFromEnvironment();
  static void ResetEndpointHosts();

  // Every field and endpoint back to its initial value (tests).
  static void ResetForTests();
};

}  // namespace app
