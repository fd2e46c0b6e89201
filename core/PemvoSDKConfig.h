// Static values of the publisher SDK integration, readable and writable from the scripts.
// The start-up and server-selection fields; the SDK integration adds the rest of its table here.
#pragma once

#include <string>

namespace app {

class PemvoSDKConfig {
 public:
  // The SDK loads its test configuration name instead of the production one; set by the start-up
  // component from its scene field PemvoSDK_USETESTCONF.
  static inline bool USETESTCONF = false;
  // The production login server named by the remote configuration ("https://" + host), or empty.
  static inline std::string officalServerUrl;
  // Real seconds since start when the start-up routine began the SDK start.
  static inline float InitStartTime = 0;

  // Back to the values of a fresh process (tests).
  static void ResetForTests() {
    USETESTCONF = false;
    officalServerUrl.clear();
    InitStartTime = 0;
  }
};

}  // namespace app
