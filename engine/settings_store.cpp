#include "engine/settings_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <system_error>

#include "engine/application.h"
#include "engine/log.h"

namespace eng {
namespace {

const char* const kSql[] = {
    "BEGIN IMMEDIATE",
    "COMMIT",
    "INSERT OR REPLACE INTO prefs(key, value) VALUES(?1, ?2)",
    "SELECT value FROM prefs WHERE key = ?1",
    "DELETE FROM prefs WHERE key = ?1",
    "DELETE FROM prefs",
    "SELECT key FROM prefs ORDER BY key",
    // A walk along the whole table, not a seek: the table's rows are its index entries, and a seek
    // compares the key asked for with whole rows, reading any large value it passes in full. The
    // bounds ("+": not used to seek) only keep the walk from reading values outside them.
    "SELECT key, value FROM prefs WHERE +key >= ?1 AND +key <= ?2",
};

// The value column has no declared type, so each value keeps the type it was written with.
const char* const kSetup =
    "PRAGMA journal_mode=WAL;"
    "PRAGMA synchronous=FULL;"
    "PRAGMA journal_size_limit=1048576;"
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID;";

bool Unreadable(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

int BindKey(sqlite3_stmt* s, std::string_view key) {
  return sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

// Resets the statement when the scope ends, so that no read keeps a lock open.
struct Reset {
  sqlite3_stmt* s;
  ~Reset() {
    if (s) {
      sqlite3_reset(s);
      sqlite3_clear_bindings(s);
    }
  }
};

}  // namespace

SettingsStore::SettingsStore(std::string path) : path_(std::move(path)) {
  std::string error;
  int code = SQLITE_OK;
  const bool memory = path_ == ":memory:";
  if (!memory) {
    std::error_code ec;
    const auto parent = std::filesystem::path(path_).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  }
  if (OpenAt(path_, error, code)) {
    persistent_ = !memory;
    return;
  }
  if (!memory && Unreadable(code)) {
    MoveAside();
    Log::Error("Settings store '" + path_ + "' is not a usable database (" + error + "); it was moved to '" +
               movedAside_ + "' and a fresh store is started");
    if (!movedAside_.empty() && OpenAt(path_, error, code)) {
      persistent_ = true;
      return;
    }
  }
  Log::Error("Settings store '" + path_ + "' cannot be opened (" + error + "); settings are kept in memory only");
  if (!OpenAt(":memory:", error, code)) Log::Error("Settings store: even an in-memory store failed: " + error);
}

SettingsStore::~SettingsStore() {
  std::lock_guard lock(mutex_);
  Close();
}

bool SettingsStore::OpenAt(const std::string& file, std::string& error, int& code) {
  Close();
  code = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (code == SQLITE_OK) {
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 2000);
    char* msg = nullptr;
    code = sqlite3_exec(db_, kSetup, nullptr, nullptr, &msg);
    if (msg) sqlite3_free(msg);
  }
  if (code == SQLITE_OK) {
    // A damaged file can pass the set-up; the quick check reads every page once.
    sqlite3_stmt* check = nullptr;
    code = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr);
    if (code == SQLITE_OK) {
      const int rc = sqlite3_step(check);
      if (rc == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(check, 0);
        if (!t || std::string_view(reinterpret_cast<const char*>(t)) != "ok") code = SQLITE_CORRUPT;
      } else if (rc != SQLITE_DONE) {
        code = rc;
      }
    }
    sqlite3_finalize(check);
  }
  for (int i = 0; code == SQLITE_OK && i < static_cast<int>(Stmt::Count); ++i)
    code = sqlite3_prepare_v3(db_, kSql[i], -1, SQLITE_PREPARE_PERSISTENT, &stmts_[i], nullptr);
  if (code == SQLITE_OK) return true;
  error = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
  Close();
  return false;
}

void SettingsStore::Close() {
  if (!db_) return;
  if (!sqlite3_get_autocommit(db_)) {
    if (sqlite3_step(Prepared(Stmt::Commit)) != SQLITE_DONE) Failed("saving at close");
    sqlite3_reset(Prepared(Stmt::Commit));
  }
  for (auto*& s : stmts_) {
    sqlite3_finalize(s);
    s = nullptr;
  }
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

void SettingsStore::MoveAside() {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::string target = path_ + ".bad";
  for (int n = 1; fs::exists(target, ec) || fs::exists(target + "-wal", ec); ++n) target = path_ + ".bad." + std::to_string(n);
  fs::rename(path_, target, ec);
  if (ec) {
    Log::Error("Settings store: cannot move '" + path_ + "' aside: " + ec.message());
    return;
  }
  // The side files belong to the old file: a stale log must never be replayed into the fresh store.
  for (const char* side : {"-wal", "-shm", "-journal"}) {
    if (fs::exists(path_ + side, ec)) {
      fs::rename(path_ + side, target + side, ec);
      if (ec) fs::remove(path_ + side, ec);
    }
  }
  movedAside_ = target;
}

bool SettingsStore::persistent() const { return persistent_; }
std::string SettingsStore::movedAsidePath() const { return movedAside_; }

sqlite3_stmt* SettingsStore::Prepared(Stmt s) const { return stmts_[static_cast<int>(s)]; }

void SettingsStore::Failed(const std::string& what) const {
  Log::Error("Settings store '" + path_ + "': " + what + " failed: " + (db_ ? sqlite3_errmsg(db_) : "not open"));
}

bool SettingsStore::Exec(Stmt s) const {
  sqlite3_stmt* st = Prepared(s);
  const int rc = sqlite3_step(st);
  sqlite3_reset(st);
  return rc == SQLITE_DONE;
}

bool SettingsStore::BeginWrite() {
  if (!db_) return false;
  if (!sqlite3_get_autocommit(db_)) return true;  // the open transaction takes the write
  if (Exec(Stmt::Begin)) return true;
  Failed("starting a write");
  return false;
}

template <class Bind>
void SettingsStore::Write(std::string_view key, const char* what, Bind bind) {
  std::lock_guard lock(mutex_);
  if (!BeginWrite()) return;
  sqlite3_stmt* s = Prepared(Stmt::Upsert);
  Reset reset{s};
  if (BindKey(s, key) != SQLITE_OK || bind(s) != SQLITE_OK || sqlite3_step(s) != SQLITE_DONE)
    Failed(std::string(what) + " '" + std::string(key) + "'");
}

void SettingsStore::SetInt(std::string_view key, int32_t value) {
  Write(key, "SetInt", [value](sqlite3_stmt* s) { return sqlite3_bind_int64(s, 2, value); });
}

void SettingsStore::SetFloat(std::string_view key, float value) {
  if (std::isnan(value)) {
    Log::Error("Settings store: SetFloat('" + std::string(key) + "') with NaN is not stored");
    return;
  }
  Write(key, "SetFloat", [value](sqlite3_stmt* s) { return sqlite3_bind_double(s, 2, static_cast<double>(value)); });
}

void SettingsStore::SetString(std::string_view key, std::string_view value) {
  Write(key, "SetString", [value](sqlite3_stmt* s) {
    return sqlite3_bind_text(s, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  });
}

int32_t SettingsStore::GetInt(std::string_view key, int32_t defaultValue) const {
  std::lock_guard lock(mutex_);
  if (!db_) return defaultValue;
  sqlite3_stmt* s = Prepared(Stmt::Select);
  Reset reset{s};
  if (BindKey(s, key) != SQLITE_OK || sqlite3_step(s) != SQLITE_ROW || sqlite3_column_type(s, 0) != SQLITE_INTEGER)
    return defaultValue;
  const int64_t v = sqlite3_column_int64(s, 0);
  if (v < INT32_MIN || v > INT32_MAX) return defaultValue;
  return static_cast<int32_t>(v);
}

float SettingsStore::GetFloat(std::string_view key, float defaultValue) const {
  std::lock_guard lock(mutex_);
  if (!db_) return defaultValue;
  sqlite3_stmt* s = Prepared(Stmt::Select);
  Reset reset{s};
  if (BindKey(s, key) != SQLITE_OK || sqlite3_step(s) != SQLITE_ROW || sqlite3_column_type(s, 0) != SQLITE_FLOAT)
    return defaultValue;
  return static_cast<float>(sqlite3_column_double(s, 0));
}

std::string SettingsStore::GetString(std::string_view key, std::string_view defaultValue) const {
  std::lock_guard lock(mutex_);
  if (!db_) return std::string(defaultValue);
  sqlite3_stmt* s = Prepared(Stmt::Select);
  Reset reset{s};
  if (BindKey(s, key) != SQLITE_OK || sqlite3_step(s) != SQLITE_ROW || sqlite3_column_type(s, 0) != SQLITE_TEXT)
    return std::string(defaultValue);
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
  return std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(s, 0)));
}

std::optional<std::string> SettingsStore::FindString(std::string_view key) const {
  std::lock_guard lock(mutex_);
  if (!db_) return std::nullopt;
  sqlite3_stmt* s = Prepared(Stmt::Select);
  Reset reset{s};
  if (BindKey(s, key) != SQLITE_OK || sqlite3_step(s) != SQLITE_ROW || sqlite3_column_type(s, 0) != SQLITE_TEXT)
    return std::nullopt;
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
  return std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(s, 0)));
}

