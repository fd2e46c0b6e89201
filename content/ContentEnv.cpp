// Paths and addresses from AppConfig and GameConfig. The settings store is an in-process
// stand-in until the engine's store is in the tree (tests empty it through ContentEnvLocal.h).
#include "content/ContentEnv.h"

#include <map>
#include <mutex>

#include "app/AppConfig.h"
#include "app/GameConfig.h"
#include "content/ContentEnvLocal.h"

namespace content::env {
namespace {
struct Local {
  std::mutex mutex;
  std::map<std::string, std::string, std::less<>> store;
};
Local& L() {
  static Local l;
  return l;
}
}  // namespace

std::string DataPath() { return app::AppConfig::DataPath(); }
std::string OsDir() { return app::AppConfig::OsDir(); }
std::string WebAddress() { return app::GameConfig::webAddress; }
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

void ClearStore() {
  std::lock_guard lock(L().mutex);
  L().store.clear();
}

}  // namespace content::env
