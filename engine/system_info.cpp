#include "engine/system_info.h"

#include <unistd.h>

#include <fstream>
#include <functional>
#include <iomanip>
#include <mutex>
#include <sstream>

#include "engine/application.h"

namespace eng {
namespace {
std::mutex gMutex;
std::string gDeviceId;  // empty: not derived yet
std::string gClipboard;

std::string MachineSeed() {
  std::ifstream in("/etc/machine-id");
  std::string id;
  if (in && std::getline(in, id) && !id.empty()) return id;
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0) return host;
  return "desktop";
}

// 40 hex digits from five differently seeded 32-bit hashes (identification, not security).
std::string Hex40(const std::string& seed) {
  std::ostringstream out;
  for (int i = 0; i < 5; ++i) {
    const size_t h = std::hash<std::string>{}(std::to_string(i) + ":" + seed);
    out << std::hex << std::setw(8) << std::setfill('0') << static_cast<uint32_t>(h ^ (h >> 32));
  }
  return out.str();
}
}  // namespace

std::string SystemInfo::deviceUniqueIdentifier() {
  std::lock_guard lock(gMutex);
  if (gDeviceId.empty()) gDeviceId = Hex40(MachineSeed() + "|" + Application::persistentDataPath());
  return gDeviceId;
}

void SystemInfo::SetDeviceUniqueIdentifier(std::string id) {
  std::lock_guard lock(gMutex);
  gDeviceId = std::move(id);
}

void SystemInfo::ResetForTests() {
  std::lock_guard lock(gMutex);
  gDeviceId.clear();
  gClipboard.clear();
}

void Clipboard::SetText(std::string text) {
  std::lock_guard lock(gMutex);
  gClipboard = std::move(text);
}

std::string Clipboard::GetText() {
  std::lock_guard lock(gMutex);
  return gClipboard;
}

}  // namespace eng
