// The name of the operating-system-version event: "PLATFORM_VERSION_AND_ABOVE" until the core
// sends that event, then the platform's own name ("ANDROID_5_AND_ABOVE", "IOS_12_AND_ABOVE").
// The adapters compare event names against its current value. Main thread.
#pragma once

#include <string>

namespace attribution {

struct StandardEventName {
  static inline std::string PlatformVersionAbove = "PLATFORM_VERSION_AND_ABOVE";
};

}  // namespace attribution
