// Typed access to the engine's key-value settings store (eng::PlayerPrefs) for the attribution
// SDK. Every write is saved at once: when the call returns, the value survives a crash (the
// store commits its open transaction durably). Instances hold nothing; all see the same store.
//
// Kinds: ReadInt and ReadBoolean read integer values (a text under the key reads as 0, false);
// ReadLong reads a decimal text, and also an integer value as its number (the day-two key holds
// a time text first and the integer flag 1 after the event, see PemvoADSDK.cpp); a text that is
// not a decimal 64-bit number is logged with its key and reads as 0. ReadString reads texts
// only. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace attribution {

class LocalStorage {
 public:
  int32_t ReadInt(std::string_view key) const;
  void WriteInt(std::string_view key, int32_t value);
  int64_t ReadLong(std::string_view key) const;
  void WriteLong(std::string_view key, int64_t value);
  bool ReadBoolean(std::string_view key) const;
  void WriteBoolean(std::string_view key, bool value);
  // Removes the key; not saved by itself (the next write's save, or the store's close, makes it
  // durable).
  void Delete(std::string_view key);
  std::string ReadString(std::string_view key) const;
  void WriteString(std::string_view key, std::string_view value);
  bool HasKey(std::string_view key) const;
  // Commits what is pending (a Delete) now.
  void Save();
};

}  // namespace attribution
