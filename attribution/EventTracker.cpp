#include "attribution/EventTracker.h"

#include "attribution/UniformLogger.h"

namespace attribution {

std::string EventTrackerCore::MapPlatformKey(std::string_view key) const {
  for (const auto& r : MapParamsName()) {
    if (r.coreKey == key) {
      UniformLogger::Info(TrackerName(), "MapPlatformKey ", key, " -> ", r.serviceKey);
      return std::string(r.serviceKey);
    }
  }
  UniformLogger::Info(TrackerName(), "MapPlatformKey ", key, " (kept)");
  return std::string(key);
}

void EventTrackerCore::PrintCustomParams(std::string_view eventName, const DictionaryPtr& customParams) const {
  for (const auto& r : MapParamsName()) {
    if (customParams && customParams->Contains(r.coreKey))
      UniformLogger::Info(TrackerName(), eventName, " ", r.coreKey, " -> ", r.serviceKey, " present");
    else
      UniformLogger::Error(TrackerName(), eventName, " ", r.coreKey, " -> ", r.serviceKey, " missing");
  }
}

bool EventTrackerCore::IsDropped(std::string_view key) const {
  for (const auto& d : DiscardParamsName()) {
    if (d == key) {
      UniformLogger::Error(TrackerName(), "GenerateParameters drops ", key);
      return true;
    }
  }
  return false;
}

void EventTrackerCore::LogSending() const {
  UniformLogger::Info(TrackerName(), "send ", ServiceEventName());
}

}  // namespace attribution
