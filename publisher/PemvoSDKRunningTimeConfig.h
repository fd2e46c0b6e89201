// The publisher SDK's static run-time switches. The start-up component copies its scene field
// OpenPemvoLog into ENABLE_LOG.
#pragma once

namespace app {

class PemvoSDKRunningTimeConfig {
 public:
  static inline bool ENABLE_LOG = false;  // the SDK's own logging
};

}  // namespace app
