// From the start scene's first frame to module 1's scripts, as the player runs it: the remote
// configuration, the login address, the update flow, module 1. Each start-up road, as the dev
// server's switches choose it, with the events seen on the bus in order.
#include <gtest/gtest.h>

#include "content/BookUpdateManager.h"
#include "tests/support/log_capture.h"
#include "tests/support/start_world.h"
#include "tests/support/ui_probe.h"

namespace {

using startworld::StartWorld;
namespace fs = std::filesystem;

std::string Fixture() { return startworld::SourceDir() + "/tests/update/fixtures/source"; }

// The bus: configuration, then the update states 1, 3, 2, 4, 5.
const std::vector<std::string> kStraightRun = {"20002", "7000:1", "7000:3", "7000:2", "7000:4", "7000:5"};

class ToLobby : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(w.started);
    std::string error;
    ASSERT_TRUE(w.Pack(Fixture(), true, &error)) << error;
  }

  size_t AddressRequests() { return w.server.requestCount("/qor/open/loginUrl"); }
  // Frames until `done`, noting each prompt text seen on screen.
  bool RunUntil(const std::function<bool()>& done, double seconds = 30) {
    return w.RunUntil([&] {
      if (auto p = uiprobe::Prompt(); !p.empty() && (prompts.empty() || prompts.back() != p)) prompts.push_back(p);
      return done();
    }, seconds);
  }

  StartWorld w;
  std::vector<std::string> prompts;
};

TEST_F(ToLobby, FirstAndSecondRun) {
  w.Boot();
  ASSERT_TRUE(RunUntil([&] { return w.InLobby() && !w.Trace().empty(); }));
  EXPECT_EQ(w.bus, kStraightRun);
  EXPECT_EQ(w.Trace(), "BaseRequire,package_share,package_lobby,package_plotplayer,package_lobby");
  EXPECT_EQ(uiprobe::Notice(), nullptr);
  // The answer filled the configuration.
  EXPECT_EQ(app::GameConfig::HotfixVersion, 1);
  EXPECT_EQ(app::GameConfig::webAddress, w.server.baseUrl() + "/hot/Android/");
  EXPECT_EQ(app::GameConfig::CdnResUrl, w.server.baseUrl() + "/cdn/1");
  EXPECT_EQ(app::GameConfig::LoginURL, w.server.baseUrl() + "/login");
  EXPECT_EQ(content::BookResDownLoadManager::Instance()->baseURL(), w.server.baseUrl() + "/cdn/1");
  EXPECT_EQ(AddressRequests(), 1u);
  // The quick login went out.
  ASSERT_TRUE(RunUntil([&] { return app::PemvoSDKConfig::QuickLoginSuc; }, 10));

  w.End();
  w.Boot();
  testsupport::LogCapture log;
  ASSERT_TRUE(RunUntil([&] { return w.InLobby() && !w.Trace().empty(); }));
  EXPECT_EQ(w.bus, kStraightRun);
  for (const auto& t : log.texts()) EXPECT_EQ(t.find("正在解包文件"), std::string::npos) << t;
  EXPECT_TRUE(uiprobe::Dialogs().empty());
}

TEST_F(ToLobby, AMaintenanceWindowHoldsTheLoginAddressUntilItEnds) {
  ASSERT_TRUE(w.switches().Set("maintenance=1"));
  w.Boot();
  ASSERT_TRUE(RunUntil([&] { return uiprobe::Notice() != nullptr; }));
  RunUntil([] { return false; }, 0.5);
  ASSERT_NE(uiprobe::Notice(), nullptr);
  EXPECT_EQ(uiprobe::Notice()->conf.gameMaintenance.state, "1");
  EXPECT_TRUE(uiprobe::Notice()->isWeiHu);  // counting down
  EXPECT_EQ(AddressRequests(), 0u);
  EXPECT_EQ(w.bus, std::vector<std::string>{"20002"});
  // The window is over; the notice's refresh button loads the configuration again.
  ASSERT_TRUE(w.switches().Set("maintenance=0"));
  uiprobe::Notice()->ConfireBtnClick();
  ASSERT_TRUE(RunUntil([&] { return w.InLobby(); }));
  EXPECT_EQ(uiprobe::Notice(), nullptr);
  EXPECT_EQ(AddressRequests(), 1u);
  std::vector<std::string> expected = {"20002", "20002", "7000:1", "7000:3", "7000:2", "7000:4", "7000:5"};
  EXPECT_EQ(w.bus, expected);
}

