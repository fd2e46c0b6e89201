// The publisher SDK's static run-time switches (the SDK's own class, sdk/publisher/). The start-up
// component copies its scene field OpenPemvoLog into ENABLE_LOG.
#pragma once

#include "sdk/publisher/PemvoSDKRunningTimeConfig.h"

namespace app {
using pemvo::PemvoSDKRunningTimeConfig;
}  // namespace app
