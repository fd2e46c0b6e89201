// gameserver: the dev server's game server on its own, for manual runs.
//
//   gameserver [--port N] [--host 127.0.0.1] [--fault none|split|negative-length|oversize|close-mid-frame|flood]
//              [--reply REQ=TYPE:TEXT ...] [--seconds S]
//
// Prints "game server listening on HOST:PORT" and serves until SIGINT/SIGTERM, or for S seconds.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "engine/log.h"
#include "tools/devserver/game/GameServer.h"

namespace {
volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }

int Usage() {
  std::fprintf(stderr,
               "usage: gameserver [--port N] [--host ADDR] [--fault NAME] [--reply REQ=TYPE:TEXT]... [--seconds S]\n");
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  uint16_t port = 0;
  std::string host = "127.0.0.1";
  double seconds = 0;
  devserver::GameServer server;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
    if (a == "--port") {
      port = static_cast<uint16_t>(std::atoi(next().c_str()));
    } else if (a == "--host") {
      host = next();
    } else if (a == "--seconds") {
      seconds = std::atof(next().c_str());
    } else if (a == "--fault") {
      const auto f = devserver::ParseFault(next());
      if (!f) return Usage();
      server.SetFault(*f);
    } else if (a == "--reply") {
      const std::string spec = next();
      const auto eq = spec.find('=');
      const auto colon = spec.find(':', eq == std::string::npos ? 0 : eq);
      if (eq == std::string::npos || colon == std::string::npos) return Usage();
      devserver::GameServer::Reply r;
      r.type = static_cast<uint32_t>(std::strtoul(spec.substr(eq + 1, colon - eq - 1).c_str(), nullptr, 10));
      const std::string text = spec.substr(colon + 1);
      r.body = std::vector<uint8_t>(text.begin(), text.end());
      server.SetReply(static_cast<uint32_t>(std::strtoul(spec.substr(0, eq).c_str(), nullptr, 10)), r);
    } else {
      return Usage();
    }
  }
  eng::Log::SetEcho(true);
  if (!server.Start(port, host)) return 1;
  std::printf("game server listening on %s:%u\n", host.c_str(), server.port());
  std::fflush(stdout);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!gStop && (seconds <= 0 || std::chrono::steady_clock::now() < until))
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  server.Stop();
  return 0;
}
