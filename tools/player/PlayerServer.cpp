#include "tools/player/PlayerServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/GameConfig.h"
#include "engine/log.h"
#include "engine/settings_store.h"
#include "engine/text.h"
#include "sdk/publisher/PemvoSDKRunningTimeConfig.h"
#include "tools/devserver/game/GameServer.h"
#include "tools/devserver/http_server.h"
#include "web/BlockingHttp.h"

namespace player {
namespace fs = std::filesystem;

namespace {

constexpr const char* kLoginAnswer = "qor/open/loginUrl";
constexpr int kConnectMs = 2000;  // the checks of --server and --game end within a few seconds

std::optional<std::string> ReadWhole(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Whether 127.0.0.1:port can be bound now (false: somebody listens there).
bool PortFree(int port, std::string* why) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return true;
  int one = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  if (!ok && why) *why = std::strerror(errno);
  ::close(s);
  return ok;
}

// "host:port" split; false when it is not of that form.
bool SplitHostPort(const std::string& text, std::string& host, int& port) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return false;
  host = text.substr(0, colon);
  char* end = nullptr;
  const long p = std::strtol(text.c_str() + colon + 1, &end, 10);
  if (!end || *end || p < 1 || p > 65535) return false;
  port = static_cast<int>(p);
  return true;
}

// A TCP connection to host:port within kConnectMs; the empty text when it stands, else why not.
std::string TryConnect(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (const int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list); rc != 0)
    return std::string("cannot resolve ") + host + ": " + ::gai_strerror(rc);
  std::string why = "no address";
  for (addrinfo* ai = list; ai; ai = ai->ai_next) {
    const int s = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
    if (s < 0) continue;
    int rc = ::connect(s, ai->ai_addr, ai->ai_addrlen);
    if (rc != 0 && errno == EINPROGRESS) {
      pollfd p{s, POLLOUT, 0};
      rc = ::poll(&p, 1, kConnectMs);
      if (rc == 0) {
        why = "no answer within " + std::to_string(kConnectMs / 1000) + " s";
        rc = -1;
      } else if (rc > 0) {
        int err = 0;
        socklen_t len = sizeof err;
        ::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len);
        rc = err == 0 ? 0 : -1;
        if (err) why = std::strerror(err);
      }
    } else if (rc != 0) {
      why = std::strerror(errno);
    }
    ::close(s);
    if (rc == 0) {
      ::freeaddrinfo(list);
      return {};
    }
  }
  ::freeaddrinfo(list);
  return why;
}

// Whether the game server at `address` ("HOST:PORT", from --game) takes a connection; else the
// error, with how to start one when `sayHowToStart`.
bool GameServerAnswers(const std::string& address, bool sayHowToStart, std::string* error) {
  std::string host;
  int port = 0;
  if (!SplitHostPort(address, host, port)) {
    *error = "--game needs HOST:PORT, not '" + address + "'";
    return false;
  }
  if (const std::string why = TryConnect(host, port); !why.empty()) {
    *error = "the game server " + address + " does not answer: " + why +
             (sayHowToStart ? ".\n  Start it (e.g. `build/release/tools/devserver/devserver --game-port " + std::to_string(port) +
                                  "`), or leave out --game to use the embedded one."
                            : std::string(".\n  Start it, or leave out --game."));
    return false;
  }
  return true;
}

class TextSink : public web::BlockingHttp::Sink {
 public:
  bool OnResponse(const web::BlockingHttp::Response&) override { return true; }
  bool OnBody(const uint8_t* data, size_t size) override {
    if (text.size() + size > (1u << 20)) return false;
    text.append(reinterpret_cast<const char*>(data), size);
    return true;
  }
  std::string text;
};

}  // namespace

PlayerServer::PlayerServer() = default;
PlayerServer::~PlayerServer() { Stop(); }

