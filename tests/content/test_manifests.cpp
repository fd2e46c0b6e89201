// The manifest reader: the diff of "files.txt" against the disk and the stored MD5s, the module
// lists of "gamelist.json", the size text, the atlas maps, and refused names.
#include <gtest/gtest.h>

#include <clocale>

#include "content/ContentEnv.h"
#include "content_env.h"
#include "content/GameList.h"
#include "content/LoadConfigFiles.h"
#include "tests/support/log_capture.h"
#include "temp_dir.h"

using content::LoadConfigFiles;
using namespace testing_content;
namespace env = content::env;

namespace {

class Manifests : public ::testing::Test {
 protected:
  void SetUp() override {
    UseDataRoot(dir_.path().string());
    LoadConfigFiles::Reset();
  }
  void TearDown() override {
    LoadConfigFiles::Reset();
    env::ClearStore();
    eng::PlayerPrefs::Close();
  }
  std::filesystem::path Local(const std::string& name) { return dir_.path() / "amorvale" / "Android" / name; }

  TempDir dir_;
};

std::vector<std::string> Names(const std::vector<content::FileItemPtr>& v) {
  std::vector<std::string> out;
  for (auto& f : v) out.push_back(f->fileName);
  return out;
}

TEST_F(Manifests, DiffAgainstDiskAndStoredMd5) {
  // a: missing on disk; b: on disk, stored MD5 equal (bytes differ, still current);
  // c: on disk, no stored MD5 (deleted, queued); d: on disk, stored MD5 stale (deleted, queued).
  WriteFile(Local("b.brelpak"), "whatever");
  WriteFile(Local("c.brelpak"), "c");
  WriteFile(Local("d.brelpak"), "d");
  env::SetString("b.brelpak", "bbbb");
  env::SetString("d.brelpak", "old");
  env::SetString("files.txt",
                 "/Android/a.brelpak|aaaa|10\n"
                 "\n"
                 "/Android/b.brelpak|bbbb|20\r\n"
                 "/Android/c.brelpak| cccc |x30\n"
                 "/Android/d.brelpak|dddd|40|extra\n");
  ASSERT_TRUE(LoadConfigFiles::Init());
  EXPECT_EQ(Names(LoadConfigFiles::updateFilesTxt()),
            (std::vector<std::string>{"a.brelpak", "c.brelpak", "d.brelpak"}));
  EXPECT_TRUE(std::filesystem::exists(Local("b.brelpak")));
  EXPECT_FALSE(std::filesystem::exists(Local("c.brelpak")));
  EXPECT_FALSE(std::filesystem::exists(Local("d.brelpak")));
  ASSERT_EQ(LoadConfigFiles::fileListItems().size(), 4u);
  auto c = LoadConfigFiles::GetFileItem("c.brelpak");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->md5, "cccc");
  EXPECT_EQ(c->fileSize, 0);  // "x30" does not parse
  EXPECT_EQ(LoadConfigFiles::GetFileItem("b.brelpak")->fileSize, 20);
  EXPECT_EQ(LoadConfigFiles::GetFileItem("B.brelpak"), nullptr);
  // The queued item and the lookup item are separate objects.
  EXPECT_NE(LoadConfigFiles::updateFilesTxt()[0], LoadConfigFiles::GetFileItem("a.brelpak"));
}