StringBatch SettingsStore::GetStrings(std::span<const std::string_view> keys) const {
  StringBatch out;
  out.spans_.resize(keys.size());
  if (keys.empty()) return out;
  // The rows come in key order (the order of std::string_view's comparison too), so keys asked in
  // that order are matched by one merge. Otherwise they go into an open-addressed table (at most
  // half full) of (hash, first index), later indices of the same key chained through `next`.
  constexpr uint32_t kFree = 0xffffffffu;
  const bool sorted = std::is_sorted(keys.begin(), keys.end());
  std::string_view low = keys.front(), high = keys.back();
  struct Cell {
    size_t hash = 0;
    uint32_t index = kFree;
  };
  std::vector<Cell> table;
  std::vector<uint32_t> next;
  size_t mask = 0;
  if (!sorted) {
    size_t cap = 16;
    while (cap < keys.size() * 2) cap <<= 1;
    mask = cap - 1;
    table.resize(cap);
    next.assign(keys.size(), kFree);
    for (uint32_t i = 0; i < keys.size(); ++i) {
      const std::string_view k = keys[i];
      low = std::min(low, k);
      high = std::max(high, k);
      const size_t h = std::hash<std::string_view>{}(k);
      for (size_t at = h & mask;; at = (at + 1) & mask) {
        Cell& c = table[at];
        if (c.index == kFree) {
          c = {h, i};
          break;
        }
        if (c.hash == h && keys[c.index] == k) {  // asked again: chained after the first
          uint32_t last = c.index;
          while (next[last] != kFree) last = next[last];
          next[last] = i;
          break;
        }
      }
    }
  }
  size_t cursor = 0;  // sorted: the first key not below the rows read so far
  // Calls fn(index) for every index asked for `key`.
  auto match = [&](std::string_view key, auto&& fn) {
    if (sorted) {
      while (cursor < keys.size() && keys[cursor] < key) ++cursor;
      for (size_t i = cursor; i < keys.size() && keys[i] == key; ++i) fn(i);
      return;
    }
    const size_t h = std::hash<std::string_view>{}(key);
    for (size_t at = h & mask;; at = (at + 1) & mask) {
      const Cell& c = table[at];
      if (c.index == kFree) return;
      if (c.hash == h && keys[c.index] == key) {
        for (uint32_t i = c.index; i != kFree; i = next[i]) fn(i);
        return;
      }
    }
  };

  std::lock_guard lock(mutex_);
  if (!db_) return out;
  // One statement over the keys between the lowest and the highest asked for: one read transaction
  // and one walk along the table, reading each value once.
  sqlite3_stmt* s = Prepared(Stmt::Range);
  Reset reset{s};
  if (sqlite3_bind_text(s, 1, low.data(), static_cast<int>(low.size()), SQLITE_STATIC) != SQLITE_OK ||
      sqlite3_bind_text(s, 2, high.data(), static_cast<int>(high.size()), SQLITE_STATIC) != SQLITE_OK) {
    Failed("GetStrings");
    return out;
  }
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    const std::string_view k(key ? key : "", static_cast<size_t>(sqlite3_column_bytes(s, 0)));
    bool copied = false;
    size_t offset = 0, length = 0;
    match(k, [&](size_t i) {
      if (!copied) {
        if (sqlite3_column_type(s, 1) != SQLITE_TEXT) return;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        length = static_cast<size_t>(sqlite3_column_bytes(s, 1));
        offset = out.bytes_.size();
        out.bytes_.append(text ? text : "", length);
        copied = true;
      }
      out.spans_[i] = {offset, length};
    });
  }
  if (rc != SQLITE_DONE) {
    Failed("GetStrings");
    out.spans_.assign(keys.size(), {});
  }
  return out;
}

