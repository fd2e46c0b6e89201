// Points the app's writable folder at a temporary folder (Android layout) for one test.
#pragma once

#include <string>

#include "core/AppConfig.h"
#include "core/GameConfig.h"
#include "content/ContentEnvLocal.h"
#include "engine/application.h"
#include "engine/settings_store.h"

namespace testing_content {

// DataPath() becomes <root>/amorvale/; the settings store is <root>/PlayerPrefs.sqlite, kept as it
// is.
inline void UseDataRootKeepingStore(const std::string& root, const std::string& webAddress = "http://127.0.0.1:1/") {
  eng::Application::ResetForTests();
  app::AppConfig::ResetForTests();
  eng::Application::SetPlatform(eng::RuntimePlatform::Android);
  eng::Application::SetPersistentDataPath(root);
  app::GameConfig::webAddress = webAddress;
  eng::PlayerPrefs::SetStorePath(root + "/PlayerPrefs.sqlite");
}

// The same with the store emptied.
inline void UseDataRoot(const std::string& root, const std::string& webAddress = "http://127.0.0.1:1/") {
  UseDataRootKeepingStore(root, webAddress);
  content::env::ClearStore();
}

}  // namespace testing_content
