// The codes that DeviceInteract hands to the scripts' callback with the Android side's results.
#pragma once

#include <cstdint>

namespace device {

enum class SdkType : int32_t {
  switchAccountSuccess = 1,
  bindAccountSuccess = 2,
  loginSuccess = 3,
  loginFail = 4,
  logoutSuccess = 7,
  switchSuccess = 8,
  custonFunction = 9,
};

}  // namespace device
