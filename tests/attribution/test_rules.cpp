// The general events the core derives from stored dates and counters: sign-up once (three
// attempts at most), launch once per natural day (also when the clock is set back), the day-two
// event inside the morrow window of the first login, the OS-version event; tables over stored
// states and a driven clock in a fixed zone, with a recording adapter and a real store file.
#include "attribution/LocalStorage.h"
#include <algorithm>
#include <optional>

#include "attribution/PemvoADVendorFirebase.h"
#include "engine/system_info.h"
#include "tests/attribution/attribution_fixture.h"

namespace {

using attribution::LocalStorage;
using attribution::PemvoADSDK;
using attributiontest::AttributionTest;
using attributiontest::LocalToUnix;
using attributiontest::RecordingVendor;

class RulesTest : public AttributionTest {
 protected:
  RulesTest() { PemvoADSDK::AttachVendor(vendor); }
  std::vector<std::string> Announce(const std::string& id = "p1") {
    vendor->calls.clear();
    PemvoADSDK::SendGeneralEvents(id);
    return vendor->Events();
  }
  std::shared_ptr<RecordingVendor> vendor = std::make_shared<RecordingVendor>();
  LocalStorage store;
};

TEST_F(RulesTest, TheFirstAnnouncementSendsSignUpThenRegistrationThenLaunchThenTheOsEvent) {
  auto player = attribution::PemvoPlayer::Create("p1", "c7");
  vendor->calls.clear();
  PemvoADSDK::SendGeneralEvents(player);
  EXPECT_EQ(vendor->calls, (std::vector<std::string>{
                               R"(SendEvent SIGN_UP {"userid":"p1","char_id":"c7"})",
                               R"(SendEvent pemvo_complete_registration {"pemvo_complete_registration_method":"guest"})",
                               R"(SendEvent PEMVO_LAUNCH {"userid":"p1","char_id":"c7"})",
                               R"(SendEvent PLATFORM_VERSION_AND_ABOVE {"userid":"p1","char_id":"c7"})",
                           }));
  EXPECT_TRUE(log.Contains("[PemvoADSDK]:PemvoADSDK player:c7-p1"));
  // The day-two step only recorded the first login.
  EXPECT_EQ(store.ReadLong(PemvoADSDK::kDayTwoKey), now);
  // The same day again: nothing new.
  EXPECT_TRUE(Announce().empty());
}

TEST_F(RulesTest, SignUpIsSentOnceAndTriedAtMostThreeTimes) {
  struct Case {
    int flag, times;
    bool sent;
    int timesAfter;
  } cases[] = {{0, 0, true, 1}, {1, 1, false, 1}, {0, 2, true, 3}, {0, 3, false, 3}, {1, 0, false, 0}};
  for (const auto& c : cases) {
    store.WriteInt(PemvoADSDK::kSignUpKey, c.flag);
    store.WriteInt(PemvoADSDK::kSignUpTimesKey, c.times);
    store.WriteLong(PemvoADSDK::kLaunchDateKey, now);  // keep the launch out of it
    const auto events = Announce();
    const bool sent = std::find(events.begin(), events.end(), "SIGN_UP") != events.end();
    EXPECT_EQ(sent, c.sent) << c.flag << "/" << c.times;
    EXPECT_EQ(store.ReadInt(PemvoADSDK::kSignUpTimesKey), c.timesAfter) << c.flag << "/" << c.times;
    EXPECT_EQ(store.ReadInt(PemvoADSDK::kSignUpKey), c.sent ? 1 : c.flag);
  }
}

TEST_F(RulesTest, LaunchIsSentOncePerLocalDay) {
  const std::vector<std::string> launch = {"pemvo_complete_registration", "PEMVO_LAUNCH"};
  struct Case {
    const char* what;
    std::optional<int64_t> stored;  // none: no launch stored yet
    bool sent;
  } cases[] = {
      {"first run", std::nullopt, true},
      {"earlier today", LocalToUnix(2024, 3, 10, 0, 5, 0), false},
      {"later today", LocalToUnix(2024, 3, 10, 22, 0, 0), false},
      {"23:59 yesterday", LocalToUnix(2024, 3, 9, 23, 59, 0), true},
      {"last year, a later month", LocalToUnix(2023, 5, 20, 9, 0, 0), true},
  };
  for (const auto& c : cases) {
    if (c.stored) store.WriteLong(PemvoADSDK::kLaunchDateKey, *c.stored);
    else store.Delete(PemvoADSDK::kLaunchDateKey);
    store.WriteInt(PemvoADSDK::kSignUpKey, 1);
    store.WriteInt(PemvoADSDK::kOsVersionKey, 1);
    const auto events = Announce();
    EXPECT_EQ(events, c.sent ? launch : std::vector<std::string>{}) << c.what;
    EXPECT_EQ(store.ReadLong(PemvoADSDK::kLaunchDateKey), c.sent ? now : *c.stored) << c.what;
  }
}

TEST_F(RulesTest, AClockSetBackNeitherRepeatsALaunchNorStopsItForGood) {
  store.WriteInt(PemvoADSDK::kSignUpKey, 1);
  store.WriteInt(PemvoADSDK::kOsVersionKey, 1);
  const std::vector<std::string> launch = {"pemvo_complete_registration", "PEMVO_LAUNCH"};
  EXPECT_EQ(Announce(), launch);  // 2024-03-10
  // Set back to an earlier year with a later month: not a new day.
  now = LocalToUnix(2023, 11, 20, 9, 0, 0);
  EXPECT_TRUE(Announce().empty());
  EXPECT_TRUE(log.Contains("the clock reads an earlier day than the stored launch date"));
  EXPECT_EQ(store.ReadLong(PemvoADSDK::kLaunchDateKey), now);  // the stored date followed the clock
  EXPECT_TRUE(Announce().empty());                            // the same (earlier) day again
  now = LocalToUnix(2023, 11, 21, 9, 0, 0);                   // the next day on that clock
  EXPECT_EQ(Announce(), launch);
  // A stored date far ahead (a clock that once ran years ahead) stops nothing for long either.
  store.WriteLong(PemvoADSDK::kLaunchDateKey, LocalToUnix(2031, 1, 1));
  EXPECT_TRUE(Announce().empty());
  now += 86400;
  EXPECT_EQ(Announce(), launch);
}

TEST_F(RulesTest, AStoredLaunchDateThatIsNotANumberIsLoggedAndReadAsNone) {
  store.WriteInt(PemvoADSDK::kSignUpKey, 1);
  store.WriteInt(PemvoADSDK::kOsVersionKey, 1);
  store.WriteString(PemvoADSDK::kLaunchDateKey, "yesterday");
  EXPECT_EQ(Announce(), (std::vector<std::string>{"pemvo_complete_registration", "PEMVO_LAUNCH"}));
  EXPECT_TRUE(log.Contains("'pemvo.ad.sdk.primary.launch.date' is not a decimal number"));
  EXPECT_EQ(store.ReadLong(PemvoADSDK::kLaunchDateKey), now);
}

TEST_F(RulesTest, DayTwoIsSentOnceInsideTheMorrowWindowOfTheFirstLogin) {
  store.WriteInt(PemvoADSDK::kSignUpKey, 1);
  store.WriteInt(PemvoADSDK::kOsVersionKey, 1);
  const int64_t first = now;  // 2024-03-10 10:20:30
  auto dayTwo = [&](int day, int h, int m, int s) {
    now = LocalToUnix(2024, 3, day, h, m, s);
    const auto events = Announce();
    return std::count(events.begin(), events.end(), "DAY2_RETENTION");
  };
  EXPECT_EQ(dayTwo(10, 10, 20, 30), 0);  // records the first login
  EXPECT_EQ(store.ReadLong(PemvoADSDK::kDayTwoKey), first);
  EXPECT_EQ(dayTwo(11, 0, 59, 59), 0);   // the window's lower bound, excluded
  EXPECT_EQ(store.ReadInt(PemvoADSDK::kDayTwoTimesKey), 0);
  EXPECT_EQ(dayTwo(11, 1, 0, 0), 1);
  // The key now holds the flag 1, which reads as a time stamp of 1970: never inside a window.
  EXPECT_EQ(store.ReadInt(PemvoADSDK::kDayTwoKey), 1);
  EXPECT_EQ(dayTwo(11, 2, 0, 0), 0);
  EXPECT_EQ(dayTwo(12, 0, 30, 0), 0);
  EXPECT_EQ(dayTwo(20, 12, 0, 0), 0);
  EXPECT_EQ(store.ReadInt(PemvoADSDK::kDayTwoTimesKey), 1);
}

TEST_F(RulesTest, DayTwoIsNotSentOutsideTheWindow) {
  store.WriteLong(PemvoADSDK::kDayTwoKey, LocalToUnix(2024, 3, 7, 9, 0, 0));  // three days ago
  const auto events = Announce();
  EXPECT_EQ(std::count(events.begin(), events.end(), "DAY2_RETENTION"), 0);
  EXPECT_EQ(store.ReadInt(PemvoADSDK::kDayTwoTimesKey), 0);
}

TEST_F(RulesTest, TheOsVersionEventFollowsThePlatformAndItsThreshold) {
  struct Case {
    eng::RuntimePlatform platform;
    const char* os;
    int android, ios;
    const char* event;  // empty: not sent
  } cases[] = {
      {eng::RuntimePlatform::Android, "Android OS 5.0 / API-20 (LRX21/1)", 5, 0, "ANDROID_5_AND_ABOVE"},
      {eng::RuntimePlatform::Android, "Android OS 4.4 / API-19 (KTU84/1)", 5, 0, ""},
      {eng::RuntimePlatform::Android, "Android OS 11 / API-30", 0, 0, "ANDROID_0_AND_ABOVE"},
      {eng::RuntimePlatform::Android, "Android OS 11 without an api piece", 0, 0, ""},
      {eng::RuntimePlatform::Android, "Android OS 11 / API-99999999999", 5, 0, ""},  // does not parse: 0
      {eng::RuntimePlatform::Android, "Android OS 11 / API-30", 12, 0, ""},           // no API level for 12
      {eng::RuntimePlatform::IPhonePlayer, "iOS 12.4.1", 0, 12, "IOS_12_AND_ABOVE"},
      {eng::RuntimePlatform::IPhonePlayer, "iOS 11.0", 0, 12, ""},
      {eng::RuntimePlatform::LinuxPlayer, "Linux 6.1", 5, 12, "PLATFORM_VERSION_AND_ABOVE"},
  };
  for (const auto& c : cases) {
    eng::PlayerPrefs::DeleteAll();
    store.WriteInt(PemvoADSDK::kSignUpKey, 1);
    store.WriteLong(PemvoADSDK::kLaunchDateKey, now);
    attribution::StandardEventName::PlatformVersionAbove = "PLATFORM_VERSION_AND_ABOVE";
    eng::Application::SetPlatform(c.platform);
    attribution::ADInfoHelper::SetOperatingSystem(c.os);
    PemvoADSDK::ExposeFromAndroidVersion(c.android);
    PemvoADSDK::ExposeFromiOSVersion(c.ios);
    const auto events = Announce();
    const std::string expected = c.event;
    EXPECT_EQ(events, expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{expected}) << c.os;
    // An attempt is counted only when the device qualifies.
    EXPECT_EQ(store.ReadInt(PemvoADSDK::kOsVersionTimesKey), expected.empty() ? 0 : 1) << c.os;
  }
  EXPECT_TRUE(log.Contains("Parse android version error"));
  EXPECT_TRUE(log.Contains("has no API level"));
}

TEST_F(RulesTest, WithAFirebaseAdapterTheLaunchWaitsForTheAppInstanceId) {
  auto firebase = std::make_shared<attribution::PemvoADVendorFirebase>();
  PemvoADSDK::AttachVendor(firebase);
  PemvoADSDK::Initialize("g1");
  store.WriteInt(PemvoADSDK::kSignUpKey, 1);
  store.WriteInt(PemvoADSDK::kOsVersionKey, 1);
  EXPECT_EQ(Announce(), (std::vector<std::string>{"pemvo_complete_registration"}));
  PemvoADSDK::SendLevelUp("hero", 3);  // sent while the id is on its way: arrives first
  ASSERT_TRUE(FramesUntil([&] { return vendor->Events().size() == 3; }));
  const std::string id = eng::SystemInfo::deviceUniqueIdentifier().substr(0, 32);
  EXPECT_EQ(vendor->calls.back(), R"(SendEvent PEMVO_LAUNCH {"userid":"p1","ga4f_aiid":")" + id + R"("})");
  EXPECT_EQ(vendor->Events()[1], "pemvo_level_up");
}

TEST_F(RulesTest, AFailedAppInstanceIdStillSendsTheLaunchWithoutIt) {
  firebase::analytics::FirebaseAnalytics::SetInstanceIdFails(true);
  PemvoADSDK::AttachVendor(std::make_shared<attribution::PemvoADVendorFirebase>());
  store.WriteInt(PemvoADSDK::kSignUpKey, 1);
  store.WriteInt(PemvoADSDK::kOsVersionKey, 1);
  Announce();
  ASSERT_TRUE(FramesUntil([&] { return vendor->Events().size() == 2; }));
  EXPECT_EQ(vendor->calls.back(), R"(SendEvent PEMVO_LAUNCH {"userid":"p1"})");
}

TEST_F(RulesTest, AnAdapterThatFailsStopsTheLoopAndTheCallerSeesIt) {
  struct Failing : RecordingVendor {
    void SendEvent(const std::string&, const attribution::DictionaryPtr&) override { throw std::runtime_error("down"); }
  };
  auto after = std::make_shared<RecordingVendor>();
  PemvoADSDK::AttachVendor(std::make_shared<Failing>());
  PemvoADSDK::AttachVendor(after);
  EXPECT_THROW(PemvoADSDK::SendTutorialBegin(), std::runtime_error);
  EXPECT_EQ(vendor->Events(), (std::vector<std::string>{"pemvo_tutorial_begin"}));
  EXPECT_TRUE(after->calls.empty());
}

}  // namespace
