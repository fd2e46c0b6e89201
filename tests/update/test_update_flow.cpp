// The update flow from Init to module 1, run by run: the states on the bus, what lands in the
// writable folder and the store, the dialogs, and what the scripts ran.
#include <gtest/gtest.h>

#include "content/Md5Hasher.h"
#include "flow_world.h"

using namespace flowtest;

namespace {

std::string Md5OfFile(const fs::path& p) { return content::Md5Hasher::Of(testsupport::ReadFile(p)); }

// Every content file of the writable folder has its MD5 stored, and it is the file's own.
void ExpectStoredMd5sTrue(FlowWorld& w, size_t atLeast) {
  size_t n = 0;
  for (const auto& e : fs::directory_iterator(w.contentFolder())) {
    const std::string name = e.path().filename().string();
    EXPECT_EQ(w.Stored(name), Md5OfFile(e.path())) << name;
    ++n;
  }
  EXPECT_GE(n, atLeast);
}

bool LogHas(const testsupport::LogCapture& log, const std::string& part) {
  for (const auto& t : log.texts())
    if (t.find(part) != std::string::npos) return true;
  return false;
}

class UpdateFlow : public ::testing::Test {
 protected:
  FlowWorld w;
};

TEST_F(UpdateFlow, FirstRunExtractsThePackageAndGoesStraightToModuleOne) {
  w.Pack(SourceDir(), true);
  testsupport::LogCapture log;
  w.Boot();
  ASSERT_TRUE(w.RunUntil([&] { return w.Loaded(); }));
  EXPECT_EQ(w.states, Seq({State::loadFiles, State::checkUpdate, State::extractFiles, State::downLoad, State::loadSucess}));
  EXPECT_TRUE(w.Dialogs().empty());
  EXPECT_EQ(w.startGames, 1);
  EXPECT_EQ(w.Screens(), std::vector<std::string>{ResUpdateManager::kLoadingUI});
  // The bundles, then the game, the three packages, module 1's own package, its scene.
  EXPECT_EQ(w.Trace(), "BaseRequire,package_share,package_lobby,package_plotplayer,package_lobby");
  EXPECT_EQ(w.flow->netResVersion, "2.3.1");
  EXPECT_EQ(w.flow->appVersion, "2");
  EXPECT_EQ(w.flow->netVersion, "5");
  EXPECT_EQ(w.flow->shareVersion, "4");
  EXPECT_FALSE(w.flow->isClearCache);
  for (const char* m : {"version.json", "gamelist.json", "files.txt", "spriteAtlas.txt"})
    EXPECT_EQ(w.Stored(m), testsupport::ReadFile(w.served() / m)) << m;
  EXPECT_EQ(testsupport::ReadFile(w.writable() / "files.txt"), testsupport::ReadFile(w.packaged() / "Android" / "files.txt"));
  ExpectStoredMd5sTrue(w, 6);
  EXPECT_TRUE(LogHas(log, "正在解包文件:>files.txt"));
  // Nothing was downloaded: the package held module 1 as the server has it.
  for (const auto& r : w.server.requests()) EXPECT_EQ(r.path.find(".brelpak"), std::string::npos) << r.path;
}

TEST_F(UpdateFlow, SecondRunExtractsNothingAndAsksNothing) {
  w.Pack(SourceDir(), true);
  w.Boot();
  ASSERT_TRUE(w.RunUntil([&] { return w.Loaded(); }));
  testsupport::LogCapture log;
  w.Restart();
  ASSERT_TRUE(w.RunUntil([&] { return w.Loaded(); }));
  EXPECT_EQ(w.states, Seq({State::loadFiles, State::checkUpdate, State::extractFiles, State::downLoad, State::loadSucess}));
  EXPECT_FALSE(LogHas(log, "正在解包文件"));
  EXPECT_TRUE(w.Dialogs().empty());
  EXPECT_EQ(w.Trace(), "BaseRequire,package_share,package_lobby,package_plotplayer,package_lobby");
}

TEST_F(UpdateFlow, ChangedContentIsOfferedAndDownloadedWithTheProgressOnTheBus) {
  w.Pack(SourceDir(), true);
  // The server has a newer lobby than the package.
  const std::string source = w.EditableSource();
  testsupport::WriteFile(fs::path(source) / "scripts/package_lobby/LobbyInit.lua",
                         testsupport::ReadFile(fs::path(source) / "scripts/package_lobby/LobbyInit.lua") + "\n-- newer\n");
  w.Pack(source, false);
  w.Boot();
  ASSERT_TRUE(w.RunUntil([&] { return !w.Dialogs().empty(); }));
  EXPECT_EQ(w.states, Seq({State::loadFiles, State::checkUpdate, State::extractFiles, State::downLoad}));
  const auto ask = w.Dialogs().back();
  EXPECT_EQ(ask.kind, "confirm");
  // The built-in text "download_ask" with the module's size.
  EXPECT_NE(ask.msg.find("New version detected"), std::string::npos) << ask.msg;
  EXPECT_NE(ask.msg.find("KB</color>"), std::string::npos) << ask.msg;
  w.Confirm();
  ASSERT_TRUE(w.RunUntil([&] { return w.Loaded(); }));
  EXPECT_EQ(w.states, Seq({State::loadFiles, State::checkUpdate, State::extractFiles, State::downLoad, State::loadingWait,
                           State::loadSucess}));
  std::vector<int32_t> ids;
  for (auto& [id, args] : w.events) ids.push_back(id);
  ASSERT_GE(ids.size(), 4u);
  EXPECT_EQ(ids.front(), 7002);
  EXPECT_EQ(ids[ids.size() - 2], 7003);
  EXPECT_EQ(ids.back(), 7004);
  EXPECT_NE(std::find(ids.begin(), ids.end(), 7001), ids.end());
  EXPECT_EQ(w.Stored("package_lobby.brelpak"), Md5OfFile(w.contentFolder() / "package_lobby.brelpak"));
  EXPECT_EQ(testsupport::ReadFile(w.contentFolder() / "package_lobby.brelpak"),
            testsupport::ReadFile(w.served() / "Android" / "package_lobby.brelpak"));
  ExpectStoredMd5sTrue(w, 6);
}

TEST_F(UpdateFlow, DecliningTheDownloadQuits) {
  w.Pack(SourceDir(), false);  // nothing in the package: module 1 must be downloaded
  w.Boot();
  ASSERT_TRUE(w.RunUntil([&] { return !w.Dialogs().empty(); }));
  w.Cancel();
  EXPECT_TRUE(eng::Application::quitRequested());
  w.Step(30);
  EXPECT_EQ(w.states.back(), static_cast<int>(State::downLoad));
}

TEST_F(UpdateFlow, ChangedCacheMarkerWipesAndExtractsAgainInTheSameRun) {
  w.Pack(SourceDir(), true);
  w.Boot();
  ASSERT_TRUE(w.RunUntil([&] { return w.Loaded(); }));
  testsupport::WriteFile(w.writable() / "stale" / "old.bin", "old");
  const std::string source = w.EditableSource();
  std::string cj = testsupport::ReadFile(fs::path(source) / "content.json");
  cj.replace(cj.find("\"clearCache\": \"1\""), 17, "\"clearCache\": \"2\"");
  testsupport::WriteFile(fs::path(source) / "content.json", cj);
  w.Pack(source, false);
  testsupport::LogCapture log;
  w.Restart();
  ASSERT_TRUE(w.RunUntil([&] { return w.Loaded(); }));
  EXPECT_TRUE(w.flow->isClearCache);
  EXPECT_TRUE(LogHas(log, "清除缓存"));
  EXPECT_TRUE(LogHas(log, "正在解包文件:>files.txt"));
  EXPECT_FALSE(fs::exists(w.writable() / "stale" / "old.bin"));
  EXPECT_EQ(w.states, Seq({State::loadFiles, State::checkUpdate, State::extractFiles, State::downLoad, State::loadSucess}));
  EXPECT_EQ(w.Stored("clearCache"), "2");
  ExpectStoredMd5sTrue(w, 6);
}

TEST_F(UpdateFlow, TheFirstCacheMarkerEverSeenWipesNothing) {
  w.Pack(SourceDir(), true);
  w.Boot();
  ASSERT_TRUE(w.RunUntil([&] { return w.Loaded(); }));
  eng::PlayerPrefs::DeleteKey("clearCache");
  eng::PlayerPrefs::Save();
  testsupport::WriteFile(w.writable() / "keep.bin", "keep");
  w.Restart();
  ASSERT_TRUE(w.RunUntil([&] { return w.Loaded(); }));
  EXPECT_FALSE(w.flow->isClearCache);
  EXPECT_TRUE(fs::exists(w.writable() / "keep.bin"));
  EXPECT_EQ(w.Stored("clearCache"), "1");
}

struct ForceCase {
  const char* required;
  const char* app;
  bool forced;
};

void PrintTo(const ForceCase& c, std::ostream* os) { *os << c.required << " vs " << c.app; }

class ForcedUpdate : public UpdateFlow, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(ForcedUpdate, OnlyAnOlderAppIsStoppedAtTheDialog) {
  const ForceCase c = GetParam();
  w.Pack(SourceDir(), true);
  eng::Application::SetVersion(c.app);
  app::PemvoSDKConfig::ForceVersion = c.required;
  app::PemvoSDKConfig::ForceVersionNotice = "Please update to {0}.";
  app::PemvoSDKConfig::ForceGoogleUrl = "https://store.example/app";
  w.Boot();
  if (!c.forced) {
    ASSERT_TRUE(w.RunUntil([&] { return w.Loaded(); }));
    EXPECT_TRUE(w.Dialogs().empty());
    return;
  }
  ASSERT_TRUE(w.RunUntil([&] { return !w.Dialogs().empty(); }));
  w.Step(60);
  EXPECT_EQ(w.states, Seq({State::loadFiles, State::checkUpdate}));
  const auto dialogs = w.Dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].kind, "ok");
  EXPECT_EQ(dialogs[0].title, "UpdateNotice");
  EXPECT_EQ(dialogs[0].msg, std::string("Please update to ") + c.required + ".");
  EXPECT_FALSE(eng::Application::quitRequested());
  w.Confirm();
  EXPECT_EQ(eng::Application::OpenedUrls(), std::vector<std::string>{"https://store.example/app"});
  EXPECT_TRUE(eng::Application::quitRequested());
  EXPECT_FALSE(w.Loaded());
}

