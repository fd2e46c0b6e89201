#include "ads/GoogleAdMobController.h"

#include "core/GameEvent.h"
#include "device/DeviceInteract.h"
#include "engine/component_registry.h"
#include "engine/log.h"
#include "engine/main_thread.h"

namespace ads {
namespace {

using Slot = GoogleAdMobController::Slot;

struct SlotInfo {
  const char* name;
  const char* step;
  app::GameEventType event;
};
constexpr SlotInfo kSlots[] = {
    {"OnAdLoadedEvent", "Call_OnAdLoadedEvent", app::GameEventType::ADMOB_AdLoaded},
    {"OnAdFailedToLoadEvent", "Call_OnAdFailedToLoadEvent", app::GameEventType::ADMOB_AdLoadFail},
    {"OnAdOpeningEvent", "Call_OnAdOpeningEvent", app::GameEventType::ADMOB_AdOpening},
    {"OnAdFailedToShowEvent", "Call_OnAdFailedToShowEvent", app::GameEventType::ADMOB_AdOpenFail},
    {"OnUserEarnedRewardEvent", "Call_OnUserEarnedRewardEvent", app::GameEventType::ADMOB_AdReward},
    {"OnAdClosedEvent", "Call_OnAdClosedEvent", app::GameEventType::ADMOB_AdClose},
};

const SlotInfo& Info(Slot s) { return kSlots[static_cast<size_t>(s)]; }

// Runs of '>' that open the controller's lines (texts of the program, not objects that go at exit:
// the service's thread may still write a line while the process ends).
constexpr std::string_view kRun58 = ">>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>";
constexpr std::string_view kRun34 = ">>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>";
static_assert(kRun58.size() == 58 && kRun34.size() == 34);

}  // namespace

const char* GoogleAdMobController::SlotName(Slot s) { return Info(s).name; }

void GoogleAdMobController::Slots::Raise(Slot s) const {
  std::shared_ptr<AdEventSlot> slot;
  {
    std::lock_guard lock(mutex);
    slot = slots[static_cast<size_t>(s)];
  }
  if (slot) slot->Invoke();
}

std::shared_ptr<AdEventSlot> GoogleAdMobController::GetSlot(Slot s) const {
  std::lock_guard lock(slots_->mutex);
  return slots_->slots[static_cast<size_t>(s)];
}

void GoogleAdMobController::SetSlot(Slot s, std::shared_ptr<AdEventSlot> slot) {
  std::lock_guard lock(slots_->mutex);
  slots_->slots[static_cast<size_t>(s)] = std::move(slot);
}

void GoogleAdMobController::Call(Slot s) {
  const SlotInfo& info = Info(s);
  auto step = [&info] {
    eng::Log::Info(std::string(kRun58) + " " + info.step);
    app::GameEvent::SendEvent(info.event, {});
  };
  if (auto bridge = device::DeviceInteract::Instance()) {
    bridge->RunInMainThread(step);
    return;
  }
  eng::MainThread::Post(step);
}

void GoogleAdMobController::Start() {
  gma::MobileAds::SetiOSAppPauseOnBackground(true);
  gma::MobileAds::Initialize([](const gma::InitializationStatus& status) {
    for (const auto& [name, adapter] : status.getAdapterStatusMap()) {
      const bool ready = adapter.InitializationState == gma::AdapterState::Ready;
      eng::Log::Info(std::string(kRun34) + "Adapter: " + name + (ready ? " is initialized." : " not ready."));
    }
  });
  for (size_t i = 0; i < static_cast<size_t>(Slot::Count); ++i) {
    auto slot = std::make_shared<AdEventSlot>();
    const Slot s = static_cast<Slot>(i);
    slot->AddListener([s] { Call(s); });
    SetSlot(s, std::move(slot));
  }
  eng::Log::Info(std::string(kRun58) + " MobileAds   AddListener");
}

std::shared_ptr<gma::RewardedAd> GoogleAdMobController::CreateAD(const std::string& adUnitId) {
  auto ad = gma::RewardedAd::Create(adUnitId);
  const std::shared_ptr<Slots> slots = slots_;
  ad->OnAdLoaded.Add([slots] { slots->Raise(Slot::Loaded); });
  ad->OnAdFailedToLoad.Add([slots](const gma::AdError&) { slots->Raise(Slot::FailedToLoad); });
  ad->OnAdOpening.Add([slots] { slots->Raise(Slot::Opening); });
  ad->OnAdFailedToShow.Add([slots](const gma::AdError&) { slots->Raise(Slot::FailedToShow); });
  ad->OnUserEarnedReward.Add([slots](const gma::Reward&) { slots->Raise(Slot::UserEarnedReward); });
  ad->OnAdClosed.Add([slots] { slots->Raise(Slot::Closed); });
  rewardedAd = ad;
  ad->LoadAd(gma::AdRequest{});
  return ad;
}

void RegisterAdsComponents() {
  static const bool registered = eng::RegisterComponent<GoogleAdMobController>("GoogleAdMobController");
  (void)registered;
}

}  // namespace ads
