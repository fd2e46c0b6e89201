// PemvoADVendorAppsflyer for scripts: PemvoADVendorAppsflyer.New(devKey, appID), SetIsDebug. The
// developer key is not readable back.
#include "attribution/PemvoADVendorAppsflyer.h"
#include "attribution/lua/AttributionBindings.h"
#include "attribution/lua/LuaDictionary.h"
#include "lua/binder/binder.h"

namespace shell_lua {

void OpenPemvoADVendorAppsflyer(lua::Binder& binder) {
  using attribution::PemvoADVendorAppsflyer;
  binder.Class<PemvoADVendorAppsflyer>("PemvoADVendorAppsflyer")
      .Base<attribution::PemvoADVendor>()
      .Static<[](std::string devKey, std::string appID) {
        return std::make_shared<PemvoADVendorAppsflyer>(std::move(devKey), std::move(appID));
      }>("New")
      .Method<&PemvoADVendorAppsflyer::Initialize>("Initialize")
      .Method<&PemvoADVendorAppsflyer::SendEvent>("SendEvent")
      .Method<&PemvoADVendorAppsflyer::TrackUninstall>("TrackUninstall")
      .Method<&PemvoADVendorAppsflyer::SetIsDebug>("SetIsDebug")
      .ReadOnly<&PemvoADVendorAppsflyer::appID>("appID")
      .ReadOnly<&PemvoADVendorAppsflyer::shouldEnable>("shouldEnable");
}

}  // namespace shell_lua
