// devserver: the HTTP server (content folder with byte ranges, login-address answer, echo
// endpoints, fault injection) and, when built in, the game server, for manual runs and for tests
// that want it as a child process.
//
//   devserver [--port N] [--content DIR] [--login-url FILE] [--fault SPEC]... [--threads N]
//             [--sdk DIR] [--sdk-switch GROUP=MODE[:MS]]... [--ads SPEC] [--flow NAME=VALUE]...
//             [--game-port N] [--seconds S] [--exit-with-parent]
//
// Listens on 127.0.0.1 only. Port 0 (the default) takes a free port. Prints
// "devserver http port N" (and "devserver game port N") once it serves, then runs until SIGINT or
// SIGTERM, for S seconds, or until its parent process ends (--exit-with-parent).
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine/log.h"
#include "tools/devserver/http_server.h"
#include "tools/devserver/flow_switches.h"
#include "tools/devserver/sdk_endpoints.h"
#include "tools/devserver/standin_endpoints.h"
#ifdef DEVSERVER_HAS_GAME
#include "tools/devserver/game/GameServer.h"
#endif

namespace {
volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }

int Usage(const char* why) {
  std::fprintf(stderr, "devserver: %s\n", why);
  std::fprintf(stderr,
               "usage: devserver [--port N] [--content DIR] [--login-url FILE] [--fault [PATH:]KEY[=V],...]...\n"
               "                 [--threads N] [--sdk DIR] [--sdk-switch GROUP=MODE[:MS]]... [--ads SPEC]\n"
               "                 [--flow NAME=VALUE]...\n"
               "                 [--game-port N] [--seconds S] [--exit-with-parent]\n"
               "fault keys: delay=MS stall cut=BYTES status=CODE ignore-range length=+-N\n"
               "--ads: the ads stand-in's switches, load=ok|fail,show=ok|fail,close=1,delay=MS,show_ms=MS\n");
  return 2;
}

bool ParsePort(const char* s, int& out) {
  char* end = nullptr;
  const long v = std::strtol(s, &end, 10);
  if (!end || *end || v < 0 || v > 65535) return false;
  out = static_cast<int>(v);
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  devserver::HttpServer::Options opts;
  int port = 0;
  int gamePort = -1;
  double seconds = 0;
  bool exitWithParent = false;
  std::vector<std::pair<std::string, devserver::Fault>> faults;
  std::vector<std::string> sdkSwitches;
  std::vector<std::string> adsSpecs;
  std::vector<std::string> flowSwitches;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "--port") {
      const char* v = value();
      if (!v || !ParsePort(v, port)) return Usage("--port needs a number 0..65535");
    } else if (a == "--content") {
      const char* v = value();
      if (!v) return Usage("--content needs a folder");
      opts.contentDir = v;
    } else if (a == "--login-url") {
      const char* v = value();
      if (!v) return Usage("--login-url needs a file");
      opts.loginUrlFile = v;
    } else if (a == "--fault") {
      const char* v = value();
      std::string error;
      auto f = v ? devserver::ParseFaultSpec(v, &error) : std::nullopt;
      if (!f) return Usage(("--fault: " + error).c_str());
      faults.push_back(*f);
    } else if (a == "--sdk") {
      const char* v = value();
      if (!v) return Usage("--sdk needs a folder");
      opts.sdkDir = v;
    } else if (a == "--sdk-switch") {
      const char* v = value();
      if (!v) return Usage("--sdk-switch needs GROUP=MODE[:MS]");
      sdkSwitches.emplace_back(v);
    } else if (a == "--ads") {
      const char* v = value();
      if (!v) return Usage("--ads needs a switch spec");
      adsSpecs.emplace_back(v);
    } else if (a == "--flow") {
      const char* v = value();
      if (!v) return Usage("--flow needs NAME=VALUE (tools/devserver/flow_switches.h)");
      flowSwitches.emplace_back(v);
    } else if (a == "--threads") {
      const char* v = value();
      if (!v || std::atoi(v) < 1) return Usage("--threads needs a positive number");
      opts.threads = std::atoi(v);
    } else if (a == "--game-port") {
      const char* v = value();
      if (!v || !ParsePort(v, gamePort)) return Usage("--game-port needs a number 0..65535");
#ifndef DEVSERVER_HAS_GAME
      return Usage("this build has no game server");
#endif
    } else if (a == "--seconds") {
      const char* v = value();
      if (!v || std::atof(v) <= 0) return Usage("--seconds needs a positive number");
      seconds = std::atof(v);
    } else if (a == "--exit-with-parent") {
      exitWithParent = true;
    } else {
      return Usage(("unknown argument " + a).c_str());
    }
  }
  if (exitWithParent) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() == 1) return 0;  // the parent is gone already
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  eng::Log::SetEcho(true);

  opts.port = static_cast<uint16_t>(port);
  devserver::HttpServer http;
  if (!http.Start(opts)) return 1;
  for (const auto& [path, f] : faults) http.SetFault(path, f);
  for (const auto& spec : sdkSwitches) {
    std::string error;
    if (!http.sdk()) return Usage("--sdk-switch needs --sdk");
    if (!http.sdk()->SetSwitchSpec(spec, &error)) return Usage(("--sdk-switch: " + error).c_str());
  }
  for (const auto& spec : adsSpecs) {
    std::string error;
    if (!http.standin()->SetAdsSpec(spec, &error)) return Usage(("--ads: " + error).c_str());
  }
  for (const auto& spec : flowSwitches) {
    std::string error;
    if (!http.flow()->Set(spec, &error)) return Usage(("--flow: " + error).c_str());
  }
  std::printf("devserver http port %u\n", static_cast<unsigned>(http.port()));
#ifdef DEVSERVER_HAS_GAME
  devserver::GameServer game;
  if (gamePort >= 0) {
    if (!game.Start(static_cast<uint16_t>(gamePort))) return 1;
    std::printf("devserver game port %u\n", static_cast<unsigned>(game.port()));
  }
#endif
  std::fflush(stdout);

  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!gStop && (seconds <= 0 || std::chrono::steady_clock::now() < until))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
#ifdef DEVSERVER_HAS_GAME
  game.Stop();
#endif
  http.Stop();
  return 0;
}
