#include "attribution/LocalStorage.h"

#include <charconv>

#include "attribution/UniformLogger.h"
#include "engine/settings_store.h"

namespace attribution {
namespace {
void Saved(std::string_view key) {
  if (!eng::PlayerPrefs::Save()) UniformLogger::Error("LocalStorage", "saving '" + std::string(key) + "' failed");
}
}  // namespace

int32_t LocalStorage::ReadInt(std::string_view key) const { return eng::PlayerPrefs::GetInt(key, 0); }

void LocalStorage::WriteInt(std::string_view key, int32_t value) {
  eng::PlayerPrefs::SetInt(key, value);
  Saved(key);
}

int64_t LocalStorage::ReadLong(std::string_view key) const {
  const auto text = eng::PlayerPrefs::FindString(key);
  if (!text) return eng::PlayerPrefs::GetInt(key, 0);  // absent: 0; an integer value: its number
  int64_t value = 0;
  const char* first = text->data();
  const char* last = first + text->size();
  const auto r = std::from_chars(first, last, value);
  if (r.ec != std::errc() || r.ptr != last) {
    UniformLogger::Error("LocalStorage", "the value of '" + std::string(key) + "' is not a decimal number (\"" +
                                             text->substr(0, 64) + "\"); it reads as 0");
    return 0;
  }
  return value;
}

void LocalStorage::WriteLong(std::string_view key, int64_t value) {
  eng::PlayerPrefs::SetString(key, std::to_string(value));
  Saved(key);
}

bool LocalStorage::ReadBoolean(std::string_view key) const { return eng::PlayerPrefs::GetInt(key, 0) != 0; }

void LocalStorage::WriteBoolean(std::string_view key, bool value) {
  eng::PlayerPrefs::SetInt(key, value ? 1 : 0);
  Saved(key);
}

void LocalStorage::Delete(std::string_view key) { eng::PlayerPrefs::DeleteKey(key); }

std::string LocalStorage::ReadString(std::string_view key) const { return eng::PlayerPrefs::GetString(key, ""); }

void LocalStorage::WriteString(std::string_view key, std::string_view value) {
  eng::PlayerPrefs::SetString(key, value);
  Saved(key);
}

bool LocalStorage::HasKey(std::string_view key) const { return eng::PlayerPrefs::HasKey(key); }

void LocalStorage::Save() { Saved("pending writes"); }

}  // namespace attribution
