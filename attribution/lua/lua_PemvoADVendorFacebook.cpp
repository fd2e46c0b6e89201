// PemvoADVendorFacebook for scripts: PemvoADVendorFacebook.New(), an adapter for AttachVendor.
#include "attribution/PemvoADVendorFacebook.h"
#include "attribution/lua/AttributionBindings.h"
#include "attribution/lua/LuaDictionary.h"
#include "lua/binder/binder.h"

namespace shell_lua {

void OpenPemvoADVendorFacebook(lua::Binder& binder) {
  using attribution::PemvoADVendorFacebook;
  binder.Class<PemvoADVendorFacebook>("PemvoADVendorFacebook")
      .Base<attribution::PemvoADVendor>()
      .Static<[] { return std::make_shared<PemvoADVendorFacebook>(); }>("New")
      .Method<&PemvoADVendorFacebook::Initialize>("Initialize")
      .Method<&PemvoADVendorFacebook::SendEvent>("SendEvent")
      .Method<&PemvoADVendorFacebook::TrackUninstall>("TrackUninstall");
}

}  // namespace shell_lua
