// Facebook's event trackers: each turns one core event into one Facebook app event (or its
// purchase logging). Facebook keeps the values as they are; at the SDK call a value Facebook
// cannot carry (none, a dictionary, NaN or an infinity) is left out with an error line naming
// its key (ToAppEventParameters).
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string_view>

#include "attribution/EventTracker.h"
#include "sdk/analytics/FacebookAppEvents.h"

namespace attribution::fb_events {

class IEventTracker {
 public:
  virtual ~IEventTracker() = default;
  virtual void SendEvent(const DictionaryPtr& customParams) = 0;
};

// Facebook's parameters from a dictionary; `context` names the event in the log lines.
facebook::AppEventParameters ToAppEventParameters(const Dictionary& params, std::string_view context);

class AbstractBaseEventTracker : public IEventTracker, public EventTrackerCore {
 public:
  // The kept entries under their Facebook keys, values unchanged (an empty result for none).
  DictionaryPtr GenerateParameters(const DictionaryPtr& customParams) const;

 protected:
  // The common road: log, check, generate, log the app event.
  void SendAppEvent(const DictionaryPtr& customParams, std::optional<float> valueToSum);
};

// A tracker whose name, event and tables come from a spec type.
template <class Spec>
class SecondEventTracker : public AbstractBaseEventTracker {
 public:
  std::string_view TrackerName() const override { return Spec::kName; }
  std::string_view ServiceEventName() const override { return Spec::kEvent; }
  std::span<const KeyRename> MapParamsName() const override { return Spec::kMap; }
  std::span<const std::string_view> DiscardParamsName() const override { return Spec::kDrop; }
  void SendEvent(const DictionaryPtr& customParams) override { SendAppEvent(customParams, std::nullopt); }
};

struct AchieveLevelSpec {
  static constexpr std::string_view kName = "AchieveLevelEventTracker";
  static constexpr std::string_view kEvent = "fb_mobile_level_achieved";
  static constexpr std::array<KeyRename, 1> kMap = {{{"pemvo_level_up_level", "fb_level"}}};
  static constexpr std::array<std::string_view, 1> kDrop = {"pemvo_level_up_character"};
};
struct CompleteRegistrationSpec {
  static constexpr std::string_view kName = "CompleteRegistrationEventTracker";
  static constexpr std::string_view kEvent = "fb_mobile_complete_registration";
  static constexpr std::array<KeyRename, 1> kMap = {{{"pemvo_complete_registration_method", "fb_registration_method"}}};
  static constexpr std::array<std::string_view, 0> kDrop = {};
};
struct CompleteTutorialSpec {
  static constexpr std::string_view kName = "CompleteTutorialEventTracker";
  static constexpr std::string_view kEvent = "fb_mobile_tutorial_completion";
  static constexpr std::array<KeyRename, 3> kMap = {{{"pemvo_tutorial_complete_content", "fb_content"},
                                                      {"pemvo_tutorial_complete_content_id", "fb_content_id"},
                                                      {"pemvo_tutorial_complete_success", "fb_success"}}};
  static constexpr std::array<std::string_view, 1> kDrop = {"pemvo_tutorial_complete_user_id"};
};
struct PurchaseSpec {
  static constexpr std::string_view kName = "PurchaseEventTracker";
  static constexpr std::string_view kEvent = "fb_mobile_purchase";
  static constexpr std::array<KeyRename, 3> kMap = {{{"pemvo_purchase_amount", "pemvo_purchase_amount"},
                                                      {"pemvo_purchase_currency", "pemvo_purchase_currency"},
                                                      {"pemvo_purchase_parameters", "pemvo_purchase_parameters"}}};
  static constexpr std::array<std::string_view, 0> kDrop = {};
};
struct SpendCreditsSpec {
  static constexpr std::string_view kName = "SpendCreditsEventTracker";
  static constexpr std::string_view kEvent = "fb_mobile_spent_credits";
  static constexpr std::array<KeyRename, 3> kMap = {{{"pemvo_spend_virtual_currency_content", "fb_content"},
                                                      {"pemvo_spend_virtual_currency_content_id", "fb_content_id"},
                                                      {"pemvo_spend_virtual_currency_content_type", "fb_content_type"}}};
  static constexpr std::array<std::string_view, 2> kDrop = {"pemvo_spend_virtual_currency_value",
                                                            "pemvo_spend_virtual_currency_item_name"};
};
struct UnlockAchievementSpec {
  static constexpr std::string_view kName = "UnlockAchievementEventTracker";
  static constexpr std::string_view kEvent = "fb_mobile_achievement_unlocked";
  static constexpr std::array<KeyRename, 1> kMap = {{{"pemvo_unlock_achievement_achievement_id", "fb_description"}}};
  static constexpr std::array<std::string_view, 0> kDrop = {};
};
struct AdClickSpec {
  static constexpr std::string_view kName = "AdClickEventTracker";
  static constexpr std::string_view kEvent = "AdClick";
  static constexpr std::array<KeyRename, 1> kMap = {{{"pemvo_ad_click_ad_type", "ad_type"}}};
  static constexpr std::array<std::string_view, 0> kDrop = {};
};
struct AdImpressionSpec {
  static constexpr std::string_view kName = "AdImpressionEventTracker";
  static constexpr std::string_view kEvent = "AdImpression";
  static constexpr std::array<KeyRename, 1> kMap = {{{"pemvo_ad_impression_ad_type", "ad_type"}}};
  static constexpr std::array<std::string_view, 0> kDrop = {};
};

using AchieveLevelEventTracker = SecondEventTracker<AchieveLevelSpec>;
using CompleteRegistrationEventTracker = SecondEventTracker<CompleteRegistrationSpec>;
using CompleteTutorialEventTracker = SecondEventTracker<CompleteTutorialSpec>;
using UnlockAchievementEventTracker = SecondEventTracker<UnlockAchievementSpec>;
using AdClickEventTracker = SecondEventTracker<AdClickSpec>;
using AdImpressionEventTracker = SecondEventTracker<AdImpressionSpec>;

// Facebook's purchase logging: the amount (a 32-bit float, 0 when absent), the currency (empty
// when absent) and the extra parameters (none when absent).
class PurchaseEventTracker : public SecondEventTracker<PurchaseSpec> {
 public:
  void SendEvent(const DictionaryPtr& customParams) override;
};

// "fb_mobile_spent_credits" with the spent value (a double, passed as a 32-bit float; 0 when
// absent) as the value to sum.
class SpendCreditsEventTracker : public SecondEventTracker<SpendCreditsSpec> {
 public:
  void SendEvent(const DictionaryPtr& customParams) override;
};

// Logs the event under its own name with no parameters.
class StandardEventTracker : public IEventTracker {
 public:
  explicit StandardEventTracker(std::string_view trackerName, std::string eventName)
      : trackerName_(trackerName), eventName_(std::move(eventName)) {}
  void SendEvent(const DictionaryPtr& customParams) override;

 private:
  std::string_view trackerName_;
  std::string eventName_;
};

class SignUpEventTracker : public StandardEventTracker {
 public:
  SignUpEventTracker() : StandardEventTracker("SignUpEventTracker", "SIGN_UP") {}
};
class PemvoLaunchEventTracker : public StandardEventTracker {
 public:
  PemvoLaunchEventTracker() : StandardEventTracker("PemvoLaunchEventTracker", "PEMVO_LAUNCH") {}
};
class Day2RetentionEventTracker : public StandardEventTracker {
 public:
  Day2RetentionEventTracker() : StandardEventTracker("Day2RetentionEventTracker", "DAY2_RETENTION") {}
};

}  // namespace attribution::fb_events
