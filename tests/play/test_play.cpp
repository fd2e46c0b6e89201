// The main command's chain, end to end: the player (a child process) runs the sample app headless
// from its first frame through the autoplay of samples/autoplay/first_run.txt, whose steps wait
// for the screens by their UI state (objects shown and gone, texts, the update flow's states), not
// by pixels. Against the player's embedded server, and against nginx serving the packed sample
// with samples/server/nginx.conf. After each run every downloaded file is byte-identical to the
// packed one. A run killed with SIGKILL during the module download completes on its restart.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../content/nginx_fixture.h"
#include "engine/text.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tools/devserver/game/GameServer.h"
#include "tools/devserver/http_server.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

const fs::path kSource = SHELL_SOURCE_DIR;
const fs::path kServed = SAMPLE_SERVED_DIR;
const fs::path kApp = SAMPLE_APP_DIR;
const fs::path kFirstRun = kSource / "samples/autoplay/first_run.txt";
constexpr const char* kGreeting = "Welcome to the Lantern Library! 3 readers are online.";

struct PlayRun {
  int exitCode = -1;
  std::string out;  // the player's stdout and stderr
};

// Starts the player with `args`; its output goes to `log`.
pid_t Spawn(const std::vector<std::string>& args, const fs::path& log) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(PLAYER_BINARY));
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(PLAYER_BINARY, argv.data());
    std::_Exit(127);
  }
  return pid;
}

PlayRun Play(const std::vector<std::string>& args, const fs::path& log, double seconds = 240) {
  PlayRun r;
  r.exitCode = testsupport::ReapChild(Spawn(args, log), seconds);
  r.out = ReadFile(log);
  return r;
}

// The step names of an autoplay script, in order.
std::vector<std::string> StepsOf(const fs::path& script) {
  std::vector<std::string> names;
  std::istringstream in(ReadFile(script));
  std::string line;
  while (std::getline(in, line)) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    names.push_back(line.substr(start, line.find_first_of(" \t", start) - start));
  }
  return names;
}

// Every step was reached, in the script's order, and the summary says so.
void ExpectEveryStep(const PlayRun& r, const fs::path& script) {
  ASSERT_EQ(r.exitCode, 0) << r.out.substr(r.out.size() > 6000 ? r.out.size() - 6000 : 0);
  EXPECT_NE(r.out.find("play: every step reached"), std::string::npos);
  size_t at = r.out.find("play: the steps");
  ASSERT_NE(at, std::string::npos);
  for (const auto& name : StepsOf(script)) {
    const size_t found = r.out.find("\n  " + name + " ", at);
    EXPECT_NE(found, std::string::npos) << "step " << name << " not in the summary";
    if (found != std::string::npos) at = found;
  }
}

// The packed file a downloaded or extracted one stands for: a bundle of the hot-update folder, or
// a book file of the content server.
fs::path PackedFor(const std::string& rel) {
  if (rel.rfind("upload/", 0) == 0) return kServed / "cdn/1" / rel;
  return kServed / "hotfix/1/Android/Android" / rel;
}

// Every file the app keeps in its content folder is byte-identical to the packed one; the covers
// (the image cache's PNG copies) are left out. Returns how many files were compared.
int ExpectContentIdentical(const fs::path& data) {
  const fs::path content = data / "amorvale/Android";
  int compared = 0;
  for (auto& e : fs::recursive_directory_iterator(content)) {
    if (!e.is_regular_file()) continue;
    const std::string rel = fs::relative(e.path(), content).generic_string();
    if (e.path().filename() == "cover.png") continue;
    const fs::path packed = PackedFor(rel);
    EXPECT_TRUE(fs::exists(packed)) << rel << " is not a packed file";
    if (fs::exists(packed)) {
      EXPECT_TRUE(ReadFile(e.path()) == ReadFile(packed)) << rel << " differs from " << packed;
    }
    ++compared;
  }
  return compared;
}

// The book of the first run and module 2 came down whole.
void ExpectFirstRunFiles(const fs::path& data) {
  const fs::path content = data / "amorvale/Android";
  for (const char* f : {"lobby_texture.brelpak", "story_atlas.brelpak", "package_stars.brelpak", "stars_texture.brelpak",
                        "upload/books/101/story.json", "upload/books/101/p6.png"})
    EXPECT_TRUE(fs::exists(content / f)) << f;
  EXPECT_GE(ExpectContentIdentical(data), 20);
}

}  // namespace

TEST(Play, FirstRunAgainstTheEmbeddedServer) {
  TempDir data("play_embedded");
  const PlayRun r = Play({"--quiet", "--data", data.str(), "--autoplay", kFirstRun.string()}, data.path() / "player.log");
  ExpectEveryStep(r, kFirstRun);
  ExpectFirstRunFiles(data.path());
  // A screenshot of every step but the silent ones, named by the steps.
  EXPECT_TRUE(fs::exists(data.path() / "screens/08_lobby.png"));
  EXPECT_NE(r.out.find("play: peak resident size"), std::string::npos);
}

