// PemvoNativeUtils for scripts: toast, browser and the Google account token (callback of succeed
// flag and token, run on the main thread).
#include "device/PemvoNativeUtils.h"
#include "device/lua/DeviceBindings.h"
#include "lua/binder/binder.h"

namespace shell_lua {

void OpenPemvoNativeUtils(lua::Binder& binder) {
  using device::PemvoNativeUtils;
  binder.Class<PemvoNativeUtils>("PemvoNativeUtils")
      .Static<[] { return PemvoNativeUtils::ShareInstance(); }>("ShareInstance")
      .StaticOverloads<static_cast<void (*)(const std::string&)>(&PemvoNativeUtils::ShowToast),
                 static_cast<void (*)(const std::string&, const std::string&)>(&PemvoNativeUtils::ShowToast)>(
          "ShowToast")
      .Method<&PemvoNativeUtils::OpenBrowser>("OpenBrowser")
      .Method<&PemvoNativeUtils::FetchGooglePlayToken>("FetchGooglePlayToken")
      .Method<&PemvoNativeUtils::FetchGooglePlayTokenLegacy>("FetchGooglePlayTokenLegacy");
}

}  // namespace shell_lua
