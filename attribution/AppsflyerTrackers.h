// AppsFlyer's one event tracker: "pemvo_tutorial_complete" becomes "af_tutorial_completion"
// with the user id under "userid". AppsFlyer takes texts only: every value goes as its text form
// (ADValue::ToText).
#pragma once

#include <array>
#include <string_view>

#include "attribution/EventTracker.h"
#include "sdk/analytics/AppsFlyer.h"

namespace attribution::af_events {

class IEventTracker {
 public:
  virtual ~IEventTracker() = default;
  virtual void SendEvent(const DictionaryPtr& customParams) = 0;
};

class AbstractBaseEventTracker : public IEventTracker, public EventTrackerCore {
 public:
  appsflyer::EventValues GenerateParameters(const DictionaryPtr& customParams) const;
};

class CompleteTutorialEventTracker : public AbstractBaseEventTracker {
 public:
  static constexpr std::array<KeyRename, 1> kMap = {{{"pemvo_tutorial_complete_user_id", "userid"}}};
  static constexpr std::array<std::string_view, 3> kDrop = {
      "pemvo_tutorial_complete_content", "pemvo_tutorial_complete_success", "pemvo_tutorial_complete_content_id"};

  std::string_view TrackerName() const override { return "CompleteTutorialEventTracker"; }
  std::string_view ServiceEventName() const override { return "af_tutorial_completion"; }
  std::span<const KeyRename> MapParamsName() const override { return kMap; }
  std::span<const std::string_view> DiscardParamsName() const override { return kDrop; }
  void SendEvent(const DictionaryPtr& customParams) override;
};

}  // namespace attribution::af_events
