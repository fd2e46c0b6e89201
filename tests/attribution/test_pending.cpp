// The pending-task list in the settings store (its form, ordering, unreadable lists set aside,
// a kill -9 between TrackUninstall and the next Initialize), the device-token file and its
// bounds, and LocalStorage's kinds.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "attribution/LocalStorage.h"
#include "attribution/PemvoADVendorAppsflyer.h"
#include "attribution/PendingSendTask.h"
#include "tests/attribution/attribution_fixture.h"

namespace {

using attribution::LocalStorage;
using attribution::PemvoADSDK;
using attribution::PendingSendTask;
using attributiontest::AttributionTest;
using attributiontest::RecordingVendor;

using PendingTest = AttributionTest;

std::string Stored() { return eng::PlayerPrefs::GetString(PendingSendTask::kKey); }

TEST_F(PendingTest, TheFirstStoreWritesAListOfOneTask) {
  PemvoADSDK::TrackUninstall("tok-1");
  EXPECT_EQ(Stored(), R"([{"name":"uninstall","timestamp":)" + std::to_string(now) + R"(,"value":{"token":"tok-1"}}])");
  EXPECT_EQ(log.Count("[PendingSendTask]:read pending task fail"), 1);
  // Saved at once: the store file has it (a second connection reads the file).
  eng::SettingsStore other(eng::PlayerPrefs::StorePath());
  EXPECT_EQ(other.GetString(PendingSendTask::kKey), Stored());
}

TEST_F(PendingTest, RestoreOrdersByTimeStampKeepsTheLaterOfOneSecondAndRemovesTheList) {
  now = 1000000000;
  PendingSendTask::Store("uninstall", attribution::Dictionary::Make({{"token", "b"}}));
  now = 999999999;  // nine digits: before the other as a number, after it as a text
  PendingSendTask::Store("uninstall", attribution::Dictionary::Make({{"token", "a"}}));
  PendingSendTask::Store("uninstall", attribution::Dictionary::Make({{"token", "a2"}, {"n", int64_t{7}}, {"x", 1.5}}));
  const auto tasks = PendingSendTask::Restore();
  ASSERT_EQ(tasks.size(), 2u);
  EXPECT_EQ(tasks[0].timeStamp, "999999999");
  EXPECT_EQ(tasks[0].params->ToJson(), R"({"token":"a2","n":7,"x":1.5})");
  EXPECT_EQ(tasks[1].params->ToJson(), R"({"token":"b"})");
  EXPECT_FALSE(eng::PlayerPrefs::HasKey(PendingSendTask::kKey));
  EXPECT_TRUE(PendingSendTask::Restore().empty());
}

TEST_F(PendingTest, AValueJsonCannotHoldIsLeftOutWithALineNamingItsKey) {
  PendingSendTask::Store("uninstall", attribution::Dictionary::Make({{"token", "t"}, {"ratio", std::nan("")}}));
  EXPECT_NE(Stored().find(R"("value":{"token":"t"})"), std::string::npos);
  EXPECT_TRUE(log.Contains("parameter 'ratio' is NaN"));
}

TEST_F(PendingTest, AnUnreadableListIsSetAsideNotOverwritten) {
  struct Case {
    const char* text;
  } cases[] = {{"[{\"name\":\"uninstall\",\"timest"}, {"{\"name\":\"uninstall\"}"}, {"\xff\xfe garbage"}};
  for (const auto& c : cases) {
    eng::PlayerPrefs::DeleteAll();
    eng::PlayerPrefs::SetString(PendingSendTask::kKey, c.text);
    PemvoADSDK::TrackUninstall("tok-2");
    EXPECT_EQ(eng::PlayerPrefs::GetString(PendingSendTask::kBadKey), c.text);
    EXPECT_NE(Stored().find("tok-2"), std::string::npos);
    // A second unreadable list goes beside the first.
    eng::PlayerPrefs::SetString(PendingSendTask::kKey, c.text);
    EXPECT_TRUE(PendingSendTask::Restore().empty());
    EXPECT_EQ(eng::PlayerPrefs::GetString(std::string(PendingSendTask::kBadKey) + ".1"), c.text);
    EXPECT_FALSE(eng::PlayerPrefs::HasKey(PendingSendTask::kKey));
  }
  EXPECT_TRUE(log.Contains("the unreadable pending-task list"));
}

TEST_F(PendingTest, ElementsThatAreNotTasksAreSkippedAndTheListIsKeptAside) {
  const std::string text = R"([{"name":"uninstall","timestamp":5,"value":{"token":"good"}},)"
                           R"({"name":"uninstall","value":{"token":"no stamp"}},7,)"
                           R"({"name":"uninstall","timestamp":6,"value":"not an object"},)"
                           R"({"name":"uninstall","timestamp":"8","value":{"token":"text stamp"}}])";
  eng::PlayerPrefs::SetString(PendingSendTask::kKey, text);
  const auto tasks = PendingSendTask::Restore();
  ASSERT_EQ(tasks.size(), 2u);
  EXPECT_EQ(tasks[0].params->ToJson(), R"({"token":"good"})");
  EXPECT_EQ(tasks[1].timeStamp, "8");
  EXPECT_EQ(eng::PlayerPrefs::GetString(PendingSendTask::kBadKey), text);
  EXPECT_EQ(log.CountContaining("is not a task"), 3);
}

TEST_F(PendingTest, InitializeHandsEachPendingTokenToEveryAdapterOnce) {
  PemvoADSDK::TrackUninstall("tok-3");
  auto a = std::make_shared<RecordingVendor>("a");
  auto b = std::make_shared<RecordingVendor>("b");
  PemvoADSDK::AttachVendor(a);
  PemvoADSDK::AttachVendor(b);
  PemvoADSDK::Initialize("g");
  PemvoADSDK::Initialize("g");
  for (const auto& v : {a, b})
    EXPECT_EQ(v->calls, (std::vector<std::string>{"Initialize g", "TrackUninstall tok-3", "Initialize g"}));
}

TEST_F(PendingTest, ThePendingUninstallTaskSurvivesAKillBeforeTheNextInitialize) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    PemvoADSDK::TrackUninstall("tok-kill");
    const char done = 1;
    if (write(ready[1], &done, 1) != 1) _exit(3);
    for (;;) pause();  // killed here, without any exit path
  }
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));

  // This process opens the store file the killed one wrote.
  eng::PlayerPrefs::Close();
  eng::Application::SetPlatform(eng::RuntimePlatform::Android);
  auto a = std::make_shared<RecordingVendor>("a");
  auto appsflyer = std::make_shared<attribution::PemvoADVendorAppsflyer>("key", "app");
  PemvoADSDK::AttachVendor(a);
  PemvoADSDK::AttachVendor(appsflyer);
  PemvoADSDK::Initialize("g");
  PemvoADSDK::Initialize("g");
  EXPECT_EQ(std::count(a->calls.begin(), a->calls.end(), "TrackUninstall tok-kill"), 1);
  const auto lines = Recorded("appsflyer");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), R"({"call":"updateServerUninstallToken","token":"tok-kill"})"), 1);
}

