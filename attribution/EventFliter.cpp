#include "attribution/EventFliter.h"

#include "attribution/StandardEventName.h"
#include "attribution/UniformLogger.h"

namespace attribution {

bool EventFliter::IsDiscard(std::string_view eventName) const {
  bool discard = discardPlatformVersion_ && eventName == StandardEventName::PlatformVersionAbove;
  for (const auto& n : discardEventName) {
    if (discard) break;
    discard = n == eventName;
  }
  UniformLogger::Info("EventFliter", vendorName_, " IsDiscard ", eventName, " in ", discard ? "True" : "False");
  return discard;
}

}  // namespace attribution