bool SettingsStore::HasKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  if (!db_) return false;
  sqlite3_stmt* s = Prepared(Stmt::Select);
  Reset reset{s};
  return BindKey(s, key) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW;
}

void SettingsStore::DeleteKey(std::string_view key) {
  std::lock_guard lock(mutex_);
  if (!BeginWrite()) return;
  sqlite3_stmt* s = Prepared(Stmt::Delete);
  Reset reset{s};
  if (BindKey(s, key) != SQLITE_OK || sqlite3_step(s) != SQLITE_DONE) Failed("DeleteKey '" + std::string(key) + "'");
}

void SettingsStore::DeleteAll() {
  std::lock_guard lock(mutex_);
  if (!BeginWrite()) return;
  if (!Exec(Stmt::DeleteAll)) Failed("DeleteAll");
}

std::vector<std::string> SettingsStore::Keys() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  if (!db_) return out;
  sqlite3_stmt* s = Prepared(Stmt::Keys);
  Reset reset{s};
  while (sqlite3_step(s) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    out.emplace_back(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(s, 0)));
  }
  return out;
}

bool SettingsStore::Save() {
  std::lock_guard lock(mutex_);
  if (!db_) return false;
  if (sqlite3_get_autocommit(db_)) return true;  // nothing pending
  if (Exec(Stmt::Commit)) return true;
  Failed("Save");
  return false;
}

