// BookUpdateManager against the dev server with the frames stepped by hand: both catalogue files
// stored, the first loading picture sent, the hand-over; a failed file retried as a pair after the
// wait; catalogue texts that are not what the shell reads; Init again.
#include <gtest/gtest.h>

#include <fstream>

#include "content/BookUpdateManager.h"
#include "content/ContentEnv.h"
#include "content/TransientPrompt.h"
#include "content_env.h"
#include "core/GameConfig.h"
#include "core/GameEvent.h"
#include "engine/engine.h"
#include "engine/settings_store.h"
#include "tests/engine_web/web_test_support.h"
#include "tests/support/log_capture.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using content::BookUpdateManager;
using testing_content::ReadFile;
using testing_content::WriteFile;

const fs::path kCatalogue = fs::path(CONTENT_FIXTURES) / "books" / "upload" / "book-app";

class Catalogue : public webtest::DevServerTest {
 protected:
  void SetUp() override {
    webtest::DevServerTest::SetUp();
    testing_content::UseDataRoot(data_.str());
    app::GameConfig::CdnResUrl = base;
    app::GameEvent::RegisterEvent("test", app::GameEventType::Loading_Refresh,
                                  [this](const eng::ValueArray& args) { refreshes.push_back(args.at(0).AsText()); });
    content::TransientPrompt::show = [this](const std::string& text) { prompts.push_back("show " + text); };
    content::TransientPrompt::hide = [this] { prompts.push_back("hide"); };
    host_ = eng::GameObject::Create("GameManager");
    books = host_->AddComponent<BookUpdateManager>();
    books->startResourceUpdate = [this] { ++handOvers; };
  }
  void TearDown() override {
    content::TransientPrompt::show = nullptr;
    content::TransientPrompt::hide = nullptr;
    app::GameEvent::RemoveEvent(std::nullopt);
    engine.DestroyAll();
    content::env::ClearStore();
    eng::PlayerPrefs::Close();
    app::GameConfig::CdnResUrl.clear();
    webtest::DevServerTest::TearDown();
  }
  // Serves the two catalogue files with these texts.
  void Serve(const std::string& app, const std::string& tags) {
    WriteFile(content.path() / "upload/book-app/app.json", app);
    WriteFile(content.path() / "upload/book-app/book-tag-list.json", tags);
  }
  bool UntilHandOvers(int n) {
    return webtest::StepUntil(engine, [&] { return handOvers >= n; });
  }
  // Steps `seconds` of game time.
  void StepGameTime(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      engine.Step(1.0 / 60);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }

  testsupport::TempDir data_;
  std::shared_ptr<eng::GameObject> host_;
  std::shared_ptr<BookUpdateManager> books;
  std::vector<std::string> refreshes, prompts;
  int handOvers = 0;
};

TEST_F(Catalogue, BothFilesStoredThenTheFirstPictureAndTheHandOver) {
  const std::string app = ReadFile(kCatalogue / "app.json"), tags = ReadFile(kCatalogue / "book-tag-list.json");
  Serve(app, tags);
  EXPECT_EQ(BookUpdateManager::Instance(), books.get());
  EXPECT_EQ(books->updateStatu, BookUpdateManager::BookUpdateType::loadconfig);
  testsupport::LogCapture log;
  books->Init();
  EXPECT_EQ(books->configDownLoadUrl, base + "/upload/book-app/");
  ASSERT_TRUE(UntilHandOvers(1));
  EXPECT_EQ(handOvers, 1);
  EXPECT_EQ(books->updateStatu, BookUpdateManager::BookUpdateType::loadSucess);
  EXPECT_EQ(content::env::GetString("app.json"), app);
  EXPECT_EQ(content::env::GetString("book-tag-list.json"), tags);
  EXPECT_EQ(refreshes, std::vector<std::string>{R"({"uri":"/upload/loading/lantern.png"})"});
  EXPECT_EQ(prompts, std::vector<std::string>{"hide"});
  const auto lines = log.texts();
  const std::vector<std::string> expected = {"---------------加载配置文件", "正在加载 app.json", base + "/upload/book-app/app.json",
                                             "正在加载 book-tag-list.json", base + "/upload/book-app/book-tag-list.json"};
  auto at = lines.begin();
  for (const auto& e : expected) {
    at = std::find(at, lines.end(), e);
    EXPECT_NE(at, lines.end()) << e;
  }
}

