// What the content classes need from the app around them: the writable folder and platform folder
// (AppConfig), the hot-update address (GameConfig) and the engine's key-value settings store
// (PlayerPrefs). Kept in one place so the manifest and download code read as one voice.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace content::env {

// AppConfig.DataPath: the writable folder, ending in "/".
std::string DataPath();
// AppConfig.OsDir: the platform folder name ("Android").
std::string OsDir();
// GameConfig.webAddress: the hot-update base address, ending in "/".
std::string WebAddress();

// The settings store: texts by key. A missing key reads as none.
std::optional<std::string> GetString(std::string_view key);
// The same with a missing key read as the empty text (one look-up instead of two).
std::string GetText(std::string_view key);
void SetString(std::string_view key, std::string_view value);
void DeleteKey(std::string_view key);
// Makes the writes so far durable.
void Save();

}  // namespace content::env
