// A writer killed with SIGKILL at a random point: the store reopens whole, holding a prefix of the
// writes that includes every write whose Save() had returned.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "engine/settings_store.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWrites = 400;

std::string Key(int i) { return "key" + std::to_string(i); }
std::string ValueOf(int i) { return std::string(500 + (i * 37) % 3000, static_cast<char>('a' + i % 26)); }

// The child: one key per step, each saved, each acknowledged on the pipe after Save returned.
[[noreturn]] void Writer(const std::string& path, int ackFd) {
  {
    eng::SettingsStore store(path);
    for (int i = 0; i < kWrites; ++i) {
      store.SetString(Key(i), ValueOf(i));
      store.SetInt("count", i + 1);
      if (!store.Save()) _exit(3);
      if (write(ackFd, &i, sizeof i) != sizeof i) _exit(4);
    }
  }
  _exit(0);
}

// Reads acknowledgements until `want` arrived (or the pipe closed / 10 s passed); returns the last.
int ReadAcks(int fd, int want, bool drain) {
  int last = -1;
  for (int got = 0; drain || got < want;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, drain ? 0 : 10000) <= 0) break;
    int i = 0;
    if (read(fd, &i, sizeof i) != sizeof i) break;
    last = i;
    ++got;
  }
  return last;
}

std::string IntegrityCheck(const std::string& path) {
  sqlite3* db = nullptr;
  std::string result = "cannot open";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
      result = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return result;
}

TEST(EngineSettingsCrash, KilledWriterLeavesAWholePrefix) {
  const auto dir = fs::temp_directory_path() / ("engine_settings_crash_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);

  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string path = (dir / ("store" + std::to_string(round) + ".sqlite")).string();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      Writer(path, fds[1]);
    }
    close(fds[1]);
    // Kill after a random number of acknowledged saves, a random moment into the next write.
    const int killAfter = std::uniform_int_distribution<int>(1, kWrites / 2)(rng);
    int lastAck = ReadAcks(fds[0], killAfter, false);
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    const int late = ReadAcks(fds[0], 0, true);  // acknowledgements sent before the kill landed
    if (late >= 0) lastAck = late;
    close(fds[0]);
    ASSERT_GE(lastAck, 0) << "the writer never acknowledged a save";

    EXPECT_EQ(IntegrityCheck(path), "ok");
    eng::SettingsStore store(path);
    EXPECT_TRUE(store.persistent());
    EXPECT_TRUE(store.movedAsidePath().empty()) << "the store was unreadable after the kill";
    const int count = store.GetInt("count", -1);
    EXPECT_GE(count, lastAck + 1) << "a save that returned was lost";
    for (int i = 0; i < count; ++i) ASSERT_EQ(store.GetString(Key(i)), ValueOf(i)) << "key " << i;
    for (int i = count; i < kWrites; ++i) ASSERT_FALSE(store.HasKey(Key(i))) << "key " << i << " beyond the count";
  }
  fs::remove_all(dir);
}

TEST(EngineSettingsCrash, NormalExitSavesPendingWrites) {
  const auto dir = fs::temp_directory_path() / ("engine_settings_exit_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  const std::string path = (dir / "prefs.sqlite").string();
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    eng::PlayerPrefs::SetStorePath(path);
    eng::PlayerPrefs::SetString("unsaved", "kept at exit");
    std::exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(eng::SettingsStore(path).GetString("unsaved"), "kept at exit");
  fs::remove_all(dir);
}

}  // namespace