TEST_F(Manifests, DiffKeepsTheRulesOfOneLookupPerLine) {
  namespace fs = std::filesystem;
  // Lines out of name order, a second folder, a link, a folder where a file is expected, a stored
  // MD5 of the wrong type, and a name listed twice whose first line deletes the local copy.
  WriteFile(Local("z.brelpak"), "z");
  WriteFile(Local("target.bin"), "t");
  fs::create_symlink(Local("target.bin"), Local("link.brelpak"));
  fs::create_directories(Local("dir.brelpak"));
  WriteFile(Local("typed.brelpak"), "t");
  WriteFile(Local("twice.brelpak"), "t");
  WriteFile(dir_.path() / "amorvale" / "Other" / "o.brelpak", "o");
  env::SetString("z.brelpak", "zz");
  env::SetString("link.brelpak", "ll");
  env::SetString("dir.brelpak", "dd");
  eng::PlayerPrefs::SetInt("typed.brelpak", 5);
  env::SetString("twice.brelpak", "new");
  env::SetString("o.brelpak", "oo");
  env::SetString("files.txt",
                 "/Android/z.brelpak|zz|1\n"
                 "/Android/link.brelpak|ll|2\n"
                 "/Android/dir.brelpak|dd|3\n"
                 "/Other/o.brelpak|oo|4\n"
                 "/Android/typed.brelpak|5|5\n"
                 "/Android/twice.brelpak|old|6\n"
                 "/Android/../bad|x|1\n"
                 "/Android/twice.brelpak|new|7\n"
                 "/Android/fresh/a.brelpak|aa|8\n"
                 "relative|x|1\n");
  testsupport::LogCapture log;
  ASSERT_TRUE(LoadConfigFiles::Init());
  // The link counts as a file; the folder does not (and stays); an integer reads as no MD5; the
  // second "twice" line finds its copy already deleted by the first.
  EXPECT_EQ(Names(LoadConfigFiles::updateFilesTxt()),
            (std::vector<std::string>{"dir.brelpak", "typed.brelpak", "twice.brelpak", "twice.brelpak", "a.brelpak"}));
  EXPECT_TRUE(fs::exists(Local("z.brelpak")));
  EXPECT_TRUE(fs::exists(Local("link.brelpak")));
  EXPECT_TRUE(fs::is_directory(Local("dir.brelpak")));
  EXPECT_TRUE(fs::exists(dir_.path() / "amorvale" / "Other" / "o.brelpak"));
  EXPECT_FALSE(fs::exists(Local("typed.brelpak")));
  EXPECT_FALSE(fs::exists(Local("twice.brelpak")));
  EXPECT_TRUE(fs::is_directory(Local("fresh")));  // a line's missing folder is made
  EXPECT_EQ(LoadConfigFiles::GetFileItem("twice.brelpak")->fileSize, 7);  // the later line wins
  // The messages in manifest order.
  std::vector<std::string> messages;
  for (auto& l : log.entries())
    if (l.text.rfind("files.txt:", 0) == 0) messages.push_back(l.text.find("refused") != std::string::npos ? "refused" : l.text);
  EXPECT_EQ(messages, (std::vector<std::string>{"refused", "files.txt: the file twice.brelpak is listed twice", "refused"}));
}

TEST_F(Manifests, UnsafePathsAreRefusedAndNothingOutsideIsTouched) {
  WriteFile(dir_.path() / "amorvale" / "victim.txt", "keep");
  env::SetString("files.txt",
                 "/Android/../victim.txt|x|1\n"
                 "/Android/..|x|1\n"
                 "Android/rel.brelpak|x|1\n"
                 "/Android/a\\b.brelpak|x|1\n"
                 "/Android//double.brelpak|x|1\n"
                 "/Android/ok.brelpak|x|1\n");
  testsupport::LogCapture log;
  ASSERT_TRUE(LoadConfigFiles::Init());
  EXPECT_EQ(Names(LoadConfigFiles::updateFilesTxt()), (std::vector<std::string>{"ok.brelpak"}));
  EXPECT_EQ(log.CountContaining("files.txt: line refused", eng::LogLevel::Error), 5);
  EXPECT_EQ(ReadFile(dir_.path() / "amorvale" / "victim.txt"), "keep");
}