// ---- PlayerPrefs ----

namespace {
struct PrefsState {
  std::mutex mutex;  // guards the two fields below (held while a store opens, never while one works)
  std::string path;
  std::shared_ptr<SettingsStore> store;
};
// Saves the store at a normal exit. The state itself is never destroyed, so that code running in
// other static destructors may still use PlayerPrefs (such late writes are not saved).
struct SaveAtExit {
  PrefsState* state;
  ~SaveAtExit() {
    std::shared_ptr<SettingsStore> store;
    {
      std::lock_guard lock(state->mutex);
      store = state->store;
    }
    if (store) store->Save();
  }
};

PrefsState& Prefs() {
  static PrefsState* state = new PrefsState();
  static SaveAtExit saver{state};
  return *state;
}
}  // namespace

void PlayerPrefs::SetStorePath(std::string path) {
  std::shared_ptr<SettingsStore> old;
  {
    auto& p = Prefs();
    std::lock_guard lock(p.mutex);
    p.path = std::move(path);
    old = std::move(p.store);
  }
}  // `old` saves and closes here, outside the lock (once its last user lets go)

std::string PlayerPrefs::StorePath() {
  auto& p = Prefs();
  std::lock_guard lock(p.mutex);
  return p.path.empty() ? Application::persistentDataPath() + "/PlayerPrefs.sqlite" : p.path;
}

void PlayerPrefs::Close() {
  std::shared_ptr<SettingsStore> old;
  auto& p = Prefs();
  std::lock_guard lock(p.mutex);
  old = std::move(p.store);
}

std::shared_ptr<SettingsStore> PlayerPrefs::Store() {
  auto& p = Prefs();
  std::lock_guard lock(p.mutex);
  if (!p.store) {
    const std::string path = p.path.empty() ? Application::persistentDataPath() + "/PlayerPrefs.sqlite" : p.path;
    p.store = std::make_shared<SettingsStore>(path);
  }
  return p.store;
}

}  // namespace eng
