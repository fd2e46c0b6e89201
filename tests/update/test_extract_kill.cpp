// The first-run extraction killed with SIGKILL at random points and started again until it
// completes: between runs no file under its own name is partial or wrong and a marker only ever
// stands beside a complete extraction; at the end every file is byte-identical to the package's
// and every stored MD5 is the file's own.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "content/Md5Hasher.h"
#include "engine/settings_store.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

pid_t Spawn(const std::string& root) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execl(EXTRACT_CHILD_BINARY, EXTRACT_CHILD_BINARY, root.c_str(), static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  return pid;
}

TEST(KilledExtraction, StartsAgainUntilItCompletesByteIdentical) {
  testsupport::TempDir root("extract_kill");
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::map<std::string, std::string> files;
  std::string manifest;
  for (int i = 0; i < 200; ++i) {
    const std::string name = "f" + std::to_string(i) + ".brelpak";
    std::string bytes(std::uniform_int_distribution<size_t>(16 << 10, 96 << 10)(rng), '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    root.Write("app/StreamingAssets/Android/Android/" + name, bytes);
    manifest += "/Android/" + name + "|" + content::Md5Hasher::Of(bytes) + "|" + std::to_string(bytes.size()) + "\n";
    files[name] = std::move(bytes);
  }
  root.Write("app/StreamingAssets/Android/files.txt", manifest);
  const fs::path writable = root.path() / "data" / "amorvale";
  const fs::path marker = writable / "files.txt";

  int interrupted = 0;  // kills that left a partial extraction behind
  for (int trial = 0; trial < 8; ++trial) {
    const pid_t pid = Spawn(root.str());
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(5, 400)(rng)));
    ::kill(pid, SIGKILL);
    testsupport::ReapChild(pid, 10);
    size_t present = 0;
    std::error_code ec;
    for (const auto& [name, bytes] : files) {
      if (!fs::exists(writable / "Android" / name, ec)) continue;
      ++present;
      EXPECT_EQ(testsupport::ReadFile(writable / "Android" / name), bytes) << name << " after trial " << trial;
    }
    if (fs::exists(marker, ec)) {
      EXPECT_EQ(present, files.size()) << "a marker beside an incomplete extraction, trial " << trial;
      EXPECT_EQ(testsupport::ReadFile(marker), manifest);
      // The run finished before the kill: start from a fresh folder for the next trial.
      fs::remove_all(writable, ec);
    } else if (present > 0) {
      ++interrupted;
    }
  }

  ASSERT_EQ(testsupport::ReapChild(Spawn(root.str()), 120), 0);
  EXPECT_EQ(testsupport::ReadFile(marker), manifest);
  eng::PlayerPrefs::SetStorePath(root.str() + "/prefs.sqlite");
  for (const auto& [name, bytes] : files) {
    EXPECT_EQ(testsupport::ReadFile(writable / "Android" / name), bytes) << name;
    EXPECT_EQ(eng::PlayerPrefs::GetString(name), content::Md5Hasher::Of(bytes)) << name;
  }
  eng::PlayerPrefs::Close();
  for (const auto& e : fs::recursive_directory_iterator(writable))
    EXPECT_EQ(e.path().string().find(".extract"), std::string::npos) << e.path();
  EXPECT_GT(interrupted, 0) << "some kill should have landed inside an extraction";
}

}  // namespace