INSTANTIATE_TEST_SUITE_P(Versions, ForcedUpdate,
                         ::testing::Values(ForceCase{"1.10", "1.9.5", false},   // 195 is not below 110
                                           ForceCase{"2.0", "1.9.5", false},    // nor below 20
                                           ForceCase{"1.9.6", "1.9.5", true},   // 195 < 196
                                           ForceCase{"1.0.1", "1.0.0", true},
                                           ForceCase{"1.0.0", "1.0.0", false},  // the same text
                                           ForceCase{"", "1.0.0", false},       // none required
                                           ForceCase{"1.x", "1.0.0", false}),  // not digits: logged, not forced
                         [](const ::testing::TestParamInfo<ForceCase>& p) { return "case" + std::to_string(p.index); });

TEST_F(UpdateFlow, TheRelayStoresPromptsAsksAndForwards) {
  w.Pack(SourceDir(), true);
  w.Boot();
  ASSERT_TRUE(w.RunUntil([&] { return w.Loaded(); }));
  auto* dl = content::ResDownLoadManager::Instance();
  w.events.clear();
  dl->AddNotify(7005, {eng::Value("x.brelpak"), eng::Value("0123456789abcdef0123456789abcdef")});
  dl->AddNotify(7006);
  w.Step(2);  // the prompt is on screen from the next frame's start
  EXPECT_EQ(w.Stored("x.brelpak"), "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(uiprobe::Prompt(), "Downloading error...");
  dl->AddNotify(7007);
  w.Step();
  EXPECT_EQ(uiprobe::Prompt(), "");
  EXPECT_TRUE(w.events.empty());  // none of the three reaches the bus
  dl->AddNotify(7001, {eng::Value(0.85), eng::Value(int32_t{2}), eng::Value(int64_t{5}), eng::Value(int64_t{10})});
  dl->AddNotify(7008);
  w.Step();
  ASSERT_EQ(w.events.size(), 2u);
  EXPECT_EQ(w.events[0].first, 7001);
  EXPECT_EQ(w.events[0].second.at(0).AsDouble(), 0.85);
  EXPECT_EQ(w.events[1].first, 7008);
  auto dialogs = w.Dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].msg, ui::Multiple::GetTextByKey("Network_error"));
  EXPECT_EQ(dialogs[0].title, "Network_errorTitle");
  EXPECT_EQ(dialogs[0].confirm, "Network_try");
  EXPECT_EQ(dialogs[0].cancel, "quit");
  dl->PauseDownLoad = true;
  w.Confirm();
  EXPECT_FALSE(dl->PauseDownLoad.load());
  EXPECT_TRUE(w.Dialogs().empty());
  dl->AddNotify(7008);
  w.Step();
  w.Cancel();
  EXPECT_TRUE(eng::Application::quitRequested());
}

