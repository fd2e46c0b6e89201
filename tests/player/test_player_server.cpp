// The player's servers: the embedded dev server answers the packed folder's login answer with its
// own address and the game server's, serves the content and greets over TCP; another server and
// game server are checked before the app starts; bad input gets a message naming what is missing
// and what to run; every run gets a data folder of its own.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "core/GameConfig.h"
#include "engine/settings_store.h"
#include "sdk/publisher/PemvoSDKRunningTimeConfig.h"
#include "tests/support/temp_dir.h"
#include "tools/devserver/game/GameServer.h"
#include "tools/devserver/http_server.h"
#include "tools/player/PlayerServer.h"
#include "web/BlockingHttp.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

constexpr const char* kAnswer = R"({"msg": "success", "loginUrl": "@GAME@", "cdnUrl": "@SERVER@/cdn/{0}"})";

// The smallest packed folder the embedded server takes.
void WritePacked(const TempDir& d) {
  d.Write("qor/open/loginUrl", kAnswer);
  d.Write("hotfix/1/Android/version.json", R"({"resVersion": "1.0.0"})");
  d.Write("hotfix/1/Android/files.txt", "");
  d.Write("cdn/1/upload/book-app/app.json", R"({"books": []})");
}

player::PlayerOptions Options(const TempDir& served) {
  player::PlayerOptions o;
  o.serve = served.str();
  o.sdkDir = "";
  return o;
}

std::string Get(const std::string& url, long* status = nullptr) {
  struct Sink : web::BlockingHttp::Sink {
    bool OnResponse(const web::BlockingHttp::Response&) override { return true; }
    bool OnBody(const uint8_t* d, size_t n) override {
      text.append(reinterpret_cast<const char*>(d), n);
      return true;
    }
    std::string text;
  } sink;
  web::BlockingHttp http({2000, 3000, 3000, 5000});
  const auto r = http.Get(url, 0, sink);
  if (status) *status = r.status;
  return r.ok() ? sink.text : std::string();
}

// A socket listening on a free loopback port (closed with the object).
struct Listener {
  Listener() {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, 4);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~Listener() { ::close(fd); }
  int fd = -1;
  int port = 0;
};

// A port nobody listens on.
int ClosedPort() {
  Listener l;
  return l.port;  // closed again when l goes
}

}  // namespace

TEST(PlayerServer, EmbeddedServesTheAnswerWithItsAddressesAndTheContent) {
  TempDir served("served"), run("run");
  WritePacked(served);
  player::PlayerServer s;
  std::string error;
  ASSERT_TRUE(s.Start(Options(served), run.str(), &error)) << error;
  EXPECT_TRUE(s.embedded());
  ASSERT_EQ(s.url().rfind("http://127.0.0.1:", 0), 0u) << s.url();
  ASSERT_EQ(s.gameAddress().rfind("127.0.0.1:", 0), 0u) << s.gameAddress();

  const std::string answer = Get(s.url() + "/qor/open/loginUrl");
  EXPECT_EQ(answer, R"({"msg": "success", "loginUrl": ")" + s.gameAddress() + R"(", "cdnUrl": ")" + s.url() + R"(/cdn/{0}"})");
  EXPECT_EQ(Get(s.url() + "/hotfix/1/Android/version.json"), R"({"resVersion": "1.0.0"})");
  EXPECT_EQ(Get(s.url() + "/cdn/1/upload/book-app/app.json"), R"({"books": []})");
  // The packed folder itself keeps its placeholders.
  EXPECT_EQ(ReadFile(served.path() / "qor/open/loginUrl"), kAnswer);
}

