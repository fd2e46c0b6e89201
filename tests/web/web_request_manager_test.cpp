#include <rapidjson/document.h>

#include <string>

#include "core/HttpClientSettings.h"
#include "tests/engine_web/web_test_support.h"
#include "tests/support/log_capture.h"
#include "web/WebRequestManager.h"

namespace {

using eng::WebRequest;
using webtest::Wav;
using web::HeaderMap;
using web::WebRequestManager;

// The request's log line: the URL, thirteen spaces, then the time as a number.
bool IsRequestLogLine(const std::string& line, const std::string& url) {
  const std::string head = url + std::string(13, ' ');
  return line.size() > head.size() && line.compare(0, head.size(), head) == 0 &&
         line.find_first_not_of("0123456789.eE+-", head.size()) == std::string::npos;
}

class ManagerTest : public webtest::DevServerTest {
 protected:
  void SetUp() override {
    DevServerTest::SetUp();
    app::HttpClientSettings::SetDefaultConnectionLimit(100);  // as the start-up does
    go = eng::GameObject::Create("GameManager");
    mgr = go->AddComponent<WebRequestManager>();
  }
  void TearDown() override {
    WebRequestManager::requestTimeoutMs = WebRequestManager::kDefaultRequestTimeoutMs;
    app::HttpClientSettings::SetDefaultConnectionLimit(2);
    DevServerTest::TearDown();
  }
  bool Until(const std::function<bool()>& f, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return webtest::StepUntil(engine, f, limit);
  }
  static rapidjson::Document Json(const std::shared_ptr<WebRequest>& r) {
    rapidjson::Document d;
    d.Parse(r->downloadHandler()->text().c_str());
    return d;
  }
  static std::string Header(const rapidjson::Document& echo, const char* name) {
    const auto& h = echo["headers"];
    return h.HasMember(name) ? h[name].GetString() : std::string("<absent>");
  }