TEST_F(UpdateFlow, DownloadStatusOfAModule) {
  w.Pack(SourceDir(), true);
  w.Boot();
  ASSERT_TRUE(w.RunUntil([&] { return w.Loaded(); }));
  EXPECT_EQ(w.flow->GetDownLoadStatus(1), 0);
  EXPECT_EQ(w.flow->GetDownLoadStatus(2), 1);  // not shipped, not queued
  devserver::Fault stall;
  stall.stall = true;
  w.server.SetFault("/hot/Android/Android/package_story.brelpak", stall);
  w.flow->AddDownLoadModule(2);
  EXPECT_EQ(w.flow->GetDownLoadStatus(2), 2);
  w.server.ClearFaults();
  ASSERT_TRUE(w.RunUntil([&] {
    return w.flow->GetDownLoadStatus(2) == 0 && w.HasKey("package_story.brelpak") && w.HasKey("story_ui.brelpak");
  }));
  // The module's files and their MD5s are in; its download went over the bus without a new state.
  ExpectStoredMd5sTrue(w, 8);
  EXPECT_EQ(w.states.back(), static_cast<int>(State::loadSucess));
}

TEST_F(UpdateFlow, ALaterInitRunsTheFinishedStateAgainAndTheGameStartsOnce) {
  w.Pack(SourceDir(), true);
  w.Boot();
  ASSERT_TRUE(w.RunUntil([&] { return w.Loaded(); }));
  w.flow->Init();
  ASSERT_TRUE(w.RunUntil([&] { return w.startGames == 2; }));
  EXPECT_EQ(w.states, Seq({State::loadFiles, State::checkUpdate, State::extractFiles, State::downLoad, State::loadSucess,
                           State::loadSucess}));
  EXPECT_EQ(w.startGames, 2);  // the hook is called; the hub's StartGame starts the game once
}

