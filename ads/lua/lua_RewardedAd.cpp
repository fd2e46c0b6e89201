// The rewarded ad the scripts get from GoogleAdMobController.CreateAD: ad:IsLoaded(), ad:Show(),
// ad.adUnitId.
#include "ads/lua/AdsBindings.h"
#include "lua/binder/binder.h"
#include "sdk/ads/GoogleMobileAds.h"

namespace shell_lua {

void OpenRewardedAd(lua::Binder& binder) {
  binder.Class<gma::RewardedAd>("RewardedAd")
      .Method<&gma::RewardedAd::IsLoaded>("IsLoaded")
      .Method<&gma::RewardedAd::Show>("Show")
      .Property<&gma::RewardedAd::adUnitId>("adUnitId");
}

}  // namespace shell_lua