TEST_F(ToLobby, TheEndOfMaintenanceAsksForTheLoginAddress) {
  ASSERT_TRUE(w.switches().Set("maintenance=1"));
  w.Boot();
  ASSERT_TRUE(RunUntil([&] { return uiprobe::Notice() != nullptr; }));
  ASSERT_TRUE(w.switches().Set("maintenance=0"));
  app::GameEvent::SendEvent(app::GameEventType::Weihu_finish);  // as the notice sends it
  app::GameEvent::SendEvent(app::GameEventType::Weihu_finish);  // twice: one request all the same
  ASSERT_TRUE(RunUntil([&] { return w.InLobby(); }));
  EXPECT_EQ(AddressRequests(), 1u);
  std::vector<std::string> expected = {"20002", "8001", "8001", "7000:1", "7000:3", "7000:2", "7000:4", "7000:5"};
  EXPECT_EQ(w.bus, expected);
}

TEST_F(ToLobby, AWhiteListedUserPassesTheMaintenanceWindow) {
  ASSERT_TRUE(w.switches().Set("maintenance=1"));
  ASSERT_TRUE(w.switches().Set("white_user=reader-7"));
  w.Boot();
  eng::PlayerPrefs::SetString("amorvale_PemvoSDKLastLoginId", "reader-7");
  ASSERT_TRUE(RunUntil([&] { return w.InLobby(); }));
  EXPECT_EQ(w.bus, kStraightRun);
  EXPECT_EQ(uiprobe::Notice(), nullptr);
}

TEST_F(ToLobby, AReviewBuildTakesTheReviewVersions) {
  ASSERT_TRUE(w.switches().Set("review=1"));
  w.Boot();
  ASSERT_TRUE(RunUntil([&] { return w.InLobby(); }));
  EXPECT_EQ(w.bus, kStraightRun);
  EXPECT_TRUE(app::PemvoSDKConfig::openReview);
  EXPECT_EQ(app::PemvoSDKConfig::openReviewVersion, "1.0.0");
  EXPECT_EQ(app::GameConfig::configVersion, 101);
  EXPECT_EQ(app::GameConfig::HotfixVersion, 101);
  EXPECT_EQ(app::GameConfig::CdnResUrl, w.server.baseUrl() + "/cdn/101");
}

TEST_F(ToLobby, AForcedUpdateStopsAtItsDialog) {
  ASSERT_TRUE(w.switches().Set("force_version=9.9.9"));
  w.Boot();
  ASSERT_TRUE(RunUntil([&] { return !uiprobe::Dialogs().empty(); }));
  RunUntil([] { return false; }, 0.3);
  EXPECT_EQ(w.bus, (std::vector<std::string>{"20002", "7000:1", "7000:3"}));
  EXPECT_FALSE(w.InLobby());
  const auto dialogs = uiprobe::Dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0]->data.titleKey, "UpdateNotice");
  dialogs[0]->OKBtnClick();
  EXPECT_TRUE(eng::Application::quitRequested());
  ASSERT_FALSE(eng::Application::OpenedUrls().empty());
  EXPECT_EQ(eng::Application::OpenedUrls().back(), app::PemvoSDKConfig::ForceGoogleUrl);
}

TEST_F(ToLobby, ACacheWipeRebuildsTheWritableFolderInTheSameRun) {
  w.Boot();
  ASSERT_TRUE(RunUntil([&] { return w.InLobby(); }));
  w.End();
  // The server's cache marker changes.
  const fs::path source = w.root.path() / "source";
  fs::copy(Fixture(), source, fs::copy_options::recursive);
  std::string cj = testsupport::ReadFile(source / "content.json");
  cj.replace(cj.find("\"clearCache\": \"1\""), 17, "\"clearCache\": \"2\"");
  testsupport::WriteFile(source / "content.json", cj);
  ASSERT_TRUE(w.Pack(source.string(), false));
  testsupport::WriteFile(w.writable() / "Android" / "stale.brelpak", "stale");
  w.Boot();
  ASSERT_TRUE(RunUntil([&] { return w.InLobby(); }));
  EXPECT_EQ(w.bus, kStraightRun);
  EXPECT_TRUE(w.flow()->isClearCache);
  EXPECT_FALSE(fs::exists(w.writable() / "Android" / "stale.brelpak"));
  EXPECT_TRUE(fs::exists(w.writable() / "files.txt"));
}

