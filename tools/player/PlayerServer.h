// The servers the app talks to when the player runs the start scene.
//
// By default the player embeds the dev server (tools/devserver) in its own process, on free
// loopback ports: the packed content folder (the hot-update files and the content server's books,
// tools/pack), the login-address answer, the publisher SDK's endpoints (--sdk DIR, samples/sdk by
// default) and the stand-ins' sinks, and the game server. It is stopped when the player ends.
// `--server URL` points the app at another server instead (nginx or a CDN serving the same packed
// folder) and `--game HOST:PORT` at another game server.
//
// The packed folder's "qor/open/loginUrl" is the login-address answer with two placeholders,
// "@SERVER@" (the server's own address, e.g. "http://127.0.0.1:8080") and "@GAME@" (the game
// server's "host:port"). The embedded server answers it with both filled in; a static server fills
// them itself (nginx: sub_filter, see samples/server/nginx.conf).
//
// Pointing the app at the servers: the login endpoint of every fixed environment
// (GameConfig::SetEndpointHost), the publisher SDK's service (PemvoSDKRunningTimeConfig::
// SERVER_URL, unless PEMVO_SDK_SERVER names another), the stand-ins' sink (SHELL_DEVSERVER_URL,
// unless set), and with --game the developer override of the game server that the sample lobby
// reads from the settings store (kGameServerPref).
//
// Main thread; the embedded servers run on their own threads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tools/player/PlayerOptions.h"

namespace devserver {
class HttpServer;
class GameServer;
}  // namespace devserver

namespace player {

class PlayerServer {
 public:
  // The settings-store key of the game server's "host:port" that overrides the login answer's.
  static constexpr const char* kGameServerPref = "dev_game_server";
  // The sample's greeting: a message 1001 to the game server is answered with 1002 and this text.
  static constexpr uint32_t kHelloRequest = 1001;
  static constexpr uint32_t kHelloAnswer = 1002;
  static constexpr const char* kGreeting = "Welcome to the Lantern Library! 3 readers are online.";

  PlayerServer();
  ~PlayerServer();  // Stop()
  PlayerServer(const PlayerServer&) = delete;
  PlayerServer& operator=(const PlayerServer&) = delete;

  // Starts the embedded servers, or checks that --server (and --game) answer, within a few
  // seconds. `runDir` is a folder of the run where the filled-in login answer goes. False with
  // `error` naming what is missing and what to run.
  bool Start(const PlayerOptions& options, const std::string& runDir, std::string* error);
  // Points the app at the servers (see above). After Start and after the settings store is open.
  void PointAppAtServers() const;
  // Stops the embedded servers. Idempotent.
  void Stop();

  bool embedded() const { return embedded_; }
  const std::string& url() const { return url_; }           // "http://127.0.0.1:PORT", no "/" at the end
  const std::string& gameAddress() const { return game_; }  // "host:port"
  devserver::HttpServer* http() const { return http_.get(); }
  devserver::GameServer* game() const { return gameServer_.get(); }

  // Where a packed content folder is missing something the embedded server needs: the empty text
  // when `served` is complete, else what is missing.
  static std::string CheckPackedFolder(const std::string& served);

 private:
  bool StartEmbedded(const PlayerOptions& options, const std::string& runDir, std::string* error);
  bool CheckRemote(const PlayerOptions& options, std::string* error);

  bool embedded_ = false;
  std::string url_;
  std::string game_;
  bool gameOverride_ = false;
  std::unique_ptr<devserver::HttpServer> http_;
  std::unique_ptr<devserver::GameServer> gameServer_;
};

// A new data folder for this run under `root` ("run-<date>-<time>-<pid>[-n]"); the oldest runs
// beyond the last `keep` (this one counted) are removed. The empty text (with `error`) when it
// cannot be made.
std::string NewRunDataFolder(const std::string& root, int keep, std::string* error);

}  // namespace player
