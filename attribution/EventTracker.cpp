#include "attribution/EventTracker.h"

#include "attribution/UniformLogger.h"

namespace attribution {

std::string EventTrackerCore::MapPlatformKey(std::string_view key) const {
  for (const auto& r : MapParamsName()) {
    if (r.coreKey == key) {
      UniformLogger::Info(TrackerName(), "MapPlatformKey " + std::string(key) + " -> " + std::string(r.serviceKey));
      return std::string(r.serviceKey);
    }
  }
  UniformLogger::Info(TrackerName(), "MapPlatformKey " + std::string(key) + " (kept)");
  return std::string(key);
}

void EventTrackerCore::PrintCustomParams(std::string_view eventName, const DictionaryPtr& customParams) const {
  for (const auto& r : MapParamsName()) {
    const std::string line = std::string(eventName) + " " + std::string(r.coreKey) + " -> " + std::string(r.serviceKey);
    if (customParams && customParams->Contains(r.coreKey)) UniformLogger::Info(TrackerName(), line + " present");
    else UniformLogger::Error(TrackerName(), line + " missing");
  }
}

bool EventTrackerCore::IsDropped(std::string_view key) const {
  for (const auto& d : DiscardParamsName()) {
    if (d == key) {
      UniformLogger::Error(TrackerName(), "GenerateParameters drops " + std::string(key));
      return true;
    }
  }
  return false;
}

void EventTrackerCore::LogSending() const {
  UniformLogger::Info(TrackerName(), "send " + std::string(ServiceEventName()));
}

}  // namespace attribution
