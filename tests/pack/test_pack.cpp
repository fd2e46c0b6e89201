// The content packer: what it writes for the sample tree, that it is byte-for-byte repeatable,
// the dry run, refused sources, and the packed tree served by nginx and fetched by the downloader.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "../content/download_fixture.h"
#include "../content/nginx_fixture.h"
#include "../content/temp_dir.h"
#include "core/AppConfig.h"
#include "content/GameList.h"
#include "content/Md5Hasher.h"
#include "content/ScriptScramble.h"
#include "host/ScriptDescramble.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/sprite_atlas.h"
#include "engine/engine.h"
#include "engine/media/audio_clip.h"
#include "engine/media/text_asset.h"
#include "engine/media/texture2d.h"
#include "engine/scene_document.h"
#include "resources/ResouseManager.h"
#include "tools/pack/content_packer.h"

using namespace testing_content;
namespace fs = std::filesystem;

namespace {

const fs::path kSource = fs::path(SHELL_SOURCE_DIR) / "tests/content/fixtures/source";

std::u16string Key() { return std::u16string(app::AppConfig::EncryptKey.begin(), app::AppConfig::EncryptKey.end()); }
std::u16string Head() { return std::u16string(app::AppConfig::EncryptHead.begin(), app::AppConfig::EncryptHead.end()); }

pack::PackOptions Options(const fs::path& source, const fs::path& out, const fs::path& app = {}) {
  pack::PackOptions o;
  o.source = source.string();
  o.out = out.string();
  o.appContent = app.empty() ? std::string() : app.string();
  o.key = Key();
  o.head = Head();
  return o;
}

// Every file below a folder with its bytes.
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) out[fs::relative(e.path(), root).generic_string()] = ReadFile(e.path());
  return out;
}

std::vector<std::string> Changes(const pack::PackResult& r, pack::FileChange::Kind k) {
  std::vector<std::string> out;
  for (auto& c : r.changes)
    if (c.kind == k) out.push_back(c.path);
  return out;
}

TEST(Pack, WritesTheServerTreeAndThePackagedContent) {
  TempDir dir;
  auto r = pack::Pack(Options(kSource, dir.path() / "out", dir.path() / "app"));
  ASSERT_TRUE(r.ok) << r.error;
  const auto out = Tree(dir.path() / "out");
  const std::set<std::string> bundles = {"framework.brelpak", "luamain.brelpak", "package_lobby.brelpak", "proto.brelpak",
                                         "package_story.brelpak", "lobby_ui.brelpak", "lobby_texture.brelpak",
                                         "lobby_json.brelpak", "lobby_atlas.brelpak", "story_ui.brelpak"};
  EXPECT_EQ(out.size(), bundles.size() + 4);
  // files.txt: one sorted line per content file, with its real MD5 and size.
  std::string expected;
  for (auto& b : bundles) {
    const std::string& bytes = out.at("Android/" + b);
    expected += "/Android/" + b + "|" + content::Md5Hasher::Of(bytes) + "|" + std::to_string(bytes.size()) + "\n";
  }
  EXPECT_EQ(out.at("files.txt"), expected);
  EXPECT_EQ(out.at("version.json"), R"({"resVersion":"1.2.0","netVersion":3,"shareVersion":"1","clearCache":"7"})");
  EXPECT_EQ(out.at("spriteAtlas.txt"), "Common|lobby_atlas.brelpak\n");
  auto list = content::GameList::ToObject(out.at("gamelist.json"));
  ASSERT_TRUE(list);
  ASSERT_EQ(list->gameitem.size(), 2u);
  auto m1 = list->GetGameItem(1);
  EXPECT_EQ(m1->loadscene, "Lobby");
  EXPECT_EQ(m1->GetFileInfo("framework.brelpak")->lua, 1);
  EXPECT_EQ(m1->GetFileInfo("lobby_ui.brelpak")->lua, 0);
  EXPECT_EQ(list->GetGameItem(2)->file.size(), 2u);

  // The packaged content holds module 1's files, laid out for the first-run extraction.
  const auto app = Tree(dir.path() / "app");
  std::string packaged;
  for (auto& d : m1->file) {
    ASSERT_EQ(app.at("Android/Android/" + d->name), out.at("Android/" + d->name));
  }
  EXPECT_EQ(app.size(), m1->file.size() + 1);
  for (auto& line : {std::string("/Android/framework.brelpak|"), std::string("/Android/lobby_atlas.brelpak|")})
    EXPECT_NE(app.at("Android/files.txt").find(line), std::string::npos);
  EXPECT_EQ(app.at("Android/files.txt").find("story"), std::string::npos);
}

