// GoogleAdMobController for scripts: CreateAD(unitId) → the ad; the Call_On... steps; the six
// slots (AdEventSlot: AddListener(fn), RemoveAllListeners(), Invoke(), Count()), read and
// replaced as fields (nil: an empty slot).
//
// A script listener added to a slot runs on the main thread: the ads service raises the slots on
// its own thread, where no script may run, so such a listener is handed to the main thread
// (eng::MainThread, the next frame) when it is raised elsewhere.
#include "ads/GoogleAdMobController.h"
#include "ads/lua/AdsBindings.h"
#include "engine/main_thread.h"
#include "lua/binder/binder.h"
#include "lua/engine/lua_engine.h"

namespace shell_lua {

namespace {
using ads::AdEventSlot;
using ads::GoogleAdMobController;
using Slot = GoogleAdMobController::Slot;

template <Slot S>
std::shared_ptr<AdEventSlot> GetSlot(const GoogleAdMobController& c) {
  return c.GetSlot(S);
}
template <Slot S>
void SetSlot(GoogleAdMobController& c, std::shared_ptr<AdEventSlot> slot) {
  c.SetSlot(S, slot ? std::move(slot) : std::make_shared<AdEventSlot>());
}

void AddScriptListener(AdEventSlot& slot, std::function<void()> listener) {
  if (!listener) return;
  slot.AddListener([listener = std::move(listener)] {
    if (eng::MainThread::IsMainThread()) listener();
    else eng::MainThread::Post(listener);
  });
}
}  // namespace

void OpenGoogleAdMobController(lua::Binder& binder) {
  ads::RegisterAdsComponents();
  binder.Class<AdEventSlot>("AdEventSlot")
      .Static<[] { return std::make_shared<AdEventSlot>(); }>("New")
      .Method<&AddScriptListener>("AddListener")
      .Method<&AdEventSlot::RemoveAllListeners>("RemoveAllListeners")
      .Method<&AdEventSlot::Invoke>("Invoke")
      .Method<[](const AdEventSlot& s) { return static_cast<int64_t>(s.Count()); }>("Count");
  binder.Class<GoogleAdMobController>("GoogleAdMobController")
      .Base<eng::Behaviour>()
      .Property<[](const GoogleAdMobController& c) { return c.rewardedAd; }>("rewardedAd")
      .Method<&GoogleAdMobController::CreateAD>("CreateAD")
      .Method<&GoogleAdMobController::Call_OnAdLoadedEvent>("Call_OnAdLoadedEvent")
      .Method<&GoogleAdMobController::Call_OnAdFailedToLoadEvent>("Call_OnAdFailedToLoadEvent")
      .Method<&GoogleAdMobController::Call_OnAdOpeningEvent>("Call_OnAdOpeningEvent")
      .Method<&GoogleAdMobController::Call_OnAdFailedToShowEvent>("Call_OnAdFailedToShowEvent")
      .Method<&GoogleAdMobController::Call_OnUserEarnedRewardEvent>("Call_OnUserEarnedRewardEvent")
      .Method<&GoogleAdMobController::Call_OnAdClosedEvent>("Call_OnAdClosedEvent")
      .Property<&GetSlot<Slot::Loaded>, &SetSlot<Slot::Loaded>>("OnAdLoadedEvent")
      .Property<&GetSlot<Slot::FailedToLoad>, &SetSlot<Slot::FailedToLoad>>("OnAdFailedToLoadEvent")
      .Property<&GetSlot<Slot::Opening>, &SetSlot<Slot::Opening>>("OnAdOpeningEvent")
      .Property<&GetSlot<Slot::FailedToShow>, &SetSlot<Slot::FailedToShow>>("OnAdFailedToShowEvent")
      .Property<&GetSlot<Slot::UserEarnedReward>, &SetSlot<Slot::UserEarnedReward>>("OnUserEarnedRewardEvent")
      .Property<&GetSlot<Slot::Closed>, &SetSlot<Slot::Closed>>("OnAdClosedEvent");
  lua::RegisterComponentType("GoogleAdMobController", [] { return std::make_shared<GoogleAdMobController>(); });
}

}  // namespace shell_lua
