#include "attribution/PemvoADVendorFirebase.h"

#include <array>

#include "attribution/StandardEventName.h"
#include "attribution/UniformLogger.h"
#include "engine/main_thread.h"

namespace attribution {
namespace {

constexpr std::array<std::string_view, 4> kDiscard = {"pemvo_purchase", "pemvo_complete_registration",
                                                      "pemvo_ad_click", "pemvo_ad_impression"};

template <class... P>
void Log(const P&... m) {
  UniformLogger::Info(PemvoADVendorFirebase::kName, m...);
}
void Unavailable() { UniformLogger::Error(PemvoADVendorFirebase::kName, PemvoADVendorFirebase::kUnavailable); }

}  // namespace

PemvoADVendorFirebase::PemvoADVendorFirebase() : eventFliter(kName, kDiscard, false) {
  using namespace firebase_events;
  SecondEventTracker.Add("pemvo_level_up", std::make_unique<AchieveLevelEventTracker>());
  SecondEventTracker.Add("pemvo_tutorial_begin", std::make_unique<TutorialBeginEventTracker>());
  SecondEventTracker.Add("pemvo_tutorial_complete", std::make_unique<TutorialCompleteEventTracker>());
  SecondEventTracker.Add("pemvo_join_group", std::make_unique<JoinGroupEventTracker>());
  SecondEventTracker.Add("pemvo_unlock_achievement", std::make_unique<UnlockAchievementEventTracker>());
  SecondEventTracker.Add("pemvo_earn_virtual_currency", std::make_unique<EarnVirtualCurrencyEventTracker>());
  SecondEventTracker.Add("pemvo_spend_virtual_currency", std::make_unique<SpendVirtualCurrencyEventTracker>());
  StandardEventTracker.Add("SIGN_UP", std::make_unique<SignUpEventTracker>());
  StandardEventTracker.Add("PEMVO_LAUNCH", std::make_unique<PemvoLaunchEventTracker>());
  StandardEventTracker.Add("DAY2_RETENTION", std::make_unique<Day2RetentionEventTracker>());
}

void PemvoADVendorFirebase::Initialize(const std::string&) {
  Log("PemvoADVendorFirebase Init");
  isAvailable = firebase::FirebaseApp::CheckDependencies() == firebase::DependencyStatus::Available;
  Log(isAvailable ? "PemvoADVendorFirebase isAvailable" : "PemvoADVendorFirebase !isAvailable");
}

void PemvoADVendorFirebase::SendEvent(const std::string& name, const DictionaryPtr& customParams) {
  Log("PemvoADVendorFirebase SendEvent");
  if (!isAvailable) {
    Unavailable();
    return;
  }
  if (eventFliter.IsDiscard(name)) {
    Unavailable();
    return;
  }
  auto* second = SecondEventTracker.Find(name);
  Log("PemvoADVendorFirebase ", name, " is SecondEvent: ", second ? "True" : "False");
  if (second) {
    second->SendEvent(customParams);
    return;
  }
  if (auto* standard = StandardEventTracker.Find(name)) {
    standard->SendEvent(customParams);
    return;
  }
  if (name == StandardEventName::PlatformVersionAbove) {
    platformVersionTracker_.SendEvent(customParams);
    return;
  }
  // The custom path: one text parameter per entry.
  std::vector<firebase::analytics::Parameter> parameters;
  if (customParams) {
    parameters.reserve(customParams->size());
    for (const auto& [key, value] : *customParams) {
      const std::string* text = value.Text();
      if (!text)
        throw InvalidCastError("PemvoADVendorFirebase: parameter '" + key + "' of event '" + name + "' is " +
                               value.TypeName() + ", not text (invalid cast)");
      parameters.emplace_back(key, *text);
    }
  }
  firebase::analytics::FirebaseAnalytics::LogEvent(name, parameters);
}

void PemvoADVendorFirebase::TrackUninstall(const std::string&) {}

void PemvoADVendorFirebase::GetFirebaseAnalyticsInstanceId(std::function<void(const InstanceIdTask&)> continuation) {
  firebase::analytics::FirebaseAnalytics::GetAnalyticsInstanceIdAsync(
      [continuation = std::move(continuation)](const InstanceIdTask& task) {
        // The request finishes on the service's thread; the continuation runs on the main one.
        eng::MainThread::Post([continuation, task] {
          if (continuation) continuation(task);
        });
      });
}

}  // namespace attribution