TEST(Pack, BundlesHoldWhatTheLoadersLookFor) {
  TempDir dir;
  ASSERT_TRUE(pack::Pack(Options(kSource, dir.path() / "out")).ok);
  const fs::path android = dir.path() / "out/Android";

  // Scripts: scrambled Lua under its file name, schemas and JSON as they are.
  auto fw = eng::AssetBundle::LoadFromFile((android / "framework.brelpak").string());
  ASSERT_TRUE(fw);
  EXPECT_EQ(fw->GetAllAssetNames(), (std::vector<std::string>{"assets/resproject/lua/resources/framework/base/baserequire.lua",
                                                              "assets/resproject/lua/resources/framework/base/util.lua",
                                                              "assets/resproject/lua/resources/framework/mconfig.json"}));
  auto script = fw->LoadAsset<eng::TextAsset>("BaseRequire.lua", eng::AssetKind::Text);
  ASSERT_TRUE(script);
  const std::string stored(script->bytes().begin(), script->bytes().end());
  EXPECT_EQ(stored.substr(0, 3), "AKL");
  const auto restored = script::DescrambleScriptText(stored, Key(), Head());
  EXPECT_EQ(restored.kind, script::DescrambleOutcome::Restored);
  EXPECT_EQ(restored.text, ReadFile(kSource / "scripts/FrameWork/Base/BaseRequire.lua"));
  auto mconfig = fw->LoadAsset<eng::TextAsset>("mconfig.json", eng::AssetKind::Text);
  EXPECT_EQ(mconfig->text(), ReadFile(kSource / "scripts/FrameWork/mconfig.json"));
  auto proto = eng::AssetBundle::LoadFromFile((android / "proto.brelpak").string());
  auto pb = proto->LoadAsset<eng::TextAsset>("login.pb", eng::AssetKind::Text);
  EXPECT_EQ(std::string(pb->bytes().begin(), pb->bytes().end()), ReadFile(kSource / "scripts/Proto/login.pb"));
  EXPECT_TRUE(eng::AssetBundle::LoadFromFile((android / "luamain.brelpak").string())->LoadAsset("LuaMain.lua"));

  // Assets through the resource manager's path rules.
  eng::Engine engine;
  app::AppConfig::ResBundleMode = true;
  using script::ResouseManager;
  ResouseManager::ResetForTests();
  for (auto b : {"lobby_ui.brelpak", "lobby_texture.brelpak", "lobby_json.brelpak", "lobby_atlas.brelpak"})
    ResouseManager::AddBundle(b, (android / b).string(), true);
  auto ui = ResouseManager::LoadSceneObject("Prefab/LoginUI", "lobby_ui.brelpak");
  ASSERT_TRUE(ui);
  EXPECT_EQ(ui->name(), "LoginUI");
  EXPECT_EQ(ui->transform().childCount(), 2);
  auto star = ResouseManager::LoadTexture2D("icons/star.png", "lobby_texture.brelpak");
  ASSERT_TRUE(star);
  EXPECT_EQ(star->width(), 4);
  EXPECT_TRUE(ResouseManager::LoadAudioClipFromRes("sounds/click.wav", "lobby_texture.brelpak"));
  bool res = true;
  auto levels = ResouseManager::LoadTextAsset("config/levels", "lobby_json.brelpak", res);
  ASSERT_TRUE(levels);
  EXPECT_EQ(levels->text(), ReadFile(kSource / "assets/lobby/json/config/levels.json"));
  auto atlas = ResouseManager::LoadSpriteAtlas("Common", "lobby_atlas.brelpak");
  ASSERT_TRUE(atlas);
  EXPECT_TRUE(atlas->GetSprite("btn_cancel"));
  ResouseManager::ResetForTests();
  app::AppConfig::ResetForTests();
}

