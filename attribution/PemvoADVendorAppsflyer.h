// The AppsFlyer adapter: starts AppsFlyer with the developer key and app id the scripts give
// (the key is never logged), with the game id as its customer user id ({"g_id":"<game id>"});
// drops what AppsFlyer does not take, translates the tutorial completion, and sends every other
// event as an in-app event under its own name with all its values as texts; hands the uninstall
// token to AppsFlyer's uninstall measurement. Main thread.
#pragma once

#include "attribution/AppsflyerTrackers.h"
#include "attribution/EventFliter.h"
#include "attribution/PemvoADVendor.h"

namespace attribution {

class PemvoADVendorAppsflyer : public PemvoADVendor {
 public:
  static constexpr std::string_view kName = "PemvoADVendorAppsflyer";
  PemvoADVendorAppsflyer(std::string devKey, std::string appID);

  std::string_view VendorName() const override { return kName; }
  void Initialize(const std::string& gameId) override;
  void SendEvent(const std::string& name, const DictionaryPtr& customParams) override;
  void TrackUninstall(const std::string& customParam) override;
  // The debug switch the next Initialize sets.
  void SetIsDebug(bool shouldEnable) { this->shouldEnable = shouldEnable; }

  const std::string devKey;
  const std::string appID;
  bool shouldEnable = false;
  EventFliter eventFliter;
  TrackerTable<af_events::IEventTracker> SecondEventTracker;
};

}  // namespace attribution
