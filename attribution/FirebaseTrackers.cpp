#include "attribution/FirebaseTrackers.h"

#include <cmath>

#include "attribution/StandardEventName.h"
#include "attribution/UniformLogger.h"

namespace attribution::firebase_events {

std::optional<Parameter> AbstractBaseEventTracker::GenerateParameter(const std::string& key, const ADValue& value) const {
  switch (value.type()) {
    case ADValue::Type::Int64: return Parameter(key, *value.Get<int64_t>());
    case ADValue::Type::Double:
      if (!std::isfinite(*value.Get<double>())) {
        UniformLogger::Error(TrackerName(), "parameter '" + key + "' is " + value.ToText() +
                                                ", which Firebase cannot carry; left out");
        return std::nullopt;
      }
      return Parameter(key, *value.Get<double>());
    case ADValue::Type::Text: return Parameter(key, *value.Text());
    default:
      UniformLogger::Info(TrackerName(), "parameter '" + key + "' is " + value.TypeName() +
                                             ", which has no Firebase type; an empty parameter stands for it");
      return Parameter("", "");
  }
}

std::vector<Parameter> AbstractBaseEventTracker::GenerateParameters(const DictionaryPtr& customParams) const {
  std::vector<Parameter> out;
  if (customParams) out.reserve(customParams->size());
  ForEachKept(customParams, [&](const std::string& key, const ADValue& value) {
    if (auto p = GenerateParameter(key, value)) out.push_back(std::move(*p));
  });
  return out;
}

void AbstractBaseEventTracker::SendAnalyticsEvent(const DictionaryPtr& customParams) {
  LogSending();
  PrintCustomParams(ServiceEventName(), customParams);
  FirebaseAnalytics::LogEvent(std::string(ServiceEventName()), GenerateParameters(customParams));
}

void SpendVirtualCurrencyEventTracker::SendEvent(const DictionaryPtr& customParams) {
  if (customParams) {
    customParams->Set(FA::ParameterCurrency, "USD");
    UniformLogger::Info(TrackerName(), std::string("FirebaseAnalytics add :") + FA::ParameterCurrency + ":USD");
  }
  SendAnalyticsEvent(customParams);
}

void SignUpEventTracker::SendEvent(const DictionaryPtr&) {
  UniformLogger::Info("SignUpEventTracker", "send SIGN_UP");
  FirebaseAnalytics::LogEvent("SIGN_UP", {Parameter(FA::ParameterMethod, "guest")});
}

void StandardEventTracker::SendEvent(const DictionaryPtr&) {
  UniformLogger::Info(trackerName_, "send ", eventName_);
  FirebaseAnalytics::LogEvent(eventName_);
}

void PlatformVersionAboveEventTracker::SendEvent(const DictionaryPtr&) {
  UniformLogger::Info("PlatformVersionAboveEventTracker", "send ", StandardEventName::PlatformVersionAbove);
  FirebaseAnalytics::LogEvent(StandardEventName::PlatformVersionAbove);
}

}  // namespace attribution::firebase_events