TEST(PlayerServer, EmbeddedGameServerAnswersTheLobbysHello) {
  TempDir served("served"), run("run");
  WritePacked(served);
  player::PlayerServer s;
  std::string error;
  ASSERT_TRUE(s.Start(Options(served), run.str(), &error)) << error;
  const int port = std::stoi(s.gameAddress().substr(s.gameAddress().rfind(':') + 1));

  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  const std::string hello = "hello";
  const auto frame = devserver::GameServer::BuildFrame(player::PlayerServer::kHelloRequest,
                                                       std::vector<uint8_t>(hello.begin(), hello.end()));
  ASSERT_EQ(::send(fd, frame.data(), frame.size(), 0), static_cast<ssize_t>(frame.size()));
  timeval tv{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  const std::string greeting = player::PlayerServer::kGreeting;
  std::vector<uint8_t> got(32 + greeting.size());
  size_t have = 0;
  while (have < got.size()) {
    const ssize_t n = ::recv(fd, got.data() + have, got.size() - have, 0);
    if (n <= 0) break;
    have += static_cast<size_t>(n);
  }
  ::close(fd);
  ASSERT_EQ(have, got.size());
  uint32_t type = 0;
  std::memcpy(&type, got.data() + 12, 4);
  EXPECT_EQ(type, player::PlayerServer::kHelloAnswer);
  EXPECT_EQ(std::string(got.begin() + 32, got.end()), greeting);
}

TEST(PlayerServer, PointsTheAppAtTheServers) {
  TempDir served("served"), run("run"), prefs("prefs");
  WritePacked(served);
  eng::PlayerPrefs::SetStorePath((prefs.path() / "prefs.sqlite").string());
  eng::PlayerPrefs::SetString(player::PlayerServer::kGameServerPref, "stale:1");
  player::PlayerServer s;
  std::string error;
  ASSERT_TRUE(s.Start(Options(served), run.str(), &error)) << error;
  pemvo::PemvoSDKRunningTimeConfig::SERVER_URL.clear();
  s.PointAppAtServers();
  app::GameConfig::serverNetType = app::NetType::net_Test_In;
  EXPECT_EQ(app::GameConfig::requstUrl(), s.url() + "/qor/open/loginUrl");
  app::GameConfig::serverNetType = app::NetType::net_Test_ZX;
  EXPECT_EQ(app::GameConfig::requstUrl(), s.url() + "/qor/open/loginUrl");
  if (!std::getenv("PEMVO_SDK_SERVER")) {
    EXPECT_EQ(pemvo::PemvoSDKRunningTimeConfig::SERVER_URL, s.url());
  }
  // The embedded server names its game server in the answer: no override is left behind.
  EXPECT_FALSE(eng::PlayerPrefs::HasKey(player::PlayerServer::kGameServerPref));
  app::GameConfig::ResetForTests();
  pemvo::PemvoSDKRunningTimeConfig::SERVER_URL.clear();
  eng::PlayerPrefs::Close();
}

TEST(PlayerServer, NotPackedNamesWhatIsMissingAndWhatToRun) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> spoil;
    const char* missing;
  };
  const Case cases[] = {
      {"no folder", [](const TempDir& d) { fs::remove_all(d.path()); }, "does not exist"},
      {"no login answer", [](const TempDir& d) { fs::remove(d.path() / "qor/open/loginUrl"); }, "has no qor/open/loginUrl"},
      {"no manifests", [](const TempDir& d) { fs::remove_all(d.path() / "hotfix"); }, "has no hot-update manifests"},
  };
  for (const auto& c : cases) {
    TempDir served("served"), run("run");
    WritePacked(served);
    c.spoil(served);
    player::PlayerServer s;
    std::string error;
    EXPECT_FALSE(s.Start(Options(served), run.str(), &error)) << c.name;
    EXPECT_NE(error.find("not packed"), std::string::npos) << c.name << ": " << error;
    EXPECT_NE(error.find(c.missing), std::string::npos) << c.name << ": " << error;
    EXPECT_NE(error.find("--target sample_content"), std::string::npos) << c.name << ": " << error;
  }
}

TEST(PlayerServer, APortInUseIsNamed) {
  TempDir served("served"), run("run");
  WritePacked(served);
  Listener taken;
  for (bool game : {false, true}) {
    auto o = Options(served);
    (game ? o.gamePort : o.serverPort) = taken.port;
    player::PlayerServer s;
    std::string error;
    EXPECT_FALSE(s.Start(o, run.str(), &error));
    EXPECT_NE(error.find("port " + std::to_string(taken.port)), std::string::npos) << error;
    EXPECT_NE(error.find(game ? "--game-port" : "--port"), std::string::npos) << error;
  }
}