TEST_F(Manifests, ModulesCollectQueuedFilesByNameEnding) {
  env::SetString("files.txt",
                 "/Android/lua_framework.brelpak|1|100\n"
                 "/Android/lobby_ui.brelpak|2|200\n"
                 "/Android/big_lobby_ui.brelpak|3|300\n"
                 "/Android/story_ui.brelpak|4|400\n");
  WriteFile(Local("story_ui.brelpak"), "x");
  env::SetString("story_ui.brelpak", "4");
  env::SetString("gamelist.json", R"({"gameitem":[
      {"id":1,"loadscene":"Lobby","luapackage":"package_lobby",
       "file":[{"name":"lobby_ui.brelpak","lua":0},{"name":"lua_framework.brelpak","lua":1}]},
      {"id":2,"loadscene":"","luapackage":"package_story","file":[{"name":"story_ui.brelpak","lua":0}]}]})");
  ASSERT_TRUE(LoadConfigFiles::Init());
  auto m1 = LoadConfigFiles::CheckUpdateList(1);
  ASSERT_TRUE(m1);
  // "lobby_ui.brelpak" also matches "big_lobby_ui.brelpak"; manifest order within one detail.
  EXPECT_EQ(Names(*m1), (std::vector<std::string>{"lobby_ui.brelpak", "big_lobby_ui.brelpak", "lua_framework.brelpak"}));
  EXPECT_FALSE((*m1)[0]->isLua);
  EXPECT_TRUE((*m1)[2]->isLua);
  EXPECT_TRUE(LoadConfigFiles::CheckNeedUpdate(1));
  EXPECT_FALSE(LoadConfigFiles::CheckNeedUpdate(2));  // its only file is current
  EXPECT_FALSE(LoadConfigFiles::CheckUpdateList(2));
  EXPECT_EQ(LoadConfigFiles::GetMoudleFileList(2)->luapackage, "package_story");
  EXPECT_EQ(LoadConfigFiles::GetMoudleFileList(3), nullptr);
  EXPECT_EQ(LoadConfigFiles::GetNeedUpdateSize(1), "0KB");  // 600 bytes

  LoadConfigFiles::MoudleUpdateFinish(1);
  EXPECT_FALSE(LoadConfigFiles::CheckNeedUpdate(1));

  // Marking module 2 again: its file joins the list and its stored MD5 goes.
  LoadConfigFiles::AddNeedUpdateModule(2);
  auto m2 = LoadConfigFiles::CheckUpdateList(2);
  ASSERT_TRUE(m2);
  EXPECT_EQ(Names(*m2), (std::vector<std::string>{"story_ui.brelpak"}));
  EXPECT_EQ((*m2)[0]->fileSize, 400);
  EXPECT_FALSE(env::GetString("story_ui.brelpak"));
}

TEST_F(Manifests, NoGameListMeansNothingToDownload) {
  env::SetString("files.txt", "/Android/a.brelpak|1|1\n");
  ASSERT_TRUE(LoadConfigFiles::Init());
  EXPECT_EQ(LoadConfigFiles::gamelist(), nullptr);
  EXPECT_EQ(LoadConfigFiles::GetMoudleFileList(1), nullptr);
  EXPECT_FALSE(LoadConfigFiles::CheckNeedUpdate(1));
}

TEST_F(Manifests, BadGameListsFailInit) {
  const char* cases[] = {
      "{not json",
      R"([1,2])",
      R"({"gameitem":{"id":1}})",
      R"({"gameitem":[{"id":"one"}]})",
      R"({"gameitem":[{"id":1},{"id":1}]})",
      R"({"gameitem":[{"id":1,"file":[{"name":5}]}]})",
  };
  for (const char* text : cases) {
    env::SetString("gamelist.json", text);
    testsupport::LogCapture log;
    EXPECT_FALSE(LoadConfigFiles::Init()) << text;
    EXPECT_NE(LoadConfigFiles::LastError().find("gamelist.json is refused"), std::string::npos) << text;
    EXPECT_TRUE(log.Contains("gamelist.json is refused")) << text;
  }
}

// A hostile module list nested a million levels deep is refused like any bad list: no recursion
// on the stack, whether the nesting stands at the top or inside a field.
TEST_F(Manifests, DeeplyNestedGameListIsRefusedWithoutOverflow) {
  constexpr size_t kDepth = 1000000;
  const std::string open(kDepth, '['), close(kDepth, ']');
  const std::string cases[] = {
      open + close,
      R"({"gameitem":[{"id":1,"file":[{"name":"a","lua":)" + open + close + "}]}]}",
      R"({"gameitem":)" + open,  // cut short as well
  };
  for (const std::string& text : cases) {
    env::SetString("gamelist.json", text);
    testsupport::LogCapture log;
    EXPECT_FALSE(LoadConfigFiles::Init());
    EXPECT_TRUE(log.Contains("gamelist.json is refused"));
    EXPECT_EQ(LoadConfigFiles::gamelist(), nullptr);
  }
}

TEST_F(Manifests, ModuleListNamesMustBeBare) {
  env::SetString("files.txt", "/Android/x.brelpak|1|1\n");
  env::SetString("x.brelpak", "1");
  WriteFile(Local("x.brelpak"), "1");
  env::SetString("gamelist.json", R"({"gameitem":[{"id":1,"file":[{"name":"../x.brelpak","lua":0},{"name":"/etc/passwd"},{"name":"x.brelpak"}]}]})");
  testsupport::LogCapture log;
  ASSERT_TRUE(LoadConfigFiles::Init());
  auto item = LoadConfigFiles::GetMoudleFileList(1);
  ASSERT_EQ(item->file.size(), 1u);
  EXPECT_EQ(item->file[0]->name, "x.brelpak");
  EXPECT_EQ(log.CountContaining("gamelist.json: module 1", eng::LogLevel::Error), 2);
}