TEST_F(ToLobby, TheBookCatalogueHandsOverToTheUpdateFlowWhichLoadsModuleOneAgain) {
  // The content server's catalogue, where the login address points the book downloader.
  testsupport::WriteFile(w.root.path() / "server/cdn/1/upload/book-app/app.json",
                         R"({"loading": {"list": [{"uri": "pictures/night.png"}]}})");
  testsupport::WriteFile(w.root.path() / "server/cdn/1/upload/book-app/book-tag-list.json", R"({"tags": []})");
  w.Boot();
  ASSERT_TRUE(RunUntil([&] { return w.InLobby() && !w.Trace().empty(); }));
  auto* client = net::NetWorkManager::Instance()->currentClient().get();
  const auto& books = app::GameManager::Instance()->bookMar();
  ASSERT_FALSE(eng::IsNull(books));
  books->Init();
  ASSERT_TRUE(RunUntil([&] { return w.bus.size() > kStraightRun.size(); }));
  RunUntil([] { return false; }, 0.3);
  std::vector<std::string> expected = kStraightRun;
  expected.push_back("7000:5");  // the finished state again: module 1 is loaded once more
  EXPECT_EQ(w.bus, expected);
  EXPECT_EQ(eng::PlayerPrefs::GetString("app.json"), R"({"loading": {"list": [{"uri": "pictures/night.png"}]}})");
  // The game was started once: the network manager's client is the same one.
  EXPECT_EQ(net::NetWorkManager::Instance()->currentClient().get(), client);
  EXPECT_EQ(w.Trace(), "BaseRequire,package_share,package_lobby,package_plotplayer,package_lobby,package_share,package_lobby,"
                       "package_plotplayer,package_lobby");
}

TEST_F(ToLobby, ACatalogueThatIsNotServedShowsTheDownloadErrorPrompt) {
  // No catalogue files on the content server: the book downloader's request fails and the reader
  // sees the prompt of the UI shell.
  w.Boot();
  ASSERT_TRUE(RunUntil([&] { return w.InLobby(); }));
  const auto& books = app::GameManager::Instance()->bookMar();
  ASSERT_FALSE(eng::IsNull(books));
  books->Init();
  ASSERT_TRUE(RunUntil([&] { return !prompts.empty() && prompts.back() == "Downloading error..."; }, 20));
}

struct BadAnswer {
  const char* mode;
};
void PrintTo(const BadAnswer& c, std::ostream* os) { *os << c.mode; }
class BadLoginAddress : public ToLobby, public ::testing::WithParamInterface<BadAnswer> {};

TEST_P(BadLoginAddress, IsAskedForAgainEveryThreeSecondsUntilItIsRight) {
  ASSERT_TRUE(w.switches().Set(std::string("answer=") + GetParam().mode));
  w.Boot();
  testsupport::LogCapture log;
  // Three failed answers: each a prompt, then the next request 3 s of game time later.
  ASSERT_TRUE(RunUntil([&] { return AddressRequests() >= 3; }, 60));
  ASSERT_FALSE(prompts.empty());
  EXPECT_EQ(prompts.front(), "Network error");
  bool warned = false;
  for (const auto& e : log.entries()) warned = warned || e.text.starts_with("Error HttpPost: ");
  EXPECT_TRUE(warned);
  EXPECT_EQ(w.bus, std::vector<std::string>{"20002"});  // no update run yet
  ASSERT_TRUE(w.switches().Set("answer=ok"));
  ASSERT_TRUE(RunUntil([&] { return w.InLobby(); }, 60));
  EXPECT_EQ(w.bus, kStraightRun);
}

INSTANTIATE_TEST_SUITE_P(Answers, BadLoginAddress,
                         ::testing::Values(BadAnswer{"fail"}, BadAnswer{"refused"}, BadAnswer{"notjson"}, BadAnswer{"empty"},
                                           BadAnswer{"wrongshape"}, BadAnswer{"huge"}),
                         [](const ::testing::TestParamInfo<BadAnswer>& p) { return std::string(p.param.mode); });

TEST_F(ToLobby, AFailedConfigurationUsesNoCopyAndAsksForTheAddressAtOnce) {
  w.server.sdk()->SetSwitchSpec("config=fail", nullptr);
  w.Boot();
  ASSERT_TRUE(RunUntil([&] { return w.InLobby(); }));
  EXPECT_EQ(w.bus.front(), "20001");
  EXPECT_EQ(uiprobe::Notice(), nullptr);  // nothing read, no dialog touched
}

}  // namespace
