#include "attribution/ADInfoHelper.h"

#include <sys/utsname.h>

#include <fstream>

#include "attribution/UniformLogger.h"
#include "core/Utf16.h"
#include "engine/application.h"

namespace attribution {
namespace {

constexpr const char* kTag = "ADInfoHelper";

std::string& OsOverride() {
  static std::string s;
  return s;
}

// Text: no zero byte, valid UTF-8.
bool IsText(const std::string& s) {
  if (s.find('\0') != std::string::npos) return false;
  std::u16string ignored;
  return app::Utf8ToUtf16Strict(s, ignored);
}

}  // namespace

std::string ADInfoHelper::GetDeviceToken() {
  const std::string path = eng::Application::persistentDataPath() + kTokenFile;
  UniformLogger::Info(kTag, path);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    UniformLogger::Info(kTag, "ad info:");
    return {};
  }
  std::string content(kMaxTokenBytes + 1, '\0');
  in.read(content.data(), static_cast<std::streamsize>(content.size()));
  content.resize(static_cast<size_t>(in.gcount()));
  if (content.size() > kMaxTokenBytes) {
    UniformLogger::Error(kTag, "the device-token file is larger than " + std::to_string(kMaxTokenBytes) +
                                   " bytes; it is not a token and is not used");
    return {};
  }
  if (!IsText(content)) {
    UniformLogger::Error(kTag, "the device-token file is not text (" + std::to_string(content.size()) +
                                   " bytes with a zero byte or invalid UTF-8); it is not used");
    return {};
  }
  UniformLogger::Info(kTag, "ad info:" + content);
  return content;
}

std::string ADInfoHelper::OperatingSystem() {
  if (!OsOverride().empty()) return OsOverride();
  switch (eng::Application::platform()) {
    case eng::RuntimePlatform::Android: return "Android OS 13 / API-33 (desktop)";
    case eng::RuntimePlatform::IPhonePlayer: return "iOS 17.2";
    default: break;
  }
  struct utsname u {};
  if (uname(&u) != 0) return "Linux";
  return std::string(u.sysname) + " " + u.release;
}

void ADInfoHelper::SetOperatingSystem(std::string description) { OsOverride() = std::move(description); }

}  // namespace attribution