TEST_F(Catalogue, AFailedFileFetchesThePairAgainAfterTheWait) {
  Serve(R"({"loading":{"list":[{"uri":"a.png"}]}})", R"({"tags":[]})");
  server.SetFault("/upload/book-app/book-tag-list.json", {.status = 500});
  books->Init();
  ASSERT_TRUE(webtest::StepUntil(engine, [&] { return prompts.size() == 2; }));
  EXPECT_EQ(prompts, (std::vector<std::string>{"hide", "show Downloading error..."}));
  EXPECT_EQ(refreshes.size(), 1u);
  EXPECT_TRUE(content::env::GetString("app.json"));
  EXPECT_FALSE(content::env::GetString("book-tag-list.json"));
  server.ClearFaults();
  // Nothing for the five seconds of game time, then both files again from the first.
  StepGameTime(4.8);
  EXPECT_EQ(server.requestCount("/upload/book-app/app.json"), 1u);
  ASSERT_TRUE(UntilHandOvers(1));
  EXPECT_EQ(server.requestCount("/upload/book-app/app.json"), 2u);
  EXPECT_EQ(refreshes.size(), 2u);
  EXPECT_EQ(content::env::GetString("book-tag-list.json"), R"({"tags":[]})");
}

TEST_F(Catalogue, AStalledFileTimesOutAndIsFetchedAgain) {
  Serve("{}", "{}");
  BookUpdateManager::requestTimeoutMs = 300;
  server.SetFault("/upload/book-app/app.json", {.stall = true});
  books->Init();
  ASSERT_TRUE(webtest::StepUntil(engine, [&] { return prompts.size() == 2; }));
  server.ClearFaults();
  ASSERT_TRUE(UntilHandOvers(1));
  BookUpdateManager::requestTimeoutMs = 10000;
}

// What "app.json" holds decides whether a picture goes to the loading screen; it is stored as it
// came in every case, for the scripts.
TEST_F(Catalogue, OnlyAFirstPictureObjectIsSent) {
  const std::string deep = R"({"loading":{"list":[{"uri":"a","x":)" + std::string(50000, '[') + std::string(50000, ']') + "}]}}";
  const std::pair<std::string, const char*> cases[] = {
      {"{}", nullptr},
      {R"({"loading":{}})", nullptr},
      {R"({"loading":{"list":[]}})", nullptr},
      {R"({"loading":{"list":["x.png"]}})", nullptr},
      {R"({"loading":[{"uri":"a"}]})", nullptr},
      {"not json {", nullptr},
      {"[1,2]", nullptr},
      {deep, nullptr},
      {"\xEF\xBB\xBF{\"loading\":{\"list\":[{\"uri\":\"b.png\",\"w\":2},{\"uri\":\"c.png\"}]}}", R"({"uri":"b.png","w":2})"},
  };
  int n = 0;
  for (const auto& [app, sent] : cases) {
    SCOPED_TRACE(app.substr(0, 60));
    Serve(app, "{}");
    refreshes.clear();
    books->Init();
    ASSERT_TRUE(UntilHandOvers(++n));
    EXPECT_EQ(refreshes.size(), sent ? 1u : 0u);
    if (sent && !refreshes.empty()) {
      EXPECT_EQ(refreshes[0], sent);
    }
    // The text as the scripts read it (a byte-order mark dropped).
    const std::string stored = app.rfind("\xEF\xBB\xBF", 0) == 0 ? app.substr(3) : app;
    EXPECT_EQ(content::env::GetString("app.json"), stored);
  }
}

TEST_F(Catalogue, InitAgainFetchesAgainAndHandsOverAgain) {
  Serve("{}", "{}");
  books->Init();
  ASSERT_TRUE(UntilHandOvers(1));
  books->Init();
  books->Init();  // a run going on is replaced, not doubled
  ASSERT_TRUE(UntilHandOvers(2));
  webtest::StepFor(engine, std::chrono::milliseconds(100));
  EXPECT_EQ(handOvers, 2);
  EXPECT_EQ(server.requestCount("/upload/book-app/book-tag-list.json"), 2u);
  // Without a hand-over wired, the end of a run only says so.
  books->startResourceUpdate = nullptr;
  testsupport::LogCapture log;
  books->Init();
  ASSERT_TRUE(webtest::StepUntil(engine, [&] { return log.Contains("BookUpdateManager: no resource update flow to hand over to"); }));
}

}  // namespace
