// The whole road in the player: a content script attaches the three adapters, starts the core,
// announces a player, sends fixed and free events and shows a rewarded ad; the stand-ins' logs
// then hold exactly what each service would have received (the expected lines beside this file,
// with the analytics app-instance id filled in), and the dev server's sink holds the same lines.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/system_info.h"
#include "sdk/standin/StandIn.h"
#include "tests/support/temp_dir.h"
#include "tools/devserver/http_server.h"
#include "tools/devserver/standin_endpoints.h"

extern char** environ;

namespace {

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

std::string Replace(std::string s, const std::string& what, const std::string& with) {
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size())) s.replace(at, what.size(), with);
  return s;
}

int RunPlayer(const std::vector<std::string>& args, const std::string& serverUrl, const std::string& logFile) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).rfind("SHELL_DEVSERVER_URL=", 0) != 0) env.emplace_back(*e);
  env.push_back("SHELL_DEVSERVER_URL=" + serverUrl);
  std::vector<char*> argv, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(PlayerRun, TheStandInsHoldExactlyWhatEachServiceWouldHaveReceived) {
  const testsupport::TempDir dir("attribution_road");
  const std::string data = std::filesystem::absolute(dir.path() / "data").string();
  devserver::HttpServer server;
  ASSERT_TRUE(server.Start({}));
  ASSERT_TRUE(server.standin()->SetAdsSpec("delay=50,show_ms=200", nullptr));
  const std::string here = ATTRIBUTION_TEST_DIR;
  const std::string log = (dir.path() / "player.log").string();
  const int status = RunPlayer({PLAYER_PATH, "--data", data, "--platform", "Android", "run", "--time-limit", "60",
                                here + "/player/attribution_road.lua"},
                               server.baseUrl(), log);
  ASSERT_EQ(status, 0) << testsupport::ReadFile(log);

  // The app-instance id the desktop Firebase gives for that data folder.
  eng::Application::SetPersistentDataPath(data);
  eng::SystemInfo::ResetForTests();
  const std::string aiid = eng::SystemInfo::deviceUniqueIdentifier().substr(0, 32);
  eng::Application::ResetForTests();
  eng::SystemInfo::ResetForTests();

  for (const char* service : {"facebook", "firebase", "appsflyer", "ads"}) {
    const auto expected = SplitLines(Replace(testsupport::ReadFile(here + "/player/expected_" + service + ".jsonl"), "{aiid}", aiid));
    const auto recorded = SplitLines(testsupport::ReadFile(data + "/standin/" + service + ".jsonl"));
    ASSERT_FALSE(expected.empty()) << service;
    EXPECT_EQ(recorded, expected) << service << "\n" << testsupport::ReadFile(log);
    EXPECT_EQ(server.standin()->Lines(service), recorded) << service;
  }
  EXPECT_NE(testsupport::ReadFile(log).find("road: ad events 20014,20016,20018,20019"), std::string::npos);
  server.Stop();
}

}  // namespace
