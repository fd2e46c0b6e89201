// Stand-in until the app's configuration and the engine's settings store are in the tree: values
// kept in this process. Tests set them through ContentEnvLocal.h.
#include "content/ContentEnv.h"

#include <map>
#include <mutex>

#include "content/ContentEnvLocal.h"

namespace content::env {
namespace {
struct Local {
  std::mutex mutex;
  std::string dataPath = "./data/";
  std::string osDir = "Android";
  std::string webAddress = "http://127.0.0.1/";
  std::map<std::string, std::string, std::less<>> store;
};
Local& L() {
  static Local l;
  return l;
}
}  // namespace

std::string DataPath() {
  std::lock_guard lock(L().mutex);
  return L().dataPath;
}
std::string OsDir() {
  std::lock_guard lock(L().mutex);
  return L().osDir;
}
std::string WebAddress() {
  std::lock_guard lock(L().mutex);
  return L().webAddress;
}
std::optional<std::string> GetString(std::string_view key) {
  std::lock_guard lock(L().mutex);
  auto it = L().store.find(key);
  if (it == L().store.end()) return std::nullopt;
  return it->second;
}
void SetString(std::string_view key, std::string_view value) {
  std::lock_guard lock(L().mutex);
  L().store[std::string(key)] = std::string(value);
}
void DeleteKey(std::string_view key) {
  std::lock_guard lock(L().mutex);
  auto it = L().store.find(key);
  if (it != L().store.end()) L().store.erase(it);
}
void Save() {}

void SetLocal(std::string dataPath, std::string osDir, std::string webAddress) {
  std::lock_guard lock(L().mutex);
  L().dataPath = std::move(dataPath);
  L().osDir = std::move(osDir);
  L().webAddress = std::move(webAddress);
}
void ClearStore() {
  std::lock_guard lock(L().mutex);
  L().store.clear();
}

}  // namespace content::env
