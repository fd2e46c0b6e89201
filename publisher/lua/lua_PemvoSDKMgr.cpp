// PemvoSDKMgr for scripts: PemvoSDKMgr.Instance and its operations, and the facade it holds.
#include "publisher/PemvoSDKMgr.h"

#include "lua/binder/binder.h"
#include "publisher/lua/PublisherBindings.h"

namespace shell_lua {

void OpenPemvoSDKMgr(lua::Binder& binder) {
  using app::PemvoSDKMgr;
  binder.Class<PemvoSDKMgr>("PemvoSDKMgr")
      .StaticProperty<[] { return PemvoSDKMgr::Instance(); }>("Instance")
      .Method<&PemvoSDKMgr::InitSDK>("InitSDK")
      .Method<&PemvoSDKMgr::GetTavrin>("GetTavrin")
      .Method<&PemvoSDKMgr::ResetTavrin>("ResetTavrin")
      .Method<&PemvoSDKMgr::LoadConfig>("LoadConfig")
      .Method<&PemvoSDKMgr::SDKInitVusk>("SDKInitVusk")
      .Method<&PemvoSDKMgr::SDKShowVusk>("SDKShowVusk")
      .Method<&PemvoSDKMgr::CheckCandidateByPemvoAccount>("CheckCandidateByPemvoAccount")
      .Method<&PemvoSDKMgr::InitFaceBook>("InitFaceBook")
      .Property<&PemvoSDKMgr::tavrin>("tavrin");
}

}  // namespace shell_lua
