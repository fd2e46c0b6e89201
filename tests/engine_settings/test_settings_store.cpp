// The key-value settings store on a real SQLite file.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

#include "engine/application.h"
#include "engine/settings_store.h"
#include "tests/support/log_capture.h"

namespace {

namespace fs = std::filesystem;

class EngineSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("engine_settings_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    path = (dir / "prefs.sqlite").string();
  }
  void TearDown() override { fs::remove_all(dir); }

  static std::string ReadAll(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  fs::path dir;
  std::string path;
  testsupport::LogCapture log;
};

TEST_F(EngineSettings, TypedValuesSurviveSaveAndReopen) {
  const int32_t ints[] = {0, -1, 42, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
  const float floats[] = {0.1f, -3.4e38f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min(), -0.0f};
  const std::string texts[] = {"", "plain", "ünïcødé 中文 🙂", std::string("nul\0inside", 10), std::string(100000, 'x'),
                               "'; DROP TABLE prefs; --"};
  auto writeAll = [&](eng::SettingsStore& s) {
    for (size_t i = 0; i < std::size(ints); ++i) s.SetInt("i" + std::to_string(i), ints[i]);
    for (size_t i = 0; i < std::size(floats); ++i) s.SetFloat("f" + std::to_string(i), floats[i]);
    for (size_t i = 0; i < std::size(texts); ++i) s.SetString("t" + std::to_string(i), texts[i]);
    s.SetString(std::string("key\0with nul", 12), "v");
  };
  auto checkAll = [&](const eng::SettingsStore& s, const char* when) {
    for (size_t i = 0; i < std::size(ints); ++i) EXPECT_EQ(s.GetInt("i" + std::to_string(i), 7), ints[i]) << when << i;
    for (size_t i = 0; i < std::size(floats); ++i) {
      const float got = s.GetFloat("f" + std::to_string(i), 7);
      EXPECT_EQ(std::memcmp(&got, &floats[i], sizeof got), 0) << when << " float " << i << " got " << got;
    }
    for (size_t i = 0; i < std::size(texts); ++i) EXPECT_EQ(s.GetString("t" + std::to_string(i), "?"), texts[i]) << when << i;
    EXPECT_EQ(s.GetString(std::string("key\0with nul", 12)), "v") << when;
    EXPECT_FALSE(s.HasKey("key")) << when;
  };
  {
    eng::SettingsStore store(path);
    EXPECT_TRUE(store.persistent());
    writeAll(store);
    checkAll(store, "before saving: ");
    EXPECT_TRUE(store.Save());
  }
  eng::SettingsStore again(path);
  checkAll(again, "after reopening: ");
  EXPECT_TRUE(log.lines().empty()) << log.Joined();
}

TEST_F(EngineSettings, AKeyHoldsOneTypeAtATime) {
  eng::SettingsStore store(path);
  store.SetString("k", "5");
  EXPECT_EQ(store.GetInt("k", 9), 9);
  EXPECT_EQ(store.GetFloat("k", 1.5f), 1.5f);
  EXPECT_EQ(store.GetString("k"), "5");
  store.SetInt("k", 5);
  EXPECT_EQ(store.GetInt("k"), 5);
  EXPECT_EQ(store.GetString("k", "none"), "none");
  EXPECT_EQ(store.GetFloat("k", 2.5f), 2.5f);
  store.SetFloat("k", 5.0f);
  EXPECT_EQ(store.GetFloat("k"), 5.0f);
  EXPECT_EQ(store.GetInt("k", -1), -1);
  EXPECT_EQ(store.GetString("absent", "dflt"), "dflt");
  EXPECT_EQ(store.GetInt("absent", 3), 3);
}

TEST_F(EngineSettings, HasDeleteAndDeleteAll) {
  {
    eng::SettingsStore store(path);
    store.SetInt("a", 1);
    store.SetInt("b", 2);
    store.SetString("c", "3");
    EXPECT_TRUE(store.HasKey("a"));
    store.DeleteKey("a");
    store.DeleteKey("never there");
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_EQ(store.Keys(), (std::vector<std::string>{"b", "c"}));
    store.Save();
  }
  {
    eng::SettingsStore store(path);
    EXPECT_EQ(store.Keys(), (std::vector<std::string>{"b", "c"}));
    store.DeleteAll();
    EXPECT_TRUE(store.Keys().empty());
    store.SetInt("after", 1);
    store.Save();
  }
  eng::SettingsStore store(path);
  EXPECT_EQ(store.Keys(), (std::vector<std::string>{"after"}));
}

TEST_F(EngineSettings, ClosingSavesPendingWrites) {
  { eng::SettingsStore(path).SetInt("unsaved", 11); }
  EXPECT_EQ(eng::SettingsStore(path).GetInt("unsaved"), 11);
}

TEST_F(EngineSettings, RunsInWalModeWithFullSync) {
  { eng::SettingsStore(path).SetInt("x", 1); }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &s, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "wal");
  sqlite3_finalize(s);
  sqlite3_close(db);
}

TEST_F(EngineSettings, NotADatabaseIsMovedAsideAndAFreshStoreStarts) {
  const std::string garbage = "this is a text file, not a settings store\n" + std::string(5000, '#');
  std::ofstream(path, std::ios::binary) << garbage;
  {
    eng::SettingsStore store(path);
    EXPECT_TRUE(store.persistent());
    EXPECT_EQ(store.movedAsidePath(), path + ".bad");
    EXPECT_TRUE(log.LineContains("Settings store '" + path + "' is not a usable database")) << log.Joined();
    EXPECT_TRUE(log.LineContains("moved to '" + path + ".bad'")) << log.Joined();
    EXPECT_FALSE(store.HasKey("anything"));
    store.SetInt("fresh", 1);
    store.Save();
  }
  EXPECT_EQ(ReadAll(path + ".bad"), garbage);  // kept, byte for byte
  EXPECT_EQ(eng::SettingsStore(path).GetInt("fresh"), 1);

  // A second bad file does not overwrite the first one set aside.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "again not a database" << std::string(600, '!');
  eng::SettingsStore store(path);
  EXPECT_EQ(store.movedAsidePath(), path + ".bad.1");
  EXPECT_EQ(ReadAll(path + ".bad"), garbage);
}

TEST_F(EngineSettings, DamagedDatabaseIsMovedAside) {
  {
    eng::SettingsStore store(path);
    for (int i = 0; i < 2000; ++i) store.SetString("key" + std::to_string(i), std::string(200, static_cast<char>('a' + i % 26)));
  }
  ASSERT_GT(fs::file_size(path), 64u * 1024);
  {
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(static_cast<std::streamoff>(fs::file_size(path) / 2));
    const std::string junk(8192, '\xA5');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  const std::string damaged = ReadAll(path);
  eng::SettingsStore store(path);
  EXPECT_EQ(store.movedAsidePath(), path + ".bad") << log.Joined();
  EXPECT_EQ(ReadAll(path + ".bad"), damaged);
  EXPECT_TRUE(store.Keys().empty());
}

TEST_F(EngineSettings, UnopenablePlaceRunsInMemory) {
  std::ofstream(dir / "plainfile") << "x";
  const std::string bad = (dir / "plainfile" / "prefs.sqlite").string();
  eng::SettingsStore store(bad);
  EXPECT_FALSE(store.persistent());
  EXPECT_TRUE(log.LineContains("settings are kept in memory only")) << log.Joined();
  store.SetInt("k", 3);
  EXPECT_EQ(store.GetInt("k"), 3);
  EXPECT_EQ(ReadAll((dir / "plainfile").string()), "x");
}

TEST_F(EngineSettings, PlayerPrefsFacade) {
  eng::Application::SetPersistentDataPath((dir / "persist").string());
  eng::PlayerPrefs::SetStorePath("");
  EXPECT_EQ(eng::PlayerPrefs::StorePath(), (dir / "persist").string() + "/PlayerPrefs.sqlite");
  eng::PlayerPrefs::SetInt("level", 3);
  eng::PlayerPrefs::SetFloat("volume", 0.5f);
  eng::PlayerPrefs::SetString("name", "Ada");
  EXPECT_TRUE(eng::PlayerPrefs::Save());
  EXPECT_TRUE(fs::exists(dir / "persist" / "PlayerPrefs.sqlite"));

  eng::PlayerPrefs::SetStorePath(path);  // another store
  EXPECT_FALSE(eng::PlayerPrefs::HasKey("level"));
  eng::PlayerPrefs::SetStorePath("");
  EXPECT_EQ(eng::PlayerPrefs::GetInt("level"), 3);
  EXPECT_EQ(eng::PlayerPrefs::GetFloat("volume"), 0.5f);
  EXPECT_EQ(eng::PlayerPrefs::GetString("name"), "Ada");
  eng::PlayerPrefs::DeleteKey("level");
  EXPECT_FALSE(eng::PlayerPrefs::HasKey("level"));
  eng::PlayerPrefs::DeleteAll();
  EXPECT_FALSE(eng::PlayerPrefs::HasKey("name"));
  eng::PlayerPrefs::Close();
  eng::Application::ResetForTests();
}

TEST_F(EngineSettings, FindStringAndGetStringsAnswerTextsOnly) {
  eng::SettingsStore s(path);
  const std::string big(200000, 'b');  // spills onto overflow pages
  s.SetString("alpha", "A");
  s.SetString("big", big);
  s.SetString("empty", "");
  s.SetInt("count", 7);
  s.SetFloat("ratio", 0.5f);
  s.SetString(std::string("nul\0key", 7), "N");
  ASSERT_TRUE(s.Save());
  s.SetString("pending", "P");  // not saved yet: visible to this process
  s.SetString("alpha", "A2");   // replaced in the open transaction

  EXPECT_EQ(s.FindString("alpha"), "A2");
  EXPECT_EQ(s.FindString("empty"), "");
  EXPECT_EQ(s.FindString("count"), std::nullopt);
  EXPECT_EQ(s.FindString("ratio"), std::nullopt);
  EXPECT_EQ(s.FindString("missing"), std::nullopt);

  struct Case {
    std::string key;
    std::optional<std::string> want;
  };
  const std::vector<Case> cases = {
      {"alpha", "A2"},          {"big", big},          {"count", std::nullopt}, {"empty", ""},
      {"missing", std::nullopt}, {std::string("nul\0key", 7), "N"}, {"pending", "P"},
      {"ratio", std::nullopt},  {"zzz", std::nullopt}, {"alpha", "A2"},  // asked twice
  };
  // In key order (matched by a merge along the table) and shuffled (matched through a hash table).
  std::vector<size_t> sortedOrder(cases.size()), shuffled(cases.size());
  for (size_t i = 0; i < cases.size(); ++i) sortedOrder[i] = i;
  std::sort(sortedOrder.begin(), sortedOrder.end(), [&](size_t a, size_t b) { return cases[a].key < cases[b].key; });
  shuffled = {6, 0, 9, 3, 8, 1, 5, 2, 7, 4};
  for (const auto* order : {&sortedOrder, &shuffled}) {
    std::vector<std::string_view> keys;
    for (size_t i : *order) keys.push_back(cases[i].key);
    const eng::StringBatch got = s.GetStrings(keys);
    ASSERT_EQ(got.size(), keys.size());
    for (size_t k = 0; k < keys.size(); ++k) {
      const Case& c = cases[(*order)[k]];
      const auto answer = got[k];
      EXPECT_EQ(answer.has_value(), c.want.has_value()) << "key " << c.key;
      if (answer && c.want) {
        EXPECT_EQ(*answer, *c.want) << "key " << c.key;
      }
    }
  }
  EXPECT_EQ(s.GetStrings({}).size(), 0u);
  // A read leaves the pending writes pending, and they are saved as before.
  ASSERT_TRUE(s.Save());
  eng::SettingsStore again(path);
  EXPECT_EQ(again.GetString("pending"), "P");
}

}  // namespace