TEST_F(UpdateFlow, TheSceneSwitchReleasesTheModuleInitObject) {
  w.Pack(SourceDir(), true);
  w.Boot();
  ASSERT_TRUE(w.RunUntil([&] { return w.Loaded(); }));
  ASSERT_NE(update::MoudleManager::ModuleInitObject(), nullptr);
  w.scenes->AddDocument("Other", R"({"objects": [{"name": "OtherRoot"}]})");
  w.flow->LoadScene("Other");
  ASSERT_TRUE(w.RunUntil([&] { return update::MoudleManager::ModuleInitObject() == nullptr; }, 30));
  EXPECT_NE(eng::GameObject::Find("OtherRoot"), nullptr);
  EXPECT_EQ(w.Trace(), "BaseRequire,package_share,package_lobby,package_plotplayer,package_lobby,gc:package_lobby");
  EXPECT_FALSE(script::ResouseManager::GetShareObjs().empty());  // module 1's bundles stay
}

TEST_F(UpdateFlow, AtlasRequestsAreAnsweredFromTheModulesBundles) {
  w.Pack(SourceDir(), true);
  w.Boot();
  ASSERT_TRUE(w.RunUntil([&] { return w.Loaded(); }));
  testsupport::LogCapture log;
  std::shared_ptr<eng::SpriteAtlas> got;
  int answers = 0;
  eng::SpriteAtlasManager::RequestAtlas("Common", [&](std::shared_ptr<eng::SpriteAtlas> a) {
    got = a;
    ++answers;
  });
  eng::SpriteAtlasManager::RequestAtlas("Nowhere", [&](std::shared_ptr<eng::SpriteAtlas>) { ++answers; });
  w.Step();
  EXPECT_EQ(answers, 1);
  ASSERT_NE(got, nullptr);
  EXPECT_NE(got->GetSprite("btn_ok"), nullptr);
  EXPECT_TRUE(LogHas(log, "获取图集成功 Common"));
  EXPECT_TRUE(LogHas(log, "获取图集失败 Nowhere"));
}

}  // namespace