TEST(Pack, SameInputSameBytes) {
  TempDir dir;
  fs::copy(kSource, dir.path() / "src", fs::copy_options::recursive);
  ASSERT_TRUE(pack::Pack(Options(dir.path() / "src", dir.path() / "a", dir.path() / "appa")).ok);
  // Other timestamps and another directory order of the same input.
  for (auto& e : fs::recursive_directory_iterator(dir.path() / "src"))
    fs::last_write_time(e.path(), fs::file_time_type::clock::now() - std::chrono::hours(100));
  fs::rename(dir.path() / "src/scripts/LuaMain.lua", dir.path() / "src/LuaMain.tmp");
  fs::rename(dir.path() / "src/LuaMain.tmp", dir.path() / "src/scripts/LuaMain.lua");
  ASSERT_TRUE(pack::Pack(Options(dir.path() / "src", dir.path() / "b", dir.path() / "appb")).ok);
  EXPECT_EQ(Tree(dir.path() / "a"), Tree(dir.path() / "b"));
  EXPECT_EQ(Tree(dir.path() / "appa"), Tree(dir.path() / "appb"));
}

TEST(Pack, DryRunReportsChangesAndWritesNothing) {
  TempDir dir;
  fs::copy(kSource, dir.path() / "src", fs::copy_options::recursive);
  const fs::path out = dir.path() / "out";
  ASSERT_TRUE(pack::Pack(Options(dir.path() / "src", out)).ok);
  const auto before = Tree(out);

  WriteFile(dir.path() / "src/scripts/FrameWork/Base/Util.lua", "return {}\n");
  fs::remove_all(dir.path() / "src/scripts/package_story");
  WriteFile(dir.path() / "src/scripts/Extra/Extra.lua", "return 1\n");
  std::string contentJson = ReadFile(dir.path() / "src/content.json");
  contentJson.replace(contentJson.find("\"package_story\"]"), 16, "\"Extra\"]");
  WriteFile(dir.path() / "src/content.json", contentJson);

  auto o = Options(dir.path() / "src", out);
  o.dryRun = true;
  auto dry = pack::Pack(o);
  ASSERT_TRUE(dry.ok) << dry.error;
  EXPECT_EQ(Changes(dry, pack::FileChange::Added), std::vector<std::string>{"out:Android/extra.brelpak"});
  EXPECT_EQ(Changes(dry, pack::FileChange::Removed), std::vector<std::string>{"out:Android/package_story.brelpak"});
  EXPECT_EQ(Changes(dry, pack::FileChange::Changed),
            (std::vector<std::string>{"out:Android/framework.brelpak", "out:files.txt", "out:gamelist.json"}));
  EXPECT_EQ(Tree(out), before);

  o.dryRun = false;
  auto real = pack::Pack(o);
  ASSERT_TRUE(real.ok);
  EXPECT_EQ(real.changes.size(), dry.changes.size());
  EXPECT_FALSE(fs::exists(out / "Android/package_story.brelpak"));
  EXPECT_TRUE(fs::exists(out / "Android/extra.brelpak"));
  // Nothing is left beside the output.
  for (auto& e : fs::directory_iterator(dir.path())) EXPECT_EQ(e.path().filename().string().find("staging"), std::string::npos);
  auto again = pack::Pack(o);
  EXPECT_EQ(again.Count(pack::FileChange::Unchanged), static_cast<int>(again.changes.size()));
}