std::string PlayerServer::CheckPackedFolder(const std::string& served) {
  std::error_code ec;
  if (served.empty() || !fs::is_directory(served, ec)) return "the folder " + served + " does not exist";
  if (!fs::is_regular_file(fs::path(served) / kLoginAnswer, ec)) return served + " has no " + kLoginAnswer;
  // Some hot-update folder with its manifests: hotfix/<version>/<platform>/version.json.
  for (const auto& version : fs::directory_iterator(fs::path(served) / "hotfix", ec)) {
    for (const auto& platform : fs::directory_iterator(version.path(), ec))
      if (fs::is_regular_file(platform.path() / "version.json", ec) && fs::is_regular_file(platform.path() / "files.txt", ec))
        return {};
  }
  return served + " has no hot-update manifests (hotfix/<version>/<platform>/version.json)";
}

bool PlayerServer::Start(const PlayerOptions& o, const std::string& runDir, std::string* error) {
  if (!o.serverUrl.empty()) return CheckRemote(o, error);
  return StartEmbedded(o, runDir, error);
}

bool PlayerServer::StartEmbedded(const PlayerOptions& o, const std::string& runDir, std::string* error) {
  if (const std::string missing = CheckPackedFolder(o.serve); !missing.empty()) {
    *error = "the content to serve is not packed: " + missing +
             ".\n  Build it with `cmake --build --preset release --target sample_content` (scripts/play does), "
             "or name a packed folder with --serve DIR (tools/pack), or a running server with --server URL.";
    return false;
  }
  std::error_code ec;
  if (!o.sdkDir.empty() && !fs::is_directory(o.sdkDir, ec)) {
    *error = "the publisher SDK's data folder " + o.sdkDir + " does not exist (--sdk DIR; samples/sdk has the sample's)";
    return false;
  }
  for (const auto& [port, flag] : {std::pair{o.serverPort, "--port"}, std::pair{o.gamePort, "--game-port"}}) {
    std::string why;
    if (port > 0 && !PortFree(port, &why)) {
      *error = "the port " + std::to_string(port) + " (" + flag + ") cannot be used: " + why +
               ".\n  Another program listens there; stop it, or leave out " + flag + " to take a free port.";
      return false;
    }
  }

  // The game server first: the login answer names it.
  if (!o.gameAddress.empty()) {
    if (!GameServerAnswers(o.gameAddress, true, error)) return false;
    game_ = o.gameAddress;
  } else {
    gameServer_ = std::make_unique<devserver::GameServer>();
    if (!gameServer_->Start(static_cast<uint16_t>(o.gamePort))) {
      *error = "the embedded game server cannot listen on 127.0.0.1" +
               (o.gamePort > 0 ? ":" + std::to_string(o.gamePort) + " (is the port in use?)" : std::string(" (no free port)"));
      gameServer_.reset();
      return false;
    }
    const std::string greeting = kGreeting;
    gameServer_->SetReply(kHelloRequest, {kHelloAnswer, std::vector<uint8_t>(greeting.begin(), greeting.end()), 0});
    game_ = "127.0.0.1:" + std::to_string(gameServer_->port());
  }

  // The HTTP side on its port, then the login answer naming it.
  devserver::HttpServer::Options opts;
  opts.contentDir = o.serve;
  opts.sdkDir = o.sdkDir;
  opts.port = static_cast<uint16_t>(o.serverPort);
  opts.threads = 16;
  http_ = std::make_unique<devserver::HttpServer>();
  if (!http_->Start(opts)) {
    *error = "the embedded server cannot listen on 127.0.0.1" +
             (o.serverPort > 0 ? ":" + std::to_string(o.serverPort) + " (is the port in use?)" : std::string(" (no free port)"));
    Stop();
    return false;
  }
  url_ = http_->baseUrl();

  auto answer = ReadWhole(fs::path(o.serve) / kLoginAnswer);
  if (!answer) {
    *error = "cannot read " + (fs::path(o.serve) / kLoginAnswer).string();
    Stop();
    return false;
  }
  *answer = eng::ReplaceAll(*answer, "@SERVER@", url_);
  *answer = eng::ReplaceAll(*answer, "@GAME@", game_);
  const fs::path file = fs::path(runDir) / "loginUrl.json";
  fs::create_directories(runDir, ec);
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << *answer;
    if (!out) {
      *error = "cannot write " + file.string();
      Stop();
      return false;
    }
  }
  http_->SetLoginUrlFile(file.string());
  embedded_ = true;
  return true;
}