TEST(ManifestSize, TextTable) {
  struct Case {
    float bytes;
    const char* text;
  } cases[] = {
      {0, "0KB"},
      {1535, "1KB"},
      {1024000, "1000KB"},
      {1024001, "0.98MB"},
      {5 * 1048576.0f, "5.00MB"},
      {1288490188.8f, "1228.80MB"},
  };
  for (auto& c : cases) EXPECT_EQ(LoadConfigFiles::FormatSize(c.bytes), c.text) << c.bytes;
}

// The size text keeps "." as its decimal point under a locale whose numbers use ",".
TEST(ManifestSize, DecimalPointIgnoresTheLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = previous ? previous : "C";
  const char* comma = nullptr;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE"}) {
    if (std::setlocale(LC_NUMERIC, name)) {
      comma = name;
      break;
    }
  }
  if (!comma) GTEST_SKIP() << "no locale with a decimal comma is installed";
  const std::string text = LoadConfigFiles::FormatSize(1024001);
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(text, "0.98MB") << "under " << comma;
}

TEST_F(Manifests, SizeOfModuleSumsItsFiles) {
  env::SetString("files.txt", "/Android/a.b|1|1024000\n/Android/c.b|2|1\n");
  env::SetString("gamelist.json", R"({"gameitem":[{"id":7,"file":[{"name":"a.b"}]},{"id":8,"file":[{"name":"a.b"},{"name":"c.b"}]}]})");
  ASSERT_TRUE(LoadConfigFiles::Init());
  EXPECT_EQ(LoadConfigFiles::GetNeedUpdateSize(7), "1000KB");
  EXPECT_EQ(LoadConfigFiles::GetNeedUpdateSize(8), "0.98MB");
}

TEST_F(Manifests, SpriteAtlasMaps) {
  env::SetString("spriteAtlas.txt", "Common|Lobby_UI.brelpak\r\nIcons|a.brelpak\n\nCommon|Story_UI.brelpak\nBroken\n");
  ASSERT_TRUE(LoadConfigFiles::Init());
  EXPECT_EQ(LoadConfigFiles::GetSpriteAtlasBundleName("Common"), "story_ui.brelpak");
  EXPECT_FALSE(LoadConfigFiles::GetSpriteAtlasBundleName("common"));
  EXPECT_EQ(*LoadConfigFiles::GetBundleSpriteAtlas("lobby_ui.brelpak"), std::vector<std::string>{"Common"});
  EXPECT_EQ(*LoadConfigFiles::GetBundleSpriteAtlas("story_ui.brelpak"), std::vector<std::string>{"Common"});
  EXPECT_FALSE(LoadConfigFiles::GetBundleSpriteAtlas("none.brelpak"));
  // A second Init does not list the atlases twice.
  ASSERT_TRUE(LoadConfigFiles::Init());
  EXPECT_EQ(LoadConfigFiles::GetBundleSpriteAtlas("lobby_ui.brelpak")->size(), 1u);
}

TEST(GameListJson, RoundTripsAndLooksUp) {
  const std::string text =
      R"({"gameitem":[{"id":3,"loadscene":"S","luapackage":"p","file":[{"name":"a","lua":1},{"name":"a","lua":0}]}]})";
  auto list = content::GameList::ToObject(text);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->ToString(), text);
  EXPECT_EQ(list->GetGameItem(3)->GetFileInfo("a")->lua, 1);  // the first match
  EXPECT_EQ(list->GetGameItem(3)->GetFileInfo("A"), nullptr);
  EXPECT_EQ(list->GetGameItem(4), nullptr);
  auto item = content::GameItem::ToObject(list->GetGameItem(3)->ToString());
  ASSERT_TRUE(item);
  EXPECT_EQ(item->file.size(), 2u);
  auto detail = content::FileDetail::ToObject(R"({"name":"z"})");
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->ToString(), R"({"name":"z","lua":0})");
  std::string error;
  EXPECT_FALSE(content::FileDetail::ToObject("[]", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(content::GameList::ToObject("{}")->gameitem.size(), 0u);
}

}  // namespace
