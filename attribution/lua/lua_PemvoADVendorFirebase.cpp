// PemvoADVendorFirebase for scripts: PemvoADVendorFirebase.New(), its availability, and the
// app-instance id: adapter:GetFirebaseAnalyticsInstanceId(function(task) ... end), where task has
// IsCompleted, IsFaulted, IsCanceled and Result (the id).
#include "attribution/PemvoADVendorFirebase.h"
#include "attribution/lua/AttributionBindings.h"
#include "attribution/lua/LuaDictionary.h"
#include "lua/binder/binder.h"

namespace shell_lua {

void OpenPemvoADVendorFirebase(lua::Binder& binder) {
  using attribution::InstanceIdTask;
  using attribution::PemvoADVendorFirebase;
  binder.Class<InstanceIdTask>("InstanceIdTask")
      .ReadOnly<&InstanceIdTask::IsCompleted>("IsCompleted")
      .ReadOnly<&InstanceIdTask::IsFaulted>("IsFaulted")
      .ReadOnly<&InstanceIdTask::IsCanceled>("IsCanceled")
      .ReadOnly<&InstanceIdTask::Result>("Result");
  binder.Class<PemvoADVendorFirebase>("PemvoADVendorFirebase")
      .Base<attribution::PemvoADVendor>()
      .Static<[] { return std::make_shared<PemvoADVendorFirebase>(); }>("New")
      .Method<&PemvoADVendorFirebase::Initialize>("Initialize")
      .Method<&PemvoADVendorFirebase::SendEvent>("SendEvent")
      .Method<&PemvoADVendorFirebase::TrackUninstall>("TrackUninstall")
      .Method<[](PemvoADVendorFirebase& f, std::function<void(const InstanceIdTask&)> continuation) {
        f.GetFirebaseAnalyticsInstanceId(std::move(continuation));
      }>("GetFirebaseAnalyticsInstanceId")
      .ReadOnly<&PemvoADVendorFirebase::isAvailable>("isAvailable");
}

}  // namespace shell_lua
