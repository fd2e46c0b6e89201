// PemvoSDKConfig for scripts: every field of the SDK integration's static values, read and
// written as PemvoSDKConfig.Name.
#include "core/PemvoSDKConfig.h"

#include <string>

#include "core/lua/CoreBindings.h"
#include "lua/binder/binder.h"

namespace shell_lua {

#define SDK_CONFIG_FIELD(name)                                                            \
  .Property<[] { return app::PemvoSDKConfig::name; },                                     \
            [](decltype(app::PemvoSDKConfig::name) v) { app::PemvoSDKConfig::name = v; }>(#name)

void OpenPemvoSDKConfig(lua::Binder& binder) {
  binder.Module("PemvoSDKConfig")
      SDK_CONFIG_FIELD(sesionError) SDK_CONFIG_FIELD(Banned) SDK_CONFIG_FIELD(QuickLoginSuc) SDK_CONFIG_FIELD(ADOpen)
      SDK_CONFIG_FIELD(GameId) SDK_CONFIG_FIELD(ShowLoginNotice) SDK_CONFIG_FIELD(LoginNotice) SDK_CONFIG_FIELD(ForceVersion)
      SDK_CONFIG_FIELD(ForceVersionNotice) SDK_CONFIG_FIELD(ForceGoogleUrl) SDK_CONFIG_FIELD(ForceAppleUrl)
      SDK_CONFIG_FIELD(Android_EN_GH) SDK_CONFIG_FIELD(Android_TW_GH) SDK_CONFIG_FIELD(Android_CN_GH)
      SDK_CONFIG_FIELD(IOS_EN_GH) SDK_CONFIG_FIELD(IOS_TW_GH) SDK_CONFIG_FIELD(IOS_CN_GH)
      SDK_CONFIG_FIELD(InitStartTime) SDK_CONFIG_FIELD(InitEndTime) SDK_CONFIG_FIELD(WeihuOpenDialogTime)
      SDK_CONFIG_FIELD(WeihuEndTime) SDK_CONFIG_FIELD(HotFixPreStartTime) SDK_CONFIG_FIELD(HotFixOpenDialogTime)
      SDK_CONFIG_FIELD(HotFixStartTime) SDK_CONFIG_FIELD(HotFixEndTime) SDK_CONFIG_FIELD(USETESTCONF)
      SDK_CONFIG_FIELD(ConfName_Offical) SDK_CONFIG_FIELD(ConfName_test) SDK_CONFIG_FIELD(openReview)
      SDK_CONFIG_FIELD(openReviewVersion) SDK_CONFIG_FIELD(reviewServerUrl) SDK_CONFIG_FIELD(officalServerUrl)
      SDK_CONFIG_FIELD(ExperimentalUnlockCode);
}

#undef SDK_CONFIG_FIELD

}  // namespace shell_lua
