// Paths and addresses from AppConfig and GameConfig; the settings store is the engine's PlayerPrefs.
#include "content/ContentEnv.h"

#include "core/AppConfig.h"
#include "core/GameConfig.h"
#include "content/ContentEnvLocal.h"
#include "engine/settings_store.h"

namespace content::env {

std::string DataPath() { return app::AppConfig::DataPath(); }
std::string OsDir() { return app::AppConfig::OsDir(); }
std::string WebAddress() { return app::GameConfig::webAddress; }

std::optional<std::string> GetString(std::string_view key) {
  auto store = eng::PlayerPrefs::Store();
  if (!store->HasKey(key)) return std::nullopt;
  return store->GetString(key);
}
std::string GetText(std::string_view key) { return eng::PlayerPrefs::Store()->GetString(key); }
void SetString(std::string_view key, std::string_view value) { eng::PlayerPrefs::SetString(key, value); }
void DeleteKey(std::string_view key) { eng::PlayerPrefs::DeleteKey(key); }
void Save() { eng::PlayerPrefs::Save(); }

void ClearStore() { eng::PlayerPrefs::DeleteAll(); }

}  // namespace content::env
