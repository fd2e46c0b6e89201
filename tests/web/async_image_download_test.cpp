#include "core/AppConfig.h"
#include "core/GameConfig.h"
#include "engine/application.h"
#include "tests/engine_web/web_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "web/AsyncImageDownload.h"

namespace {

using web::AsyncImageDownload;
namespace fs = std::filesystem;

// Stands in for an on-screen image: a component whose sprite and colour the loader sets.
struct FakeImage {
  std::shared_ptr<eng::Behaviour> component;
  std::shared_ptr<eng::Sprite> sprite;
  eng::Color color{1, 0, 0, 0.5f};
  int shown = 0;
  web::ImageTarget Target() {
    return {component, [this](std::shared_ptr<eng::Sprite> s) {
              sprite = std::move(s);
              ++shown;
            },
            [this](eng::Color c) { color = c; }};
  }
};

class ImageCacheTest : public webtest::DevServerTest {
 protected:
  void SetUp() override {
    DevServerTest::SetUp();
    eng::Application::ResetForTests();
    app::AppConfig::ResetForTests();
    app::GameConfig::ResetForTests();
    eng::Application::SetPlatform(eng::RuntimePlatform::Android);
    eng::Application::SetPersistentDataPath(data.str());
    app::GameConfig::CdnResUrl = Url("/cdn");
    go = eng::GameObject::Create("GameManager");
    loader = go->AddComponent<AsyncImageDownload>();
    image.component = eng::GameObject::Create("image")->AddComponent<eng::Behaviour>();
    engine.Step(1.0 / 60);  // Start: the paths are set
  }
  void TearDown() override {
    app::GameConfig::ResetForTests();
    app::AppConfig::ResetForTests();
    eng::Application::ResetForTests();
    DevServerTest::TearDown();
  }
  fs::path CacheFile(const std::string& url) const { return fs::path(loader->SavePath + url); }
  bool Until(const std::function<bool()>& f) { return webtest::StepUntil(engine, f); }

