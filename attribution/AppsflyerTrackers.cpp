#include "attribution/AppsflyerTrackers.h"

namespace attribution::af_events {

appsflyer::EventValues AbstractBaseEventTracker::GenerateParameters(const DictionaryPtr& customParams) const {
  appsflyer::EventValues out;
  ForEachKept(customParams, [&out](std::string key, const ADValue& value) { out.emplace_back(std::move(key), value.ToText()); });
  return out;
}

void CompleteTutorialEventTracker::SendEvent(const DictionaryPtr& customParams) {
  LogSending();
  PrintCustomParams(ServiceEventName(), customParams);
  appsflyer::AppsFlyer::sendEvent(std::string(ServiceEventName()), GenerateParameters(customParams));
}

}  // namespace attribution::af_events
