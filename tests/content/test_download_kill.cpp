// A process downloading a module is killed with SIGKILL at random points; each next run resumes,
// and the last one finishes with every file whole and every stored MD5 right. Between runs no
// file under its own name is ever partial or wrong.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>

#include "canned_server.h"
#include "content/Md5Hasher.h"
#include "engine/settings_store.h"
#include "temp_dir.h"

using namespace testing_content;
namespace fs = std::filesystem;

namespace {

pid_t Spawn(const std::string& root, const std::string& url) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execl(KILL_CHILD_BINARY, KILL_CHILD_BINARY, root.c_str(), url.c_str(), "1", static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  return pid;
}

// The child's exit code, or -1 when it did not end within `seconds` (it is killed then).
int Reap(pid_t pid, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

TEST(KilledDownload, NextRunResumesAndFinishes) {
  TempDir served, data;
  std::vector<std::pair<std::string, std::string>> files;
  std::string manifest, gamelist = R"({"gameitem":[{"id":1,"loadscene":"","luapackage":"p","file":[)";
  for (int i = 0; i < 4; ++i) {
    const std::string name = "k" + std::to_string(i) + ".brelpak";
    files.emplace_back(name, Pattern(1 << 20, 100 + i));
    WriteFile(served.path() / "Android" / name, files.back().second);
    manifest += "/Android/" + name + "|" + content::Md5Hasher::Of(files.back().second) + "|" + std::to_string(1 << 20) + "\n";
    gamelist += std::string(i ? "," : "") + R"({"name":")" + name + R"(","lua":0})";
  }
  gamelist += "]}]}";
  const std::string root = data.path().string();
  eng::PlayerPrefs::SetStorePath(root + "/PlayerPrefs.sqlite");
  eng::PlayerPrefs::SetString("files.txt", manifest);
  eng::PlayerPrefs::SetString("gamelist.json", gamelist);
  eng::PlayerPrefs::Close();

  // A slow peer (about half a second for the module), so the kills land inside transfers.
  std::atomic<bool> stop{false};
  CannedServer server(SlowFolder(served.path().string(), 8e6, &stop));
  const fs::path saveDir = data.path() / "amorvale" / "Android";
  const unsigned seed = std::random_device{}();
  std::mt19937 rng(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  int resumable = 0;
  for (int trial = 0; trial < 5; ++trial) {
    // Kill at a random point after the run has started fetching.
    const size_t asked = server.requests().size();
    const pid_t pid = Spawn(root, server.url());
    for (int i = 0; i < 2500 && server.requests().size() == asked; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (trial == 0) {
      // The first kill waits for a partial file past the size that gets a version mark, so that
      // at least one later run resumes however slowly the child runs (sanitizers).
      auto longestPartial = [&] {
        int64_t longest = 0;
        std::error_code ec;
        for (fs::directory_iterator d(saveDir, ec), end; !ec && d != end; d.increment(ec))
          if (d->path().extension() == ".download") longest = std::max<int64_t>(longest, static_cast<int64_t>(d->file_size(ec)));
        return longest;
      };
      for (int i = 0; i < 5000 && longestPartial() < 300000; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 200)(rng)));
    }
    ::kill(pid, SIGKILL);
    Reap(pid, 10);
    // No file under its own name is partial or wrong; partials wait beside them.
    for (auto& [name, bytes] : files) {
      if (fs::exists(saveDir / name)) {
        EXPECT_EQ(ReadFile(saveDir / name), bytes) << name << " after trial " << trial;
      }
      if (fs::exists(saveDir / (name + ".download"))) {
        const std::string part = ReadFile(saveDir / (name + ".download"));
        EXPECT_EQ(part, bytes.substr(0, part.size())) << name;
        if (fs::exists(saveDir / (name + ".download.md5"))) ++resumable;
      }
    }
  }
  const pid_t last = Spawn(root, server.url());
  ASSERT_EQ(Reap(last, 60), 0);
  stop = true;
  eng::PlayerPrefs::SetStorePath(root + "/PlayerPrefs.sqlite");
  for (auto& [name, bytes] : files) {
    EXPECT_EQ(ReadFile(saveDir / name), bytes) << name;
    EXPECT_FALSE(fs::exists(saveDir / (name + ".download"))) << name;
    EXPECT_FALSE(fs::exists(saveDir / (name + ".download.md5"))) << name;
    EXPECT_EQ(eng::PlayerPrefs::GetString(name), content::Md5Hasher::Of(bytes)) << name;
  }
  eng::PlayerPrefs::Close();
  EXPECT_GT(resumable, 0) << "some kill should have left a partial file to resume";
  int rangeRequests = 0;
  for (auto& r : server.requests())
    if (RangeStartOf(r) > 0) ++rangeRequests;
  EXPECT_GT(rangeRequests, 0) << "a later run should have resumed with a range request";
}

}  // namespace
