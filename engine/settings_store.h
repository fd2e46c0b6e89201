// The key-value settings store: integers, floats and texts under text keys, in one SQLite file.
//
// Writes go into an open transaction; Save() commits it and returns once the data is on disk. Until
// then the writes are visible to this process only, and a crash drops them (never half of one
// Save). Closing the store (or destroying it) saves.
//
// Durability: the database runs in WAL mode with synchronous=FULL.
//  - WAL: a commit appends to the write-ahead log and a crash at any point leaves either the old or
//    the new state (the log's checksummed frames are replayed only up to the last whole commit); the
//    main file is only changed by checkpoints, which are themselves crash-safe. A commit costs one
//    fsync, where the rollback journal costs several (journal, database, journal again).
//  - synchronous=FULL: the log is fsynced at every commit, so a save that returned survives a
//    kill -9 and also a power cut. NORMAL would survive kill -9 too but could lose the last saves on
//    power loss, which breaks the promise of an immediate save.
//
// A file that is not a database (or is damaged) is never overwritten: it is renamed aside to
// "<path>.bad" (or "<path>.bad.1"...; with its -wal/-shm files), the error is logged, and a fresh
// store starts. A store that cannot be opened at all (no permission...) is logged and runs in memory.
//
// Typed access: GetInt of a key holding a float or a text gives the default (and so on), as a key
// holds one type at a time; a Set of another type replaces the value.
//
// Thread-safety: the main thread is the normal caller, but every call may come from any thread:
// one mutex per store serialises them (it is the only lock here; nothing else is called under it).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

// Texts read in one pass by SettingsStore::GetStrings: entry i answers the i-th key asked for.
class StringBatch {
 public:
  size_t size() const { return spans_.size(); }
  // The text, or none when the key is missing or holds an integer or a float (where GetString
  // gives its default). The view lives as long as the batch.
  std::optional<std::string_view> operator[](size_t i) const {
    const Span& s = spans_[i];
    if (s.offset == kNone) return std::nullopt;
    return std::string_view(bytes_).substr(s.offset, s.length);
  }

 private:
  friend class SettingsStore;
  static constexpr size_t kNone = static_cast<size_t>(-1);
  struct Span {
    size_t offset = kNone;
    size_t length = 0;
  };
  std::string bytes_;  // every text found, one after the other
  std::vector<Span> spans_;
};

class SettingsStore {
 public:
  // Opens (or creates) the store file; its folder is created when missing. ":memory:" opens an
  // in-memory store.
  explicit SettingsStore(std::string path);
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  const std::string& path() const { return path_; }
  // False when the store could not be opened on disk and runs in memory.
  bool persistent() const;
  // Where an unreadable file was moved at open (empty when none was).
  std::string movedAsidePath() const;

  void SetInt(std::string_view key, int32_t value);
  int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const;
  void SetFloat(std::string_view key, float value);  // NaN is not stored (logged)
  float GetFloat(std::string_view key, float defaultValue = 0) const;
  void SetString(std::string_view key, std::string_view value);
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
  // The text under `key`, or none when the key is missing or holds an integer or a float.
  std::optional<std::string> FindString(std::string_view key) const;
  // The texts under many keys at once (FindString for each, answered in the order asked; a key
  // may be asked twice). Many keys are read in one pass over the store, not one query each.
  StringBatch GetStrings(std::span<const std::string_view> keys) const;

  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();
  std::vector<std::string> Keys() const;

  // Commits every write so far; returns true once they are durable (nothing pending is fine).
  bool Save();

 private:
  enum class Stmt { Begin, Commit, Upsert, Select, Delete, DeleteAll, Keys, Range, Count };
  bool OpenAt(const std::string& file, std::string& error, int& code);
  void Close();
  void MoveAside();
  sqlite3_stmt* Prepared(Stmt s) const;
  bool Exec(Stmt s) const;
  bool BeginWrite();
  void Failed(const std::string& what) const;
  template <class Bind>
  void Write(std::string_view key, const char* what, Bind bind);

  std::string path_;
  mutable std::mutex mutex_;
  sqlite3* db_ = nullptr;
  mutable sqlite3_stmt* stmts_[static_cast<int>(Stmt::Count)] = {};
  bool persistent_ = false;
  std::string movedAside_;
};

// The engine's settings store as static calls, over one SettingsStore. The store opens on first use
// at StorePath(): Application::persistentDataPath() + "/PlayerPrefs.sqlite" unless set. A normal
// process exit saves pending writes; call Save() for anything that must survive a crash.
class PlayerPrefs {
 public:
  // Saves and closes the open store; the next call opens the store at `path`.
  static void SetStorePath(std::string path);
  static std::string StorePath();
  // Saves and closes the store (the next call opens it again).
  static void Close();
  static std::shared_ptr<SettingsStore> Store();

  static void SetInt(std::string_view key, int32_t value) { Store()->SetInt(key, value); }
  static int32_t GetInt(std::string_view key, int32_t defaultValue = 0) { return Store()->GetInt(key, defaultValue); }
  static void SetFloat(std::string_view key, float value) { Store()->SetFloat(key, value); }
  static float GetFloat(std::string_view key, float defaultValue = 0) { return Store()->GetFloat(key, defaultValue); }
  static void SetString(std::string_view key, std::string_view value) { Store()->SetString(key, value); }
  static std::string GetString(std::string_view key, std::string_view defaultValue = {}) {
    return Store()->GetString(key, defaultValue);
  }
  static std::optional<std::string> FindString(std::string_view key) { return Store()->FindString(key); }
  static StringBatch GetStrings(std::span<const std::string_view> keys) { return Store()->GetStrings(keys); }
  static bool HasKey(std::string_view key) { return Store()->HasKey(key); }
  static void DeleteKey(std::string_view key) { Store()->DeleteKey(key); }
  static void DeleteAll() { Store()->DeleteAll(); }
  static bool Save() { return Store()->Save(); }
};

}  // namespace eng
