// Firebase Analytics' event trackers: each turns one core event into one of Firebase's
// predefined events with Firebase's predefined parameter names. Values become typed parameters
// (GenerateParameter): a 64-bit integer an integer parameter, a double a floating-point one, a
// text a text one; any other value (a 32-bit integer or float, a bool, none, a dictionary) has no
// Firebase type and an empty parameter (empty name, empty text) stands for it, with a line naming
// the key. A NaN or an infinity, which Firebase cannot carry, is left out with an error line.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "attribution/EventTracker.h"
#include "sdk/analytics/FirebaseAnalytics.h"

namespace attribution::firebase_events {

using firebase::analytics::FirebaseAnalytics;
using firebase::analytics::Parameter;

class IEventTracker {
 public:
  virtual ~IEventTracker() = default;
  virtual void SendEvent(const DictionaryPtr& customParams) = 0;
};

class AbstractBaseEventTracker : public IEventTracker, public EventTrackerCore {
 public:
  // The kept entries as Firebase parameters (an empty array for none).
  std::vector<Parameter> GenerateParameters(const DictionaryPtr& customParams) const;
  // None when the value is left out (NaN, infinities).
  std::optional<Parameter> GenerateParameter(const std::string& key, const ADValue& value) const;

 protected:
  void SendAnalyticsEvent(const DictionaryPtr& customParams);
};

template <class Spec>
class SecondEventTracker : public AbstractBaseEventTracker {
 public:
  std::string_view TrackerName() const override { return Spec::kName; }
  std::string_view ServiceEventName() const override { return Spec::kEvent; }
  std::span<const KeyRename> MapParamsName() const override { return Spec::kMap; }
  std::span<const std::string_view> DiscardParamsName() const override { return Spec::kDrop; }
  void SendEvent(const DictionaryPtr& customParams) override { SendAnalyticsEvent(customParams); }
};

using FA = FirebaseAnalytics;

struct AchieveLevelSpec {
  static constexpr std::string_view kName = "AchieveLevelEventTracker";
  static constexpr std::string_view kEvent = FA::EventLevelUp;
  static constexpr std::array<KeyRename, 2> kMap = {
      {{"pemvo_level_up_character", FA::ParameterCharacter}, {"pemvo_level_up_level", FA::ParameterLevel}}};
  static constexpr std::array<std::string_view, 0> kDrop = {};
};
struct TutorialBeginSpec {
  static constexpr std::string_view kName = "TutorialBeginEventTracker";
  static constexpr std::string_view kEvent = FA::EventTutorialBegin;
  static constexpr std::array<KeyRename, 0> kMap = {};
  static constexpr std::array<std::string_view, 0> kDrop = {};
};
struct TutorialCompleteSpec {
  static constexpr std::string_view kName = "TutorialCompleteEventTracker";
  static constexpr std::string_view kEvent = FA::EventTutorialComplete;
  static constexpr std::array<KeyRename, 0> kMap = {};
  static constexpr std::array<std::string_view, 4> kDrop = {
      "pemvo_tutorial_complete_content", "pemvo_tutorial_complete_success", "pemvo_tutorial_complete_content_id",
      "pemvo_tutorial_complete_user_id"};
};
struct JoinGroupSpec {
  static constexpr std::string_view kName = "JoinGroupEventTracker";
  static constexpr std::string_view kEvent = FA::EventJoinGroup;
  static constexpr std::array<KeyRename, 1> kMap = {{{"pemvo_join_group_group_id", FA::ParameterGroupId}}};
  static constexpr std::array<std::string_view, 0> kDrop = {};
};
struct UnlockAchievementSpec {
  static constexpr std::string_view kName = "UnlockAchievementEventTracker";
  static constexpr std::string_view kEvent = FA::EventUnlockAchievement;
  static constexpr std::array<KeyRename, 1> kMap = {
      {{"pemvo_unlock_achievement_achievement_id", FA::ParameterAchievementId}}};
  static constexpr std::array<std::string_view, 0> kDrop = {};
};
struct EarnVirtualCurrencySpec {
  static constexpr std::string_view kName = "EarnVirtualCurrencyEventTracker";
  static constexpr std::string_view kEvent = FA::EventEarnVirtualCurrency;
  static constexpr std::array<KeyRename, 3> kMap = {
      {{"pemvo_earn_virtual_currency_currencyname", FA::ParameterVirtualCurrencyName},
       {"pemvo_earn_virtual_currency_value", FA::ParameterValue},
       {"pemvo_earn_virtual_currency_currency", FA::ParameterCurrency}}};
  static constexpr std::array<std::string_view, 0> kDrop = {};
};
struct SpendVirtualCurrencySpec {
  static constexpr std::string_view kName = "SpendVirtualCurrencyEventTracker";
  static constexpr std::string_view kEvent = FA::EventSpendVirtualCurrency;
  static constexpr std::array<KeyRename, 3> kMap = {
      {{"pemvo_spend_virtual_currency_content", FA::ParameterVirtualCurrencyName},
       {"pemvo_spend_virtual_currency_item_name", FA::ParameterItemName},
       {"pemvo_spend_virtual_currency_value", FA::ParameterValue}}};
  static constexpr std::array<std::string_view, 2> kDrop = {"pemvo_spend_virtual_currency_content_id",
                                                            "pemvo_spend_virtual_currency_content_type"};
};

using AchieveLevelEventTracker = SecondEventTracker<AchieveLevelSpec>;
using TutorialBeginEventTracker = SecondEventTracker<TutorialBeginSpec>;
using TutorialCompleteEventTracker = SecondEventTracker<TutorialCompleteSpec>;
using JoinGroupEventTracker = SecondEventTracker<JoinGroupSpec>;
using UnlockAchievementEventTracker = SecondEventTracker<UnlockAchievementSpec>;
using EarnVirtualCurrencyEventTracker = SecondEventTracker<EarnVirtualCurrencySpec>;

// Adds the currency parameter "USD" to the dictionary it receives (the one the core passes on
// to the adapters after Firebase too), then sends as the others do.
class SpendVirtualCurrencyEventTracker : public SecondEventTracker<SpendVirtualCurrencySpec> {
 public:
  void SendEvent(const DictionaryPtr& customParams) override;
};

// "SIGN_UP" with the method parameter "guest" (the core's parameters are not used).
class SignUpEventTracker : public IEventTracker {
 public:
  void SendEvent(const DictionaryPtr& customParams) override;
};

// Logs the event under a fixed name with no parameters.
class StandardEventTracker : public IEventTracker {
 public:
  StandardEventTracker(std::string_view trackerName, std::string eventName)
      : trackerName_(trackerName), eventName_(std::move(eventName)) {}
  void SendEvent(const DictionaryPtr& customParams) override;

 private:
  std::string_view trackerName_;
  std::string eventName_;
};

class PemvoLaunchEventTracker : public StandardEventTracker {
 public:
  PemvoLaunchEventTracker() : StandardEventTracker("PemvoLaunchEventTracker", "PEMVO_LAUNCH") {}
};
class Day2RetentionEventTracker : public StandardEventTracker {
 public:
  Day2RetentionEventTracker() : StandardEventTracker("Day2RetentionEventTracker", "DAY2_RETENTION") {}
};

// Logs the event under the current StandardEventName::PlatformVersionAbove, no parameters.
class PlatformVersionAboveEventTracker : public IEventTracker {
 public:
  void SendEvent(const DictionaryPtr& customParams) override;
};

}  // namespace attribution::firebase_events