TEST(PlayerServer, AnotherServerIsCheckedFirst) {
  TempDir served("served"), run("run"), answer("answer");
  WritePacked(served);
  struct Case {
    const char* name;
    std::string url;
    std::string game;
    const char* error;  // empty: accepted
  };
  // A dev server serving the packed folder, its login answer filled in as a static server would.
  devserver::HttpServer good;
  const std::string filled = answer.Write("filled.json", R"({"msg": "success", "loginUrl": "127.0.0.1:1"})");
  devserver::HttpServer::Options opts;
  opts.contentDir = served.str();
  opts.loginUrlFile = filled;
  ASSERT_TRUE(good.Start(opts));
  devserver::HttpServer unfilled;
  opts.loginUrlFile = (served.path() / "qor/open/loginUrl").string();
  ASSERT_TRUE(unfilled.Start(opts));
  devserver::GameServer game;
  ASSERT_TRUE(game.Start());
  const std::string gameAt = "127.0.0.1:" + std::to_string(game.port());
  const std::string down = "http://127.0.0.1:" + std::to_string(ClosedPort());

  const Case cases[] = {
      {"good", good.baseUrl() + "/", "", ""},
      {"good with game", good.baseUrl(), gameAt, ""},
      {"down", down, "", "is down or unreachable"},
      {"not http", "ftp://example.org", "", "http:// or https://"},
      {"no login answer", good.baseUrl() + "/nothing-here", "", "answers 404"},
      {"placeholders unfilled", unfilled.baseUrl(), "", "placeholders unfilled"},
      {"game down", good.baseUrl(), "127.0.0.1:" + std::to_string(ClosedPort()), "does not answer"},
      {"game not host:port", good.baseUrl(), "127.0.0.1", "HOST:PORT"},
  };
  for (const auto& c : cases) {
    auto o = Options(served);
    o.serverUrl = c.url;
    o.gameAddress = c.game;
    player::PlayerServer s;
    std::string error;
    const auto started = std::chrono::steady_clock::now();
    const bool ok = s.Start(o, run.str(), &error);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8)) << c.name;
    if (!*c.error) {
      EXPECT_TRUE(ok) << c.name << ": " << error;
      EXPECT_FALSE(s.embedded());
      EXPECT_EQ(s.url().back() == '/', false) << c.name;
      EXPECT_EQ(s.gameAddress(), c.game) << c.name;
    } else {
      EXPECT_FALSE(ok) << c.name;
      EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
  }
}

TEST(PlayerServer, AnotherGameServerGoesIntoTheOverrideSetting) {
  TempDir served("served"), run("run"), prefs("prefs"), answer("answer");
  WritePacked(served);
  devserver::HttpServer http;
  devserver::HttpServer::Options opts;
  opts.loginUrlFile = answer.Write("a.json", R"({"msg": "success"})");
  ASSERT_TRUE(http.Start(opts));
  devserver::GameServer game;
  ASSERT_TRUE(game.Start());
  eng::PlayerPrefs::SetStorePath((prefs.path() / "prefs.sqlite").string());
  auto o = Options(served);
  o.serverUrl = http.baseUrl();
  o.gameAddress = "127.0.0.1:" + std::to_string(game.port());
  player::PlayerServer s;
  std::string error;
  ASSERT_TRUE(s.Start(o, run.str(), &error)) << error;
  s.PointAppAtServers();
  EXPECT_EQ(eng::PlayerPrefs::GetString(player::PlayerServer::kGameServerPref), o.gameAddress);
  app::GameConfig::ResetForTests();
  pemvo::PemvoSDKRunningTimeConfig::SERVER_URL.clear();
  eng::PlayerPrefs::Close();
}

TEST(PlayerServer, EveryRunGetsANewDataFolderAndOldOnesGo) {
  TempDir root("runs");
  std::vector<std::string> made;
  for (int i = 0; i < 5; ++i) {
    std::string error;
    made.push_back(player::NewRunDataFolder(root.str(), 3, &error));
    ASSERT_FALSE(made.back().empty()) << error;
    EXPECT_TRUE(fs::is_directory(made.back()));
  }
  for (size_t i = 1; i < made.size(); ++i) EXPECT_NE(made[i], made[i - 1]);
  size_t left = 0;
  for (const auto& e : fs::directory_iterator(root.path())) left += e.is_directory() ? 1 : 0;
  EXPECT_EQ(left, 3u);
  EXPECT_TRUE(fs::is_directory(made.back()));
}
