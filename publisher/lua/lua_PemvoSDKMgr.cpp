// PemvoSDKMgr for scripts: PemvoSDKMgr.Instance and its operations.
#include "publisher/PemvoSDKMgr.h"

#include "lua/binder/binder.h"
#include "publisher/lua/PublisherBindings.h"

namespace shell_lua {

void OpenPemvoSDKMgr(lua::Binder& binder) {
  using app::PemvoSDKMgr;
  binder.Class<PemvoSDKMgr>("PemvoSDKMgr")
      .StaticProperty<[] { return PemvoSDKMgr::Instance(); }>("Instance")
      .Method<&PemvoSDKMgr::InitSDK>("InitSDK")
      .Method<&PemvoSDKMgr::InitFaceBook>("InitFaceBook");
}

}  // namespace shell_lua
