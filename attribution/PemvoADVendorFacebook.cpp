#include "attribution/PemvoADVendorFacebook.h"

#include <array>

#include "attribution/UniformLogger.h"
#include "sdk/facebook/FB.h"

namespace attribution {
namespace {

constexpr std::array<std::string_view, 3> kDiscard = {"pemvo_tutorial_begin", "pemvo_join_group",
                                                      "pemvo_earn_virtual_currency"};

template <class... P>
void Log(const P&... m) {
  UniformLogger::Info(PemvoADVendorFacebook::kName, m...);
}

}  // namespace

PemvoADVendorFacebook::PemvoADVendorFacebook() : eventFliter(kName, kDiscard, true) {
  using namespace fb_events;
  SecondEventTracker.Add("pemvo_level_up", std::make_unique<AchieveLevelEventTracker>());
  SecondEventTracker.Add("pemvo_complete_registration", std::make_unique<CompleteRegistrationEventTracker>());
  SecondEventTracker.Add("pemvo_tutorial_complete", std::make_unique<CompleteTutorialEventTracker>());
  SecondEventTracker.Add("pemvo_purchase", std::make_unique<PurchaseEventTracker>());
  SecondEventTracker.Add("pemvo_spend_virtual_currency", std::make_unique<SpendCreditsEventTracker>());
  SecondEventTracker.Add("pemvo_unlock_achievement", std::make_unique<UnlockAchievementEventTracker>());
  SecondEventTracker.Add("pemvo_ad_click", std::make_unique<AdClickEventTracker>());
  SecondEventTracker.Add("pemvo_ad_impression", std::make_unique<AdImpressionEventTracker>());
  StandardEventTracker.Add("SIGN_UP", std::make_unique<SignUpEventTracker>());
  StandardEventTracker.Add("PEMVO_LAUNCH", std::make_unique<PemvoLaunchEventTracker>());
  StandardEventTracker.Add("DAY2_RETENTION", std::make_unique<Day2RetentionEventTracker>());
}

void PemvoADVendorFacebook::Initialize(const std::string&) {
  Log("PemvoADVendorFacebook Init");
  if (facebook::FB::IsInitialized()) {
    facebook::FB::ActivateApp();
    return;
  }
  facebook::FB::Init([] { facebook::FB::ActivateApp(); }, nullptr);
}

void PemvoADVendorFacebook::SendEvent(const std::string& name, const DictionaryPtr& customParams) {
  Log("PemvoADVendorFacebook SendEvent");
  if (eventFliter.IsDiscard(name)) {
    Log("PemvoADVendorFacebook ", name, " is discard");
    return;
  }
  auto* second = SecondEventTracker.Find(name);
  Log("PemvoADVendorFacebook ", name, " is SecondEvent: ", second ? "True" : "False");
  if (second) {
    second->SendEvent(customParams);
    return;
  }
  if (auto* standard = StandardEventTracker.Find(name)) {
    standard->SendEvent(customParams);
    return;
  }
  // The custom path: the event under its own name with (a copy of) its parameters.
  static const Dictionary kNone;
  const Dictionary& params = customParams ? *customParams : kNone;
  // One log entry: the name, then a line per parameter.
  std::string entry = "PemvoADVendorFacebook send custom event:" + name;
  for (const auto& [key, value] : params) {
    entry += '\n';
    entry += key;
    entry += ':';
    if (const std::string* text = value.Text()) entry += *text;
    else entry += value.ToText();
  }
  Log(entry);
  facebook::AppEvents::LogAppEvent(name, std::nullopt, fb_events::ToAppEventParameters(params, name));
}

void PemvoADVendorFacebook::TrackUninstall(const std::string&) {}

}  // namespace attribution
