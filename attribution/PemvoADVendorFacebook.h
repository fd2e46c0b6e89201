// The Facebook app events adapter: drops what Facebook does not take (EventFliter), translates
// its "second events" into Facebook's own events with Facebook's parameter keys, logs the
// "standard events" under their names without parameters, and passes every other event on under
// its own name with its parameters. Starting it starts Facebook's SDK (if needed) and makes the
// app-activation call. Main thread.
#pragma once

#include <memory>

#include "attribution/EventFliter.h"
#include "attribution/FacebookTrackers.h"
#include "attribution/PemvoADVendor.h"

namespace attribution {

class PemvoADVendorFacebook : public PemvoADVendor {
 public:
  static constexpr std::string_view kName = "PemvoADVendorFacebook";
  PemvoADVendorFacebook();

  std::string_view VendorName() const override { return kName; }
  void Initialize(const std::string& gameId) override;
  void SendEvent(const std::string& name, const DictionaryPtr& customParams) override;
  void TrackUninstall(const std::string& customParam) override;

  EventFliter eventFliter;
  TrackerTable<fb_events::IEventTracker> SecondEventTracker;
  TrackerTable<fb_events::IEventTracker> StandardEventTracker;
};

}  // namespace attribution
