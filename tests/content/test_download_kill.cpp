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
#include "tests/support/child_process.h"

using namespace testing_content;
using testsupport::ReapChild;
namespace fs = std::filesystem;

namespace {

// The child downloading module 1, or (with a resource list file) book 1.
pid_t Spawn(const std::string& root, const std::string& url, const std::string& bookList = {}) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (bookList.empty())
      ::execl(KILL_CHILD_BINARY, KILL_CHILD_BINARY, root.c_str(), url.c_str(), "1", static_cast<char*>(nullptr));
    else
      ::execl(KILL_CHILD_BINARY, KILL_CHILD_BINARY, root.c_str(), url.c_str(), "1", "book", bookList.c_str(),
              static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  return pid;
}

// A slow peer serving a folder (about half a second for a few MiB, so the kills land inside
// transfers), and the random kill points of one test.
struct SlowPeer {
  explicit SlowPeer(const fs::path& folder) : server(SlowFolder(folder.string(), 8e6, &stop)) {}
  std::atomic<bool> stop{false};
  CannedServer server;
  const unsigned seed = std::random_device{}();
  std::mt19937 rng{seed};
};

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

  SlowPeer peer(served.path());
  auto& server = peer.server;
  const fs::path saveDir = data.path() / "amorvale" / "Android";
  SCOPED_TRACE("seed " + std::to_string(peer.seed));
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
      std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 200)(peer.rng)));
    }
    ::kill(pid, SIGKILL);
    ReapChild(pid, 10);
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
  ASSERT_EQ(ReapChild(last, 60), 0);
  peer.stop = true;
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

// A book: every file is fetched whole into a temporary file beside its place and renamed only once
// verified, so a kill at any point leaves no partial or wrong file under a book path; the next run
// lists only what is missing and the last one completes the book.
TEST(KilledDownload, BookFilesAreNeverPartialAndTheBookCompletes) {
  TempDir served, data, lists;
  std::vector<std::pair<std::string, std::string>> files;  // uri, bytes
  std::string list = "{";
  for (int i = 0; i < 4; ++i) {
    const std::string uri = "/kb/1/page" + std::to_string(i) + ".bin";
    files.emplace_back(uri, Pattern(1 << 20, 200 + i));
    WriteFile(served.path() / uri.substr(1), files.back().second);
    list += std::string(i ? "," : "") + "\"p" + std::to_string(i) + "\":{\"uri\":\"" + uri + "\",\"md5\":\"" +
            content::Md5Hasher::Of(files.back().second) + "\",\"size\":" + std::to_string(1 << 20) +
            ",\"sort_id\":" + std::to_string(i) + "}";
  }
  const std::string listFile = (lists.path() / "res.json").string();
  WriteFile(listFile, list + "}");
  const std::string root = data.path().string();

  SlowPeer peer(served.path());
  auto& server = peer.server;
  const fs::path saveDir = data.path() / "amorvale" / "Android";
  SCOPED_TRACE("seed " + std::to_string(peer.seed));
  for (int trial = 0; trial < 5; ++trial) {
    const size_t asked = server.requests().size();
    const pid_t pid = Spawn(root, server.url(), listFile);
    for (int i = 0; i < 2500 && server.requests().size() == asked; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 300)(peer.rng)));
    ::kill(pid, SIGKILL);
    ReapChild(pid, 10);
    for (auto& [uri, bytes] : files) {
      if (fs::exists(saveDir / uri.substr(1))) {
        EXPECT_TRUE(ReadFile(saveDir / uri.substr(1)) == bytes) << uri << " after trial " << trial;
      }
    }
  }
  const pid_t last = Spawn(root, server.url(), listFile);
  ASSERT_EQ(ReapChild(last, 60), 0);
  peer.stop = true;
  eng::PlayerPrefs::SetStorePath(root + "/PlayerPrefs.sqlite");
  for (auto& [uri, bytes] : files) {
    EXPECT_TRUE(ReadFile(saveDir / uri.substr(1)) == bytes) << uri;
    EXPECT_FALSE(fs::exists(saveDir / (uri.substr(1) + ".download"))) << uri;
    EXPECT_EQ(eng::PlayerPrefs::GetString(uri), content::Md5Hasher::Of(bytes)) << uri;
  }
  eng::PlayerPrefs::Close();
  // Every run starts each file from its first byte.
  for (auto& r : server.requests()) EXPECT_EQ(RangeStartOf(r), -1);
}

}  // namespace
