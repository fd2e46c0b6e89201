// Facts about the device and its clipboard, as the platform reports them. On the desktop the
// clipboard is the process's own (a window layer may mirror it to the system's); the device
// identifier is derived once per machine and data folder, and tests may set both.
// Thread-safe.
#pragma once

#include <string>

namespace eng {

class SystemInfo {
 public:
  // A stable identifier of this device: a hash of the machine id (or host name) and the app's
  // writable folder, 40 hexadecimal digits; or the value set with SetDeviceUniqueIdentifier.
  static std::string deviceUniqueIdentifier();
  static void SetDeviceUniqueIdentifier(std::string id);
  static void ResetForTests();
};

class Clipboard {
 public:
  static void SetText(std::string text);
  static std::string GetText();
};

}  // namespace eng
