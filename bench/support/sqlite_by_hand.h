// The settings store's durable write done by hand, the peer of every benchmark of a durable
// settings write: WAL, synchronous=FULL, one upsert in BEGIN IMMEDIATE ... COMMIT, the same
// statements and table as the store's. Header-only; the program links SQLite itself.
#pragma once

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace benchsupport {

// Aborts with SQLite's message when `rc` is an error: the peer has no other way to fail.
inline void CheckSqlite(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
    std::abort();
  }
}

// Runs the benchmark's loop: one durable upsert of "key<i % 100>" = i per iteration into a new
// database at `path`.
inline void UpsertByHand(benchmark::State& state, const std::string& path) {
  sqlite3* db = nullptr;
  CheckSqlite(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr),
              db, "open");
  CheckSqlite(sqlite3_exec(db,
                           "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA journal_size_limit=1048576;"
                           "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID;",
                           nullptr, nullptr, nullptr),
              db, "setup");
  sqlite3_stmt *begin = nullptr, *upsert = nullptr, *commit = nullptr;
  CheckSqlite(sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr), db, "prepare");
  CheckSqlite(sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs(key, value) VALUES(?1, ?2)", -1, &upsert, nullptr), db,
              "prepare");
  CheckSqlite(sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr), db, "prepare");
  int i = 0;
  for (auto _ : state) {
    const std::string key = "key" + std::to_string(i % 100);
    CheckSqlite(sqlite3_step(begin), db, "begin");
    sqlite3_reset(begin);
    sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(upsert, 2, i);
    ++i;
    CheckSqlite(sqlite3_step(upsert), db, "upsert");
    sqlite3_reset(upsert);
    CheckSqlite(sqlite3_step(commit), db, "commit");
    sqlite3_reset(commit);
  }
  sqlite3_finalize(begin);
  sqlite3_finalize(upsert);
  sqlite3_finalize(commit);
  sqlite3_close(db);
}

}  // namespace benchsupport