TEST(Play, FirstRunAgainstNginxServingThePackedFolder) {
  TempDir data("play_nginx"), prefix("play_nginx_prefix");
  devserver::GameServer game;
  ASSERT_TRUE(game.Start());
  const std::string greeting = kGreeting;
  game.SetReply(1001, {1002, std::vector<uint8_t>(greeting.begin(), greeting.end()), 0});
  const std::string gameAt = "127.0.0.1:" + std::to_string(game.port());

  // samples/server/nginx.conf with its placeholders filled.
  const int port = testing_content::PickFreePort();
  std::string conf = ReadFile(kSource / "samples/server/nginx.conf");
  for (auto [key, value] : {std::pair<std::string, std::string>{"{{PREFIX}}", prefix.str()}, {"{{ROOT}}", kServed.string()},
                            {"{{PORT}}", std::to_string(port)}, {"{{GAME}}", gameAt}})
    conf = eng::ReplaceAll(conf, key, value);
  const fs::path confFile = prefix.path() / "nginx.conf";
  testsupport::WriteFile(confFile, conf);
  const pid_t nginx = ::fork();
  if (nginx == 0) {
    ::execlp("nginx", "nginx", "-g", "daemon off;", "-c", confFile.c_str(), "-p", (prefix.str() + "/").c_str(),
             static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!(fs::exists(prefix.path() / "nginx.pid") && testing_content::CanConnect(port)) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(testing_content::CanConnect(port)) << ReadFile(prefix.path() / "error.log");

  const PlayRun r = Play({"--quiet", "--data", data.str(), "--server", "http://127.0.0.1:" + std::to_string(port), "--game", gameAt,
                      "--autoplay", kFirstRun.string()},
                     data.path() / "player.log");
  ::kill(nginx, SIGTERM);
  testsupport::ReapChild(nginx, 5);
  ExpectEveryStep(r, kFirstRun);
  ExpectFirstRunFiles(data.path());
  EXPECT_NE(r.out.find("server http://127.0.0.1:" + std::to_string(port)), std::string::npos);
}

TEST(Play, ARunKilledDuringTheDownloadCompletesOnRestart) {
  TempDir data("play_killed"), files("play_killed_files");
  devserver::GameServer game;
  ASSERT_TRUE(game.Start());
  devserver::HttpServer http;
  devserver::HttpServer::Options opts;
  opts.contentDir = kServed.string();
  ASSERT_TRUE(http.Start(opts));
  std::string answer = ReadFile(kServed / "qor/open/loginUrl");
  answer = eng::ReplaceAll(answer, "@SERVER@", http.baseUrl());
  answer = eng::ReplaceAll(answer, "@GAME@", "127.0.0.1:" + std::to_string(game.port()));
  http.SetLoginUrlFile(files.Write("loginUrl.json", answer));
  // The second file of module 1's download never comes: the run is killed while it waits.
  const std::string held = "/hotfix/1/Android/Android/story_atlas.brelpak";
  http.SetFault(held, devserver::Fault{.stall = true});

  const fs::path log = data.path() / "first.log";
  const pid_t pid = Spawn({"--data", data.str(), "--server", http.baseUrl(), "--autoplay", kFirstRun.string()}, log);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!http.WaitForRequests(held, 1, std::chrono::milliseconds(50)) && std::chrono::steady_clock::now() < deadline) {
  }
  ASSERT_TRUE(http.requestCount(held) >= 1) << ReadFile(log);
  ::kill(pid, SIGKILL);
  EXPECT_EQ(testsupport::ReapChild(pid, 10), -2);
  // The first file's bytes are on the disk (finished, or still under its download name).
  const fs::path texture = data.path() / "amorvale/Android/lobby_texture.brelpak";
  const uint64_t textureSize = fs::file_size(kServed / "hotfix/1/Android/Android/lobby_texture.brelpak");
  EXPECT_EQ(fs::exists(texture) ? fs::file_size(texture) : fs::file_size(texture.string() + ".download"), textureSize);

  http.ClearFaults();
  const fs::path restart = kSource / "tests/play/restart.txt";
  const PlayRun r = Play({"--quiet", "--data", data.str(), "--server", http.baseUrl(), "--autoplay", restart.string()},
                     data.path() / "second.log");
  ExpectEveryStep(r, restart);
  ExpectContentIdentical(data.path());
  EXPECT_TRUE(fs::exists(data.path() / "amorvale/Android/story_atlas.brelpak"));
  // The held file was asked for again by the restart, which finished it.
  EXPECT_GE(http.requestCount(held), 2u);
}