  std::shared_ptr<eng::GameObject> go;
  std::shared_ptr<WebRequestManager> mgr;
};

TEST_F(ManagerTest, InstanceIsTheLatestManager) {
  EXPECT_EQ(WebRequestManager::Instance(), mgr.get());
  auto other = eng::GameObject::Create("other")->AddComponent<WebRequestManager>();
  EXPECT_EQ(WebRequestManager::Instance(), other.get());
  ASSERT_NE(mgr->stopWatch, nullptr);
  EXPECT_FALSE(mgr->stopWatch->IsRunning());
}

struct BasicCase {
  const char* name;
  std::function<void(WebRequestManager&, const std::string&, WebRequestManager::RequestCallback, const HeaderMap&)> call;
  const char* method;
  const char* body;
  bool logs;
};

TEST_F(ManagerTest, BasicRequestsSendTheirMethodBodyAndHeaders) {
  const std::string json = R"({"name":"\u00e9","n":1})";
  const std::vector<BasicCase> cases = {
      {"Get", [](auto& m, auto& u, auto cb, auto& h) { m.Get(u, cb, h); }, "GET", "", true},
      {"PostJson", [&](auto& m, auto& u, auto cb, auto& h) { m.PostJson(u, json, cb, h); }, "POST", json.c_str(), true},
      {"PutJson", [&](auto& m, auto& u, auto cb, auto& h) { m.PutJson(u, json, cb, h); }, "PUT", json.c_str(), true},
      {"DeleteJson", [&](auto& m, auto& u, auto cb, auto& h) { m.DeleteJson(u, json, cb, h); }, "DELETE", json.c_str(), true},
      {"PostForm",
       [](auto& m, auto& u, auto cb, auto& h) { m.PostForm(u, {eng::MultipartFormDataSection("k", "v")}, cb, h); },
       "POST", "", false},
  };
  const HeaderMap headers = {{"X-B", "2"}, {"Authorization", "Bearer t"}, {"X-A", "1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::LogCapture log;
    std::shared_ptr<WebRequest> got;
    const std::string url = Url("/echo/" + std::string(c.name));
    c.call(*mgr, url, [&](std::shared_ptr<WebRequest> r) { got = std::move(r); }, headers);
    // The log line is written before the request goes out, with thirteen spaces and the real time.
    const auto infos = log.texts(eng::LogLevel::Info);
    if (c.logs) {
      ASSERT_EQ(infos.size(), 1u);
      EXPECT_TRUE(IsRequestLogLine(infos[0], url)) << infos[0];
    } else {
      EXPECT_TRUE(infos.empty());
    }
    ASSERT_TRUE(Until([&] { return got != nullptr; }));
    ASSERT_EQ(got->result(), eng::WebRequestResult::Success) << got->error();
    auto echo = Json(got);
    EXPECT_STREQ(echo["method"].GetString(), c.method);
    EXPECT_EQ(std::string(echo["body"].GetString()), c.body);
    EXPECT_EQ(Header(echo, "x-a"), "1");
    EXPECT_EQ(Header(echo, "x-b"), "2");
    EXPECT_EQ(Header(echo, "authorization"), "Bearer t");
    EXPECT_EQ(Header(echo, "expect"), "<absent>");  // no 100-continue handshake
    EXPECT_EQ(got->timeoutMs(), 5000);
    if (std::string(c.name) == "PostForm") {
      EXPECT_EQ(echo["files"].Size(), 1u);
      EXPECT_EQ(Header(echo, "content-type").rfind("multipart/form-data", 0), 0u);
    } else if (std::string(c.name) != "Get") {
      EXPECT_EQ(Header(echo, "content-type"), "application/octet-stream");  // the web stack's default
    }
  }
  // The header map's order is the order on the request.
  std::shared_ptr<WebRequest> ordered;
  mgr->Get(Url("/echo"), [&](auto r) { ordered = r; }, headers);
  ASSERT_TRUE(Until([&] { return ordered != nullptr; }));
  ASSERT_EQ(ordered->requestHeaders().size(), 3u);
  EXPECT_EQ(ordered->requestHeaders()[0].first, "X-B");
  EXPECT_EQ(ordered->requestHeaders()[2].first, "X-A");
}

TEST_F(ManagerTest, AnEmptyHeaderMapSetsNoHeader) {
  std::shared_ptr<WebRequest> none, empty;
  mgr->Get(Url("/echo"), [&](auto r) { none = r; });
  mgr->Get(Url("/echo"), [&](auto r) { empty = r; }, HeaderMap{});
  ASSERT_TRUE(Until([&] { return none && empty; }));
  EXPECT_TRUE(none->requestHeaders().empty());
  EXPECT_TRUE(empty->requestHeaders().empty());
  EXPECT_EQ(Json(none)["headers"].MemberCount(), Json(empty)["headers"].MemberCount());
}

TEST_F(ManagerTest, HttpErrorsAndNetworkErrorsReachTheCallback) {
  // Long enough that the answered request never times out on a loaded machine (sanitizer builds
  // running in parallel), short enough for the stalled one.
  WebRequestManager::requestTimeoutMs = 2000;
  server.SetFault("/stall", {.stall = true});
  webtest::RefusingPort refusing;
  std::shared_ptr<WebRequest> notFound, stalled, refused;
  mgr->Get(Url("/status/404"), [&](auto r) { notFound = r; });
  mgr->PostJson(Url("/stall"), "{}", [&](auto r) { stalled = r; });
  mgr->DeleteJson("http://127.0.0.1:" + std::to_string(refusing.port()) + "/x", "{}", [&](auto r) { refused = r; });
  ASSERT_TRUE(Until([&] { return notFound && stalled && refused; }));
  EXPECT_TRUE(notFound->isHttpError());
  EXPECT_FALSE(notFound->isNetworkError());
  EXPECT_EQ(notFound->downloadHandler()->text(), "status 404");
  EXPECT_TRUE(stalled->isNetworkError());
  EXPECT_FALSE(stalled->isHttpError());
  EXPECT_TRUE(refused->isNetworkError());
  // Without a callback the outcome is dropped silently.
  mgr->Get(Url("/status/500"), nullptr);
  ASSERT_TRUE(Until([&] { return server.requestCount("/status/500") == 1 && WebRequest::activeRequestCount() == 0; }));
}

// The real five seconds, once: a server that does not answer yields a network error.
TEST_F(ManagerTest, BasicRequestsTimeOutAfterFiveSeconds) {
  server.SetFault("/never", {.stall = true});
  std::shared_ptr<WebRequest> got;
  const auto start = std::chrono::steady_clock::now();
  mgr->Get(Url("/never"), [&](auto r) { got = r; });
  ASSERT_TRUE(Until([&] { return got != nullptr; }, std::chrono::seconds(20)));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(got->isNetworkError());
  EXPECT_EQ(got->error().rfind("Request timeout", 0), 0u) << got->error();
  EXPECT_GE(took, std::chrono::milliseconds(4900));
}

TEST_F(ManagerTest, GetTextureGivesTheTextureOrNone) {
  auto src = eng::Texture2D::Create(3, 2);
  for (auto& p : src->mutablePixels()) p = {1, 2, 3, 255};
  content.Write("a.png", src->EncodeToPNG());
  content.Write("bad.png", std::string("not a picture"));
  std::shared_ptr<eng::Texture2D> good, missing, bad;
  int calls = 0;
  mgr->GetTexture(Url("/a.png"), [&](auto t) { good = t; ++calls; });
  mgr->GetTexture(Url("/missing.png"), [&](auto t) { missing = t; ++calls; });
  mgr->GetTexture(Url("/bad.png"), [&](auto t) { bad = t; ++calls; });
  ASSERT_TRUE(Until([&] { return calls == 3; }));
  ASSERT_NE(good, nullptr);
  EXPECT_EQ(good->width(), 3);
  EXPECT_TRUE(good->isReadable());
  EXPECT_EQ(good->GetPixel32(0, 0), (eng::Color32{1, 2, 3, 255}));
  EXPECT_EQ(missing, nullptr);
  EXPECT_EQ(bad, nullptr);
}

TEST_F(ManagerTest, GetTextureAndGetTextAssetWaitWithoutATimeOut) {
  WebRequestManager::requestTimeoutMs = 200;
  server.SetFault("/slow", {.stall = true});
  std::shared_ptr<WebRequest> basic;
  bool texture = false, text = false;
  mgr->GetTexture(Url("/slow"), [&](auto) { texture = true; });
  mgr->GetTextAsset(Url("/slow"), [&](auto) { text = true; });
  mgr->Get(Url("/slow"), [&](auto r) { basic = r; });
  ASSERT_TRUE(Until([&] { return basic != nullptr; }));
  webtest::StepFor(engine, std::chrono::milliseconds(400));  // twice the basic requests' time-out
  EXPECT_FALSE(texture);
  EXPECT_FALSE(text);
  server.ClearFaults();  // the stalled answers go out now
  ASSERT_TRUE(Until([&] { return texture && text; }));
}

TEST_F(ManagerTest, GetTextAssetReleasesTheRequestAfterTheCallback) {
  content.Write("t.txt", std::string("text asset"));
  std::shared_ptr<WebRequest> kept;
  std::string during;
  mgr->GetTextAsset(Url("/t.txt"), [&](auto r) {
    during = r->downloadHandler()->text();
    kept = r;
  });
  ASSERT_TRUE(Until([&] { return kept != nullptr; }));
  EXPECT_EQ(during, "text asset");
  EXPECT_TRUE(kept->isDisposed());
  EXPECT_EQ(kept->downloadHandler(), nullptr);
}

std::shared_ptr<eng::Texture2D> Coordinates(int w, int h) {
  auto t = eng::Texture2D::Create(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) t->SetPixel32(x, y, {uint8_t(x), uint8_t(y), 7, 255});
  return t;
}

TEST_F(ManagerTest, GetTextureCutSamplesBothExamples) {
  auto src = Coordinates(101, 51);
  struct Case {
    float ratio;
    int w, h;
    std::function<std::pair<int, int>(int, int)> from;
  };
  const std::vector<Case> cases = {
      {0.5f, 50, 25, [](int x, int y) { return std::pair{2 * x, 2 * y}; }},
      {2.0f, 202, 102, [](int x, int y) { return std::pair{x / 2, y / 2}; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ratio);
    testsupport::LogCapture log;
    std::shared_ptr<eng::Texture2D> cut;
    mgr->GetTextureCut(src, eng::TextureFormat::RGBA32, c.ratio, [&](auto t) { cut = t; });
    // Lines 1 and 2 come at once; line 3 and the callback at the end of the frame.
    EXPECT_EQ(log.Count(std::string(WebRequestManager::kTextureCut1)), 1u);
    EXPECT_EQ(log.Count(std::string(WebRequestManager::kTextureCut2)), 1u);
    EXPECT_EQ(log.Count(std::string(WebRequestManager::kTextureCut3)), 0u);
    EXPECT_EQ(cut, nullptr);
    engine.Step(1.0 / 60);
    EXPECT_EQ(log.Count(std::string(WebRequestManager::kTextureCut3)), 1u);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->width(), c.w);
    EXPECT_EQ(cut->height(), c.h);
    EXPECT_EQ(cut->mipmapCount(), 1);
    EXPECT_TRUE(cut->isReadable());
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const auto [sx, sy] = c.from(x, y);
        ASSERT_EQ(cut->GetPixel32(x, y), src->GetPixel32(sx, sy)) << x << "," << y;
      }
  }
  // The format is the one asked for: an RGB24 copy is opaque.
  auto translucent = eng::Texture2D::Create(4, 4);
  for (auto& p : translucent->mutablePixels()) p = {9, 9, 9, 10};
  std::shared_ptr<eng::Texture2D> rgb;
  mgr->GetTextureCut(translucent, eng::TextureFormat::RGB24, 1.0f, [&](auto t) { rgb = t; });
  engine.Step(1.0 / 60);
  ASSERT_NE(rgb, nullptr);
  EXPECT_EQ(rgb->format(), eng::TextureFormat::RGB24);
  EXPECT_EQ(rgb->GetPixel32(1, 1).a, 255);
}

TEST_F(ManagerTest, GetAudioClipHandsTheClipOrLogsTheNetworkError) {
  content.Write("a.wav", Wav(2000));
  std::shared_ptr<eng::AudioClip> clip;
  mgr->GetAudioClip(Url("/a.wav"), eng::AudioType::WAV, [&](auto c) { clip = c; });
  ASSERT_TRUE(Until([&] { return clip != nullptr; }));
  EXPECT_EQ(clip->samples(), 2000);
  EXPECT_EQ(clip->loadType(), eng::AudioClipLoadType::CompressedInMemory);

  testsupport::LogCapture log;
  webtest::RefusingPort refusing;
  const std::string url = "http://127.0.0.1:" + std::to_string(refusing.port()) + "/a.wav";
  bool called = false;
  mgr->GetAudioClip(url, eng::AudioType::WAV, [&](auto) { called = true; });
  ASSERT_TRUE(Until([&] { return !log.texts(eng::LogLevel::Error).empty(); }));
  engine.Step(1.0 / 60);
  const auto errors = log.texts(eng::LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("Error loading audio at " + url + "!\nCannot connect to destination host", 0), 0u) << errors[0];
  EXPECT_FALSE(called);
  EXPECT_EQ(WebRequest::activeRequestCount(), 0u);
}

TEST_F(ManagerTest, AFailingOrMissingAudioCallbackCostsTheClip) {
  content.Write("a.wav", Wav(100));
  for (bool withCallback : {true, false}) {
    SCOPED_TRACE(withCallback);
    testsupport::LogCapture log;
    std::shared_ptr<eng::AudioClip> seen;
    WebRequestManager::AudioClipCallback cb;
    if (withCallback)
      cb = [&](auto c) {
        seen = c;
        throw std::runtime_error("callback broke");
      };
    mgr->GetAudioClip(Url("/a.wav"), eng::AudioType::WAV, cb);
    ASSERT_TRUE(Until([&] { return log.Count(std::string(WebRequestManager::kAudioCallbackFailed)) == 1; }));
    const auto errors = log.texts(eng::LogLevel::Error);
    ASSERT_EQ(errors.size(), 2u);
    if (withCallback) {
      EXPECT_EQ(errors[0], "callback broke");
      ASSERT_NE(seen, nullptr);
      EXPECT_TRUE(eng::IsNull(seen));  // destroyed
    }
  }
}

TEST_F(ManagerTest, StreamedClipIsHandedOverAfter1024Bytes) {
  const std::string wav = Wav(3000);
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(wav.size()) + "\r\n\r\n";
  webtest::RawServer raw({{head + wav.substr(0, 1500)}, {wav.substr(1500), true}});
  std::shared_ptr<eng::AudioClip> clip;
  mgr->GetSteamAudioClip(raw.Url("/s.wav"), eng::AudioType::WAV, [&](auto c) { clip = c; });
  ASSERT_TRUE(Until([&] { return clip != nullptr; }));
  EXPECT_EQ(clip->loadState(), eng::AudioDataLoadState::Loading);  // the file is not complete
  EXPECT_LT(clip->samples(), 3000);
  raw.Release();
  ASSERT_TRUE(Until([&] { return clip->loadState() == eng::AudioDataLoadState::Loaded; }));
  EXPECT_EQ(clip->samples(), 3000);

  // A file shorter than 1024 bytes is handed over when its request finishes.
  content.Write("short.wav", Wav(100));
  std::shared_ptr<eng::AudioClip> small;
  mgr->GetSteamAudioClip(Url("/short.wav"), eng::AudioType::WAV, [&](auto c) { small = c; });
  ASSERT_TRUE(Until([&] { return small != nullptr; }));
  EXPECT_EQ(small->samples(), 100);
  EXPECT_EQ(small->loadState(), eng::AudioDataLoadState::Loaded);
}

TEST_F(ManagerTest, StreamedClipErrors) {
  testsupport::LogCapture log;
  webtest::RefusingPort refusing;
  const std::string url = "http://127.0.0.1:" + std::to_string(refusing.port()) + "/m.wav";
  bool called = false;
  mgr->GetSteamAudioClip(url, eng::AudioType::WAV, [&](auto) { called = true; });
  ASSERT_TRUE(Until([&] { return !log.texts(eng::LogLevel::Error).empty(); }));
  EXPECT_EQ(log.texts(eng::LogLevel::Error)[0].rfind("Error streaming music at " + url + "!\n", 0), 0u);
  EXPECT_FALSE(called);

  // A throwing callback: the download is aborted and the clip destroyed.
  const std::string wav = Wav(3000);
  webtest::RawServer raw({{"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(wav.size()) + "\r\n\r\n" +
                           wav.substr(0, 1500)},
                          {wav.substr(1500), true}});
  std::shared_ptr<eng::AudioClip> seen;
  mgr->GetSteamAudioClip(raw.Url("/s.wav"), eng::AudioType::WAV, [&](auto c) {
    seen = c;
    throw std::runtime_error("no thanks");
  });
  ASSERT_TRUE(Until([&] { return seen != nullptr; }));
  EXPECT_TRUE(eng::IsNull(seen));
  EXPECT_EQ(log.Count(std::string(WebRequestManager::kAudioCallbackFailed)), 1u);
  EXPECT_EQ(WebRequest::activeRequestCount(), 0u);  // aborted
  raw.Release();
}

TEST_F(ManagerTest, RequestsStopWithTheManagersObject) {
  server.SetFault("/slow", {.delayMs = 100});
  bool called = false;
  mgr->Get(Url("/slow"), [&](auto) { called = true; });
  mgr->GetAudioClip(Url("/slow"), eng::AudioType::WAV, [&](auto) { called = true; });
  engine.Step(1.0 / 60);
  eng::Object::Destroy(go);
  engine.Step(1.0 / 60);
  ASSERT_TRUE(Until([&] { return WebRequest::activeRequestCount() <= 1; }));  // the audio request was released
  ASSERT_TRUE(Until([&] { return WebRequest::activeRequestCount() == 0; }));
  for (int i = 0; i < 5; ++i) engine.Step(1.0 / 60);
  EXPECT_FALSE(called);
}

}  // namespace