bool PlayerServer::CheckRemote(const PlayerOptions& o, std::string* error) {
  url_ = o.serverUrl;
  while (!url_.empty() && url_.back() == '/') url_.pop_back();
  if (url_.rfind("http://", 0) != 0 && url_.rfind("https://", 0) != 0) {
    *error = "--server needs an http:// or https:// address, not '" + o.serverUrl + "'";
    return false;
  }
  web::BlockingHttp http({kConnectMs, 3000, 3000, 5000});
  TextSink sink;
  const std::string probe = url_ + "/" + kLoginAnswer;
  const auto r = http.Get(probe, 0, sink);
  if (r.outcome == web::BlockingHttp::Outcome::HttpError) {
    *error = "the server " + url_ + " answers " + std::to_string(r.status) + " for /" + kLoginAnswer +
             ": it does not serve the packed content's login answer.\n  Serve the packed folder there "
             "(samples/server/nginx.conf shows how), or leave out --server to use the embedded server.";
    return false;
  }
  if (!r.ok()) {
    *error = "the server " + url_ + " is down or unreachable (" + r.error +
             ").\n  Start it, or leave out --server to use the embedded server.";
    return false;
  }
  if (sink.text.find("@SERVER@") != std::string::npos) {
    *error = "the server " + url_ + " serves the login answer with its placeholders unfilled (\"@SERVER@\").\n  "
             "Fill them in as samples/server/nginx.conf does (sub_filter), or leave out --server.";
    return false;
  }
  if (!o.gameAddress.empty()) {
    if (!GameServerAnswers(o.gameAddress, false, error)) return false;
    game_ = o.gameAddress;
    gameOverride_ = true;
  }
  embedded_ = false;
  return true;
}

void PlayerServer::PointAppAtServers() const {
  for (int i = 0; i < 8; ++i) {
    const auto env = static_cast<app::NetType>(i);
    if (env != app::NetType::net_Official_PemvoSDK) app::GameConfig::SetEndpointHost(env, url_);
  }
  const char* sdk = std::getenv("PEMVO_SDK_SERVER");
  if (!sdk || !*sdk) pemvo::PemvoSDKRunningTimeConfig::SERVER_URL = url_;
  ::setenv("SHELL_DEVSERVER_URL", url_.c_str(), 0);
  if (gameOverride_)
    eng::PlayerPrefs::SetString(kGameServerPref, game_);
  else
    eng::PlayerPrefs::DeleteKey(kGameServerPref);
}

void PlayerServer::Stop() {
  if (http_) http_->Stop();
  if (gameServer_) gameServer_->Stop();
  http_.reset();
  gameServer_.reset();
}

std::string NewRunDataFolder(const std::string& rootDir, int keep, std::string* error) {
  const fs::path root = rootDir;
  std::error_code ec;
  fs::create_directories(root, ec);
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  // Names sort in the order they were made: a second run in the same second gets "-001"...
  const std::string base = "run-" + std::string(stamp) + "-" + std::to_string(::getpid());
  fs::path made;
  for (int n = 0; n < 1000 && made.empty(); ++n) {
    char suffix[16] = "";
    if (n > 0) std::snprintf(suffix, sizeof suffix, "-%03d", n);
    const fs::path dir = root / (base + suffix);
    if (fs::create_directory(dir, ec)) made = dir;
    if (ec) break;
  }
  if (made.empty()) {
    *error = "cannot create a data folder under " + root.string() + (ec ? ": " + ec.message() : std::string());
    return {};
  }
  std::vector<fs::path> runs;
  for (const auto& e : fs::directory_iterator(root, ec))
    if (e.is_directory() && e.path().filename().string().rfind("run-", 0) == 0 && e.path() != made) runs.push_back(e.path());
  std::sort(runs.begin(), runs.end());
  const size_t older = static_cast<size_t>(std::max(keep - 1, 0));
  for (size_t i = 0; i + older < runs.size(); ++i) fs::remove_all(runs[i], ec);
  return made.string();
}

}  // namespace player
