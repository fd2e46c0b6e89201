// script_harness: runs a script command (luarun or `player run`) beside the dev servers, which it
// starts in this process so that nothing outlives the test.
//
//   script_harness [--http [--content DIR]] [--game] [--expect STATUS] [--timeout SECONDS]
//                  -- COMMAND [ARGS...]
//
// --http starts the dev server's HTTP side (serving the files of DIR, created empty when missing),
// --game its game server, both on free ports of
// 127.0.0.1; in ARGS, "{http}" becomes the HTTP base URL and "{game_port}" the game port. The game
// server answers request type 2001 with type 2002, body "pong", para 7 (other ids are echoed).
// The command runs as a child that dies with the harness; after --timeout (default 90) seconds it
// is killed. Exit status: the command's (or, with --expect, 0 when the command's status was STATUS
// and 1 otherwise); 125 when the harness itself failed.
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tools/devserver/game/GameServer.h"
#include "tools/devserver/http_server.h"

namespace {

constexpr int kHarnessFailed = 125;

std::string Replace(std::string s, const std::string& what, const std::string& with) {
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
    s.replace(at, what.size(), with);
  return s;
}

int Usage() {
  std::fprintf(stderr,
               "usage: script_harness [--http [--content DIR]] [--game] [--expect STATUS] [--timeout SECONDS]\n"
               "                      -- COMMAND [ARGS...]\n");
  return kHarnessFailed;
}

}  // namespace

int main(int argc, char** argv) {
  bool http = false, game = false;
  std::optional<int> expect;
  double timeout = 90;
  std::string content;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (a == "--http") http = true;
    else if (a == "--game") game = true;
    else if (a == "--content" && i + 1 < argc) content = argv[++i];
    else if (a == "--expect" && i + 1 < argc) expect = std::atoi(argv[++i]);
    else if (a == "--timeout" && i + 1 < argc) timeout = std::atof(argv[++i]);
    else return Usage();
  }
  if (i >= argc) return Usage();

  devserver::HttpServer httpServer;
  devserver::GameServer gameServer;
  std::string base, gamePort;
  if (http) {
    devserver::HttpServer::Options options;
    if (!content.empty()) {
      std::error_code ec;
      std::filesystem::create_directories(content, ec);
      options.contentDir = content;
    }
    if (!httpServer.Start(options)) return kHarnessFailed;
    base = httpServer.baseUrl();
  }
  if (game) {
    if (!gameServer.Start(0)) return kHarnessFailed;
    gameServer.SetReply(2001, {2002, std::vector<uint8_t>{'p', 'o', 'n', 'g'}, 7});
    gamePort = std::to_string(gameServer.port());
  }

  std::vector<std::string> args;
  for (int k = i; k < argc; ++k) args.push_back(Replace(Replace(argv[k], "{http}", base), "{game_port}", gamePort));
  std::vector<char*> cargs;
  for (auto& a : args) cargs.push_back(a.data());
  cargs.push_back(nullptr);
  std::fflush(nullptr);

  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("script_harness: fork");
    return kHarnessFailed;
  }
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(kHarnessFailed);  // the harness is gone already
    execv(cargs[0], cargs.data());
    std::perror("script_harness: exec");
    _exit(kHarnessFailed);
  }

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
  int status = 0;
  for (;;) {
    const pid_t r = waitpid(child, &status, WNOHANG);
    if (r == child) break;
    if (r < 0) {
      std::perror("script_harness: waitpid");
      return kHarnessFailed;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      std::fprintf(stderr, "script_harness: '%s' did not end within %.0f s; killed\n", cargs[0], timeout);
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return kHarnessFailed;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!WIFEXITED(status)) {
    std::fprintf(stderr, "script_harness: '%s' was ended by signal %d\n", cargs[0],
                 WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return kHarnessFailed;
  }
  const int code = WEXITSTATUS(status);
  if (!expect) return code;
  if (code == *expect) return 0;
  std::fprintf(stderr, "script_harness: '%s' exited with %d, expected %d\n", cargs[0], code, *expect);
  return 1;
}