TEST(Pack, RefusedSourcesLeaveTheOutputAlone) {
  TempDir dir;
  const fs::path out = dir.path() / "out";
  ASSERT_TRUE(pack::Pack(Options(kSource, out)).ok);
  const auto before = Tree(out);
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> spoil;
    const char* message;
  } cases[] = {
      {"bad json", [](const fs::path& s) { WriteFile(s / "content.json", "{nope"); }, "content.json: JSON does not parse"},
      {"unknown script", [](const fs::path& s) {
         auto t = ReadFile(s / "content.json");
         t.replace(t.find("\"Proto\""), 7, "\"Nope\"");
         WriteFile(s / "content.json", t);
       }, "no script folder or file Nope"},
      {"unsafe name", [](const fs::path& s) {
         auto t = ReadFile(s / "content.json");
         t.replace(t.find("\"story_ui\""), 10, "\"../story_ui\"");
         WriteFile(s / "content.json", t);
       }, "contains a folder separator"},
      {"repeated id", [](const fs::path& s) {
         auto t = ReadFile(s / "content.json");
         t.replace(t.find("\"id\": 2"), 7, "\"id\": 1");
         WriteFile(s / "content.json", t);
       }, "module id 1 appears twice"},
      {"same file name twice", [](const fs::path& s) { WriteFile(s / "scripts/FrameWork/Other/util.lua", "x"); },
       "share the file name util.lua"},
      {"underscore project", [](const fs::path& s) { WriteFile(s / "assets/my_game/ui/a.prefab", "{}"); }, "must not contain \"_\""},
      {"bad utf-8", [](const fs::path& s) { WriteFile(s / "scripts/LuaMain.lua", "print('\xC3')"); }, "not valid UTF-8"},
      {"atlas without texture", [](const fs::path& s) { fs::remove(s / "assets/lobby/atlas/ui/Common.png"); }, "is not beside it"},
      {"bad prefab", [](const fs::path& s) { WriteFile(s / "assets/lobby/ui/Prefab/LoginUI.prefab", "{"); }, "LoginUI.prefab"},
      {"case clash", [](const fs::path& s) { WriteFile(s / "assets/lobby/json/config/Levels.json", "{}"); }, "differ only in case"},
  };
  for (auto& c : cases) {
    TempDir src;
    fs::copy(kSource, src.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    c.spoil(src.path());
    auto r = pack::Pack(Options(src.path(), out));
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_NE(r.error.find(c.message), std::string::npos) << c.what << ": " << r.error;
    EXPECT_EQ(Tree(out), before) << c.what;
  }
  auto o = Options(kSource, out);
  o.key = u"short";
  EXPECT_FALSE(pack::Pack(o).ok);
  for (auto& e : fs::directory_iterator(dir.path())) EXPECT_EQ(e.path().filename().string().find("staging"), std::string::npos);
}

TEST(Pack, CommandLine) {
  TempDir dir;
  auto run = [](const std::string& args, std::string* output) {
    FILE* p = ::popen((std::string(PACK_BINARY) + " " + args + " 2>&1").c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) output->append(buf, n);
    return WEXITSTATUS(::pclose(p));
  };
  std::string text;
  const std::string base = "--source " + kSource.string() + " --out " + (dir.path() / "out").string();
  EXPECT_EQ(run(base + " --dry-run", &text), 0) << text;
  EXPECT_NE(text.find("+ out:files.txt"), std::string::npos);
  EXPECT_NE(text.find("(dry run: nothing written)"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir.path() / "out/files.txt"));
  text.clear();
  EXPECT_EQ(run(base, &text), 0) << text;
  EXPECT_TRUE(fs::exists(dir.path() / "out/files.txt"));
  text.clear();
  EXPECT_EQ(run("--source", &text), 2);
  text.clear();
  EXPECT_EQ(run(base + " --key short", &text), 1);
  EXPECT_NE(text.find("16 characters"), std::string::npos);
  EXPECT_EQ(text.find("short"), std::string::npos) << "the key is never printed";
}

// The packed tree on nginx: the downloader fetches both modules and every file arrives whole.
class PackedTree : public DownloadFixture {};

TEST_F(PackedTree, ServedByNginxAndDownloaded) {
  ASSERT_TRUE(pack::Pack(Options(kSource, served())).ok);
  NginxServer nginx(served());
  content::env::SetString("files.txt", ReadFile(served() / "files.txt"));
  content::env::SetString("gamelist.json", ReadFile(served() / "gamelist.json"));
  content::env::SetString("spriteAtlas.txt", ReadFile(served() / "spriteAtlas.txt"));
  auto& m = StartManager(nginx.url());
  EXPECT_EQ(content::LoadConfigFiles::GetBundleSpriteAtlas("lobby_atlas.brelpak")->at(0), "Common");
  m.AddDownLoadModule(1);
  m.AddDownLoadModule(2);
  ASSERT_TRUE(WaitFor([&] { return CountOf(7003) == 2; }));
  for (auto& [rel, bytes] : Tree(served() / "Android")) {
    EXPECT_EQ(ReadFile(saveDir() / rel), bytes) << rel;
    EXPECT_EQ(*content::env::GetString(rel), content::Md5Hasher::Of(bytes));
  }
  EXPECT_EQ(m.ConnectionsOpened(), 1);
}

}  // namespace
