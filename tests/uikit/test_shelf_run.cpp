// The toolkit's sample screen in the player: samples/toolkit/shelf.lua builds a shelf of 10,000
// books, flicks and jumps through it, drags the carousel off centre and sees it snap back, with
// the flip-book and tweens going; the script checks each step itself and the player writes the
// last frame.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

int RunPlayer(const std::vector<std::string>& args, const std::string& logFile) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(ShelfRun, TheSampleShelfScrollsAndTheCarouselSnapsInThePlayer) {
  const testsupport::TempDir dir("uikit_shelf");
  const std::string log = (dir.path() / "player.log").string();
  const std::string shot = (dir.path() / "shelf.png").string();
  const int status = RunPlayer({PLAYER_PATH, "--data", (dir.path() / "data").string(), "--screenshot", shot, "run",
                                "--time-limit", "120", std::string(SHELL_SAMPLES_DIR) + "/toolkit/shelf.lua"},
                               log);
  const std::string output = testsupport::ReadFile(log);
  ASSERT_EQ(status, 0) << output;
  EXPECT_NE(output.find("toolkit: 10000 books on the shelf"), std::string::npos) << output;
  EXPECT_NE(output.find("the carousel centred Card4"), std::string::npos) << output;
  EXPECT_GT(std::filesystem::file_size(shot), 10000u);
}

}  // namespace
