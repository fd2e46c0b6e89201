// Rewarded video ads for the scripts: the component starts the ads service before its first
// frame, CreateAD makes and loads a rewarded ad for an ad unit the scripts name, and each of the
// ad's six callbacks raises its event slot; each slot's own listener (Call_On...) hands a step to
// the main thread (DeviceInteract.RunInMainThread) that writes its log line and sends its bus event
// with no arguments:
//
//   loaded          OnAdLoadedEvent          ADMOB_AdLoaded   20014
//   failed to load  OnAdFailedToLoadEvent    ADMOB_AdLoadFail 20015
//   opening         OnAdOpeningEvent         ADMOB_AdOpening  20016
//   failed to show  OnAdFailedToShowEvent    ADMOB_AdOpenFail 20017
//   earned reward   OnUserEarnedRewardEvent  ADMOB_AdReward   20018
//   closed          OnAdClosedEvent          ADMOB_AdClose    20019
//
// The scripts show the ad through the object CreateAD returns (IsLoaded, Show). A second
// CreateAD replaces rewardedAd; the earlier ad keeps its subscriptions and still raises the slots.
// There is no retry or reload: after a failure, or once an ad was shown and closed, the scripts
// create a new one.
//
// Threads: the service reports on its own thread, and the slots are raised there; the bus events
// are sent only on the main thread, through the device bridge's queue (one step per frame). Without
// a DeviceInteract the step goes through the engine's main-thread queue (eng::MainThread). The
// slot table has its own lock (taken to read or replace a slot, released before it is raised),
// and each slot has its lock (AdEventSlot.h); rewardedAd is main-thread only.
#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "ads/AdEventSlot.h"
#include "engine/object.h"
#include "sdk/ads/GoogleMobileAds.h"

namespace ads {

class GoogleAdMobController : public eng::Behaviour {
 public:
  enum class Slot { Loaded, FailedToLoad, Opening, FailedToShow, UserEarnedReward, Closed, Count };

  std::string_view TypeName() const override { return "GoogleAdMobController"; }

  std::shared_ptr<gma::RewardedAd> rewardedAd;

  std::shared_ptr<gma::RewardedAd> CreateAD(const std::string& adUnitId);

  // Any thread: queue the slot's bus event for the main thread.
  void Call_OnAdLoadedEvent() { Call(Slot::Loaded); }
  void Call_OnAdFailedToLoadEvent() { Call(Slot::FailedToLoad); }
  void Call_OnAdOpeningEvent() { Call(Slot::Opening); }
  void Call_OnAdFailedToShowEvent() { Call(Slot::FailedToShow); }
  void Call_OnUserEarnedRewardEvent() { Call(Slot::UserEarnedReward); }
  void Call_OnAdClosedEvent() { Call(Slot::Closed); }

  // The slots (none until the first frame); replacing one replaces its listeners, its Call_On...
  // listener included. Any thread.
  std::shared_ptr<AdEventSlot> GetSlot(Slot s) const;
  void SetSlot(Slot s, std::shared_ptr<AdEventSlot> slot);
  static const char* SlotName(Slot s);  // "OnAdLoadedEvent", ...

  void Start() override;

 private:
  struct Slots {
    mutable std::mutex mutex;
    std::array<std::shared_ptr<AdEventSlot>, static_cast<size_t>(Slot::Count)> slots;
    void Raise(Slot s) const;
  };
  static void Call(Slot s);
  // Shared with the ads' subscriptions, which may outlive the component.
  std::shared_ptr<Slots> slots_ = std::make_shared<Slots>();
};

// Makes the component known to scene documents by its name (once; later calls do nothing).
void RegisterAdsComponents();

}  // namespace ads