TEST_F(PendingTest, TheDeviceTokenFileIsReadUpToABound) {
  struct Case {
    const char* what;
    std::optional<std::string> content;  // none: no file
    std::string token;                    // what TrackUninstall stores; empty: nothing
    const char* logged;
  } cases[] = {
      {"no file", std::nullopt, "", "ad info:"},
      {"empty", std::string(), "", "ad info:"},
      {"a token", std::string("fcm:abc123"), "fcm:abc123", "ad info:fcm:abc123"},
      {"at the bound", std::string(attribution::ADInfoHelper::kMaxTokenBytes, 't'),
       std::string(attribution::ADInfoHelper::kMaxTokenBytes, 't'), "ad info:ttt"},
      {"too large", std::string(1 << 20, 't'), "", "larger than 4096 bytes"},
      {"binary", std::string("ab\0cd", 5), "", "is not text"},
      {"invalid UTF-8", std::string("ab\xc3(", 4), "", "is not text"},
  };
  const std::string path = dir.str() + attribution::ADInfoHelper::kTokenFile;
  for (const auto& c : cases) {
    eng::PlayerPrefs::DeleteAll();
    std::filesystem::remove(path);
    if (c.content) testsupport::WriteFile(path, *c.content);
    log.Clear();
    PemvoADSDK::TrackUninstall();
    if (c.token.empty()) {
      EXPECT_FALSE(eng::PlayerPrefs::HasKey(PendingSendTask::kKey)) << c.what;
    } else {
      EXPECT_NE(Stored().find("\"token\":\"" + c.token + "\""), std::string::npos) << c.what;
    }
    EXPECT_TRUE(log.Contains(c.logged)) << c.what << "\n" << log.Joined().substr(0, 2000);
  }
}

TEST_F(PendingTest, LocalStorageReadsEachKindAsItsKeysHoldThem) {
  LocalStorage s;
  s.WriteLong("long", -5000000000LL);
  s.WriteInt("int", 42);
  s.WriteBoolean("bool", true);
  s.WriteString("text", "123");
  EXPECT_EQ(s.ReadLong("long"), -5000000000LL);
  EXPECT_EQ(s.ReadLong("int"), 42);     // an integer value reads as its number
  EXPECT_EQ(s.ReadInt("text"), 0);      // a text is no integer
  EXPECT_EQ(s.ReadLong("text"), 123);
  EXPECT_TRUE(s.ReadBoolean("bool"));
  EXPECT_FALSE(s.ReadBoolean("missing"));
  EXPECT_EQ(s.ReadLong("missing"), 0);
  EXPECT_EQ(s.ReadString("int"), "");
  s.Delete("int");
  s.Save();
  eng::PlayerPrefs::Close();  // the file again
  EXPECT_EQ(s.ReadLong("long"), -5000000000LL);
  EXPECT_FALSE(s.HasKey("int"));
}

}  // namespace
