// Facts about the device that the attribution core reads.
//
// The device token for uninstall tracking is the file "/ad/pemvo_ad_info.profile" under the
// app's persistent data folder, written by the platform side that receives the push-messaging
// token; its content is one opaque text. A file larger than kMaxTokenBytes, or one that is not
// text (a zero byte, invalid UTF-8), is refused with an error line: the token is then empty.
//
// The operating-system description is what the device reports (on Android e.g. "Android OS 11 /
// API-30 (RP1A.200720.011/...)"); the desktop gives one that matches the platform the app runs as,
// and tests may set it. Main thread.
#pragma once

#include <cstddef>
#include <string>

namespace attribution {

class ADInfoHelper {
 public:
  static constexpr const char* kTokenFile = "/ad/pemvo_ad_info.profile";
  static constexpr size_t kMaxTokenBytes = 4096;

  static std::string GetDeviceToken();

  static std::string OperatingSystem();
  // Empty: the device's own again.
  static void SetOperatingSystem(std::string description);
};

}  // namespace attribution
