// The store may be called from several threads at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "engine/settings_store.h"

namespace {

TEST(EngineSettingsThreads, ConcurrentWritersAndReadersSeeWholeValues) {
  const auto dir = std::filesystem::temp_directory_path() / ("engine_settings_threads_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  const std::string path = (dir / "prefs.sqlite").string();
  constexpr int kThreads = 4, kKeys = 100;
  {
    eng::SettingsStore store(path);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&store, t] {
        for (int i = 0; i < kKeys; ++i) {
          const std::string key = "t" + std::to_string(t) + "_" + std::to_string(i);
          store.SetInt(key, t * 1000 + i);
          store.SetString("shared", std::string(64, static_cast<char>('a' + t)));
          EXPECT_EQ(store.GetInt(key, -1), t * 1000 + i);
          const std::string shared = store.GetString("shared");
          EXPECT_EQ(shared.size(), 64u);
          EXPECT_EQ(shared.find_first_not_of(shared[0]), std::string::npos);
          if (i % 10 == 0) {
            EXPECT_TRUE(store.Save());
          }
        }
      });
    }
    for (auto& th : threads) th.join();
    EXPECT_TRUE(store.Save());
  }
  eng::SettingsStore store(path);
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kKeys; ++i) EXPECT_EQ(store.GetInt("t" + std::to_string(t) + "_" + std::to_string(i), -1), t * 1000 + i);
  std::filesystem::remove_all(dir);
}

}  // namespace
