// An analytics service's filter: the core events its adapter drops. The Facebook filter also
// drops the operating-system-version event under its current name (StandardEventName).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace attribution {

class EventFliter {
 public:
  EventFliter(std::string_view vendorName, std::span<const std::string_view> discardEventName, bool discardPlatformVersion)
      : discardEventName(discardEventName), vendorName_(vendorName), discardPlatformVersion_(discardPlatformVersion) {}

  // Logs "<adapter> IsDiscard <name> in <result>" under the tag "EventFliter".
  bool IsDiscard(std::string_view eventName) const;

  const std::span<const std::string_view> discardEventName;

 private:
  std::string_view vendorName_;
  bool discardPlatformVersion_;
};

}  // namespace attribution