  testsupport::TempDir data;
  std::shared_ptr<eng::GameObject> go;
  std::shared_ptr<AsyncImageDownload> loader;
  FakeImage image;
};

TEST_F(ImageCacheTest, PathsFollowTheDataFolder) {
  EXPECT_EQ(loader->SavePath, data.str() + "/amorvale/Android");
  EXPECT_EQ(loader->LoadPath, "file:///" + data.str() + "/amorvale/Android");
}

TEST_F(ImageCacheTest, AJpegIsDownloadedOnceAndCachedAsPng) {
  auto src = eng::Texture2D::Create(12, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x) src->SetPixel32(x, y, {uint8_t(x * 20), uint8_t(y * 30), 100, 255});
  content.Write("cdn/books/1/cover.jpg", src->EncodeToJPG(90));

  loader->SetAsyncImage("/books/1/cover.jpg", image.Target());
  ASSERT_TRUE(Until([&] { return image.shown == 1; }));
  EXPECT_EQ(server.requestCount("/cdn/books/1/cover.jpg"), 1u);
  ASSERT_NE(image.sprite, nullptr);
  EXPECT_EQ(image.sprite->rect(), (eng::Rect{0, 0, 12, 8}));
  EXPECT_EQ(image.sprite->normalizedPivot(), (eng::Vector2{0, 0}));
  EXPECT_EQ(image.color, eng::Color::white());
  const auto first = image.sprite->texture()->GetPixels32();

  // The cache file holds PNG data under the JPEG's name, and nothing else was left in the folder.
  const std::string cached = testsupport::ReadFile(CacheFile("/books/1/cover.jpg"));
  EXPECT_EQ(eng::DetectImageKind({reinterpret_cast<const uint8_t*>(cached.data()), cached.size()}), eng::ImageKind::PNG);
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(CacheFile("/books/1/cover.jpg").parent_path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);

  // The second request reads the cache and does not touch the network.
  image.color = {0, 0, 0, 0};
  loader->SetAsyncImage("/books/1/cover.jpg", image.Target());
  ASSERT_TRUE(Until([&] { return image.shown == 2; }));
  EXPECT_EQ(server.requestCount(), 1u);
  EXPECT_EQ(image.color, eng::Color::white());
  EXPECT_EQ(image.sprite->texture()->GetPixels32(), first);
}

TEST_F(ImageCacheTest, AnEmptyPathChangesNothing) {
  loader->SetAsyncImage("", image.Target());
  for (int i = 0; i < 3; ++i) engine.Step(1.0 / 60);
  EXPECT_EQ(image.shown, 0);
  EXPECT_FALSE(fs::exists(loader->SavePath));
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(ImageCacheTest, AFailedDownloadLeavesNoFileAndIsTriedAgain) {
  testsupport::LogCapture log;
  loader->SetAsyncImage("/missing.png", image.Target());
  ASSERT_TRUE(Until([&] { return server.requestCount("/cdn/missing.png") == 1 && eng::WebRequest::activeRequestCount() == 0; }));
  engine.Step(1.0 / 60);
  EXPECT_FALSE(fs::exists(CacheFile("/missing.png")));
  EXPECT_EQ(image.shown, 0);
  EXPECT_EQ(image.color, (eng::Color{1, 0, 0, 0.5f}));
  EXPECT_TRUE(log.entries().empty());
  loader->SetAsyncImage("/missing.png", image.Target());
  ASSERT_TRUE(Until([&] { return server.requestCount("/cdn/missing.png") == 2; }));
}

TEST_F(ImageCacheTest, AnUnreadableCacheFileIsReportedAndNotReplaced) {
  fs::create_directories(CacheFile("/x").parent_path());
  { std::ofstream(CacheFile("/broken.png")) << "not a png"; }
  content.Write("cdn/broken.png", eng::Texture2D::Create(2, 2)->EncodeToPNG());
  testsupport::LogCapture log;
  loader->SetAsyncImage("/broken.png", image.Target());
  ASSERT_TRUE(Until([&] { return !log.texts(eng::LogLevel::Info).empty(); }));
  const auto infos = log.texts(eng::LogLevel::Info);
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_EQ(infos[0].rfind("downloading new image:/broken.png\t", 0), 0u) << infos[0];
  EXPECT_EQ(image.shown, 0);
  EXPECT_EQ(server.requestCount(), 0u);
  EXPECT_EQ(testsupport::ReadFile(CacheFile("/broken.png")), "not a png");
}

TEST_F(ImageCacheTest, PathsThatLeaveTheCacheFolderAreRefused) {
  content.Write("cdn/ok.png", eng::Texture2D::Create(2, 2)->EncodeToPNG());
  for (const char* url : {"/../escape.png", "/a/../../escape.png", "/a\\..\\..\\escape.png", "/..", "/x/../y.png"}) {
    SCOPED_TRACE(url);
    testsupport::LogCapture log;
    loader->SetAsyncImage(url, image.Target());
    EXPECT_EQ(log.texts(eng::LogLevel::Error).size(), 1u);
    EXPECT_TRUE(log.Contains("refused the image path"));
  }
  for (int i = 0; i < 3; ++i) engine.Step(1.0 / 60);
  EXPECT_EQ(server.requestCount(), 0u);
  EXPECT_FALSE(fs::exists(data.path() / "amorvale" / "escape.png"));
  EXPECT_FALSE(fs::exists(data.path() / "escape.png"));

  // Before the paths are set the folder is empty: an absolute path would land anywhere.
  auto early = eng::GameObject::Create("early")->AddComponent<AsyncImageDownload>();
  EXPECT_EQ(early->SavePath, "");
  for (const char* url : {"/etc/x.png", "C:/x.png", "\\\\host\\x.png"}) {
    SCOPED_TRACE(url);
    EXPECT_EQ(early->CachePath(url), std::nullopt);
  }
  EXPECT_EQ(early->CachePath("relative/x.png"), std::optional<std::string>("relative/x.png"));
  EXPECT_EQ(loader->CachePath("/ok.png"), std::optional<std::string>(loader->SavePath + "/ok.png"));
}

TEST_F(ImageCacheTest, AtomicWriteReplacesOrLeavesTheOldFile) {
  const fs::path p = data.path() / "pic.png";
  ASSERT_TRUE(AsyncImageDownload::WriteFileAtomically(p.string(), eng::Bytes{'o', 'n', 'e'}));
  ASSERT_TRUE(AsyncImageDownload::WriteFileAtomically(p.string(), eng::Bytes{'t', 'w', 'o'}));
  EXPECT_EQ(testsupport::ReadFile(p), "two");
  testsupport::LogCapture log;
  EXPECT_FALSE(AsyncImageDownload::WriteFileAtomically((data.path() / "no/such/dir/p.png").string(), eng::Bytes{1}));
  EXPECT_FALSE(log.texts(eng::LogLevel::Error).empty());
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(data.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);  // no temporary file left
}

TEST_F(ImageCacheTest, NothingIsShownOnAnImageThatIsGone) {
  content.Write("cdn/late.png", eng::Texture2D::Create(2, 2)->EncodeToPNG());
  server.SetFault("/cdn/late.png", {.delayMs = 50});
  loader->SetAsyncImage("/late.png", image.Target());
  eng::Object::Destroy(image.component->gameObjectPtr());
  ASSERT_TRUE(Until([&] { return fs::exists(CacheFile("/late.png")); }));
  engine.Step(1.0 / 60);
  EXPECT_EQ(image.shown, 0);
}

}  // namespace
