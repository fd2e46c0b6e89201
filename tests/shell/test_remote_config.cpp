// The remote configuration and the login-address answer as the start-up reads them: the keys,
// their text forms, the white list, the server choice, the maintenance rule, the platform and
// version entries, and the documents that break the forms.
#include <gtest/gtest.h>

#include "core/GameConfig.h"
#include "core/PemvoSDKConfig.h"
#include "device/Util.h"
#include "shell/RemoteConfig.h"
#include "tests/support/log_capture.h"

namespace {

using app::PemvoSDKConfig;

// Feeds JSON texts to the two readers of the start-up and checks the static settings they fill.
// ApplyRemoteConfig writes into PemvoSDKConfig as it reads and returns whether the last login id
// is on the white list; ChooseLoginServer later picks from those settings. The login address takes
// two steps: ReadLoginAddress gives a value or an error text, and ApplyLoginAddress then writes
// that value into GameConfig. Since the settings outlive a test, the fixture resets both classes
// before and after it; the suites that only look at a return value or an error do without it.
class RemoteConfig : public ::testing::Test {
 protected:
  RemoteConfig() {
    PemvoSDKConfig::ResetForTests();
    app::GameConfig::ResetForTests();
  }
  ~RemoteConfig() override {
    PemvoSDKConfig::ResetForTests();
    app::GameConfig::ResetForTests();
  }
  testsupport::LogCapture log;
};

TEST_F(RemoteConfig, EveryKeyReachesItsTarget) {
  // The arguments after the document are the current time and the last login id. The list holds
  // only "u2", so "u1" is not white-listed.
  const bool white = app::ApplyRemoteConfig(R"({
    "LoginBox": {"whiteList": [{"userList": "u2"}], "forceVersion": 1.2},
    "Ad": {"isOpen": 0},
    "Messages": {"content": {"login": "Hello", "forceUpdate": "Update to {0}"}},
    "Update": {"googleUrl": "g://store", "appleUrl": "a://store"},
    "LoginServer": [{"host": "one.example"}, {"host": ""}, {"host": "two.example"}],
    "ReviewCheck": {"isOpen": "01", "version": "1.0.1", "server": "review.example"}})",
                                            0, "u1");
  EXPECT_FALSE(white);
  // Ads are open by default, so the number 0 must really have been read as closed.
  EXPECT_FALSE(PemvoSDKConfig::ADOpen);
  EXPECT_EQ(PemvoSDKConfig::LoginNotice, "Hello");
  // The placeholder stays in the stored text; it is not filled in while the configuration is read.
  EXPECT_EQ(PemvoSDKConfig::ForceVersionNotice, "Update to {0}");
  EXPECT_EQ(PemvoSDKConfig::ForceVersion, "1.2");  // a number's digits
  EXPECT_EQ(PemvoSDKConfig::ForceGoogleUrl, "g://store");
  EXPECT_EQ(PemvoSDKConfig::ForceAppleUrl, "a://store");
  // Each non-empty host overwrites the one before, and the scheme is put in front: "one.example"
  // is stored first, the empty entry is passed over, "two.example" replaces it.
  EXPECT_EQ(PemvoSDKConfig::officalServerUrl, "https://two.example");  // the last non-empty host
  EXPECT_TRUE(PemvoSDKConfig::openReview);  // contains "1"
  EXPECT_EQ(PemvoSDKConfig::openReviewVersion, "1.0.1");
  EXPECT_EQ(PemvoSDKConfig::reviewServerUrl, "https://review.example");
}

TEST_F(RemoteConfig, AbsentKeysLeaveTheirTargets) {
  // Values that differ from the defaults, so that a reset by mistake would show as well as an
  // overwrite.
  PemvoSDKConfig::ForceVersion = "9";
  PemvoSDKConfig::ShowLoginNotice = true;
  PemvoSDKConfig::officalServerUrl = "https://kept";
  // Both sections are present but hold little: showLoginPop "0" does not switch the flag off, and
  // an "Ad" without isOpen leaves the ads as they were.
  app::ApplyRemoteConfig(R"({"LoginBox": {"showLoginPop": "0"}, "Ad": {}})", 0, "");
  EXPECT_EQ(PemvoSDKConfig::ForceVersion, "9");
  EXPECT_TRUE(PemvoSDKConfig::ShowLoginNotice);
  EXPECT_TRUE(PemvoSDKConfig::ADOpen);
  EXPECT_EQ(PemvoSDKConfig::officalServerUrl, "https://kept");
}

// The list is raw JSON, put into the document as the value of whiteList, so a case can also give
// something that is not an array.
struct WhiteCase {
  const char* list;
  const char* lastLogin;
  bool white;
};
// GoogleTest finds this by argument-dependent lookup and uses it to name the case in a failure; it
// has to stay in the namespace of the struct.
void PrintTo(const WhiteCase& c, std::ostream* os) { *os << c.list << " / " << c.lastLogin; }
// Derives from the fixture so that each case starts from reset settings.
class WhiteList : public RemoteConfig, public ::testing::WithParamInterface<WhiteCase> {};

TEST_P(WhiteList, MatchesTheStoredIdExactly) {
  const auto c = GetParam();
  EXPECT_EQ(app::ApplyRemoteConfig(std::string(R"({"LoginBox": {"whiteList": )") + c.list + "}}", 0, c.lastLogin), c.white);
}

// Ids are compared as whole texts and by case: "a" matches neither "A" nor "ab". A number is
// compared by its digits, so 42 matches "42". An entry without userList does not end the search,
// and a bare string in place of the array matches nothing.
INSTANTIATE_TEST_SUITE_P(Lists, WhiteList,
                         ::testing::Values(WhiteCase{R"([{"userList": "a"}, {"userList": "b"}])", "b", true},
                                           WhiteCase{R"([{"userList": "a"}])", "A", false},
                                           WhiteCase{R"([{"userList": "ab"}])", "a", false},
                                           WhiteCase{R"([{"userList": ""}])", "", false},  // empty never matches
                                           WhiteCase{R"([{"userList": "x"}])", "", false},
                                           WhiteCase{R"([{"userList": 42}])", "42", true},
                                           WhiteCase{R"([{"other": "b"}, {"userList": "b"}])", "b", true},  // broken entry skipped
                                           WhiteCase{R"("b")", "b", false},
                                           WhiteCase{R"([])", "b", false}),
                         [](const ::testing::TestParamInfo<WhiteCase>& p) { return "case" + std::to_string(p.index); });

TEST_F(RemoteConfig, TheLoginNoticeWindowIsHalfOpen) {
  // The limits are converted from the same strings the document carries, so no fixed time stamps
  // tie the test to one time zone.
  const int64_t start = device::Util::InitFromStringToLocal("2024-01-01 00:00:00");
  const int64_t end = device::Util::InitFromStringToLocal("2024-01-02 00:00:00");
  const std::string doc =
      R"({"LoginBox": {"showLoginPop": "1", "startTime": "2024-01-01 00:00:00", "endTime": "2024-01-02 00:00:00"}})";
  // The last moment before and the first moment at each limit: start - 1 is out, start is in, end
  // - 1 is in, end is out.
  for (auto [now, shown] : {std::pair{start - 1, false}, {start, true}, {end - 1, true}, {end, false}}) {
    // Set to the opposite of what is expected, so the call must write the flag in all four cases.
    // Outside the window it is actively switched off, unlike with showLoginPop "0", which leaves
    // it alone.
    PemvoSDKConfig::ShowLoginNotice = !shown;
    app::ApplyRemoteConfig(doc, now, "");
    EXPECT_EQ(PemvoSDKConfig::ShowLoginNotice, shown) << now;
  }
  // Times that do not parse leave the flag.
  PemvoSDKConfig::ShowLoginNotice = true;
  app::ApplyRemoteConfig(R"({"LoginBox": {"showLoginPop": "1", "startTime": "yesterday", "endTime": "2024-01-02 00:00:00"}})",
                         start, "");
  EXPECT_TRUE(PemvoSDKConfig::ShowLoginNotice);
  // Missing times count like unreadable ones: without a window there is nothing to decide by.
  app::ApplyRemoteConfig(R"({"LoginBox": {"showLoginPop": "1"}})", start, "");
  EXPECT_TRUE(PemvoSDKConfig::ShowLoginNotice);
}

TEST_F(RemoteConfig, BrokenDocumentsApplyWhatTheyCan) {
  // First texts with no usable object at their root, then objects whose known keys hold the wrong
  // type at the first or second level. None may throw, and none may count as a white-list match.
  for (const char* bad : {"", "not json", "[1,2]", "null", "{\"LoginBox\": 5, \"Ad\": [1], \"LoginServer\": {}}",
                          "{\"Messages\": {\"content\": \"x\"}, \"ReviewCheck\": {\"server\": {\"a\": 1}}}"}) {
    EXPECT_FALSE(app::ApplyRemoteConfig(bad, 0, "u")) << bad;
  }
  // The last document gives the server as an object, which must not be turned into some text and
  // stored as an address.
  EXPECT_EQ(PemvoSDKConfig::reviewServerUrl, "");
  EXPECT_TRUE(PemvoSDKConfig::ADOpen);
  // 100000 brackets that are opened and not closed. A parser that recursed once per level without
  // a limit could run out of stack here, so the call has to give up and return false.
  std::string deep = "{\"LoginBox\":";
  for (int i = 0; i < 100000; ++i) deep += "[";
  EXPECT_FALSE(app::ApplyRemoteConfig(deep, 0, "u"));
}

// The review server needs both the open flag and an equal version; if either fails, the official
// server is chosen.
TEST_F(RemoteConfig, TheReviewServerOnlyForTheVersionUnderReview) {
  app::ApplyRemoteConfig(R"({"LoginServer": [{"host": "official"}], "ReviewCheck": {"isOpen": "1", "version": "1.0.1", "server": "review"}})",
                         0, "");
  EXPECT_EQ(app::ChooseLoginServer("1.0.1"), "https://review");
  // Guards against a prefix comparison, under which "1.0.10" would pass for "1.0.1".
  EXPECT_EQ(app::ChooseLoginServer("1.0.10"), "https://official");  // exactly the version
  EXPECT_EQ(app::ChooseLoginServer("1.0.0"), "https://official");
  // Changed directly, without applying a document again: the choice is made from the settings as
  // they stand at the time of the call.
  PemvoSDKConfig::openReview = false;
  EXPECT_EQ(app::ChooseLoginServer("1.0.1"), "https://official");
}

struct MaintenanceCase {
  const char* state;
  // An empty value means that this limit is not known. One missing limit is enough to drop the
  // window altogether.
  std::optional<int64_t> start, end;
  bool white;
  int64_t now;
  bool in;
};
// Prints only the state and the time; the case name carries the index to find the rest.
void PrintTo(const MaintenanceCase& c, std::ostream* os) { *os << c.state << " now " << c.now; }
class Maintenance : public ::testing::TestWithParam<MaintenanceCase> {};

TEST_P(Maintenance, Decides) {
  const auto c = GetParam();
  EXPECT_EQ(app::InMaintenance(c.state, c.start, c.end, c.white, c.now), c.in);
}

// The state must be exactly "1" and the player not white-listed before the times matter. With both
// limits the window is [100, 200). With one missing the maintenance holds at any time, which is
// why now = 5 is inside although the start is 100.
INSTANTIATE_TEST_SUITE_P(Windows, Maintenance,
                         ::testing::Values(MaintenanceCase{"1", 100, 200, false, 100, true},   // start counts
                                           MaintenanceCase{"1", 100, 200, false, 199, true},
                                           MaintenanceCase{"1", 100, 200, false, 200, false},  // end does not
                                           MaintenanceCase{"1", 100, 200, false, 99, false},
                                           MaintenanceCase{"1", std::nullopt, 200, false, 500, true},  // open period
                                           MaintenanceCase{"1", 100, std::nullopt, false, 5, true},
                                           MaintenanceCase{"1", std::nullopt, std::nullopt, true, 150, false},  // white-listed
                                           MaintenanceCase{"1", 100, 200, true, 150, false},
                                           MaintenanceCase{"0", 100, 200, false, 150, false},
                                           MaintenanceCase{"11", 100, 200, false, 150, false},  // exactly "1"
                                           MaintenanceCase{"", std::nullopt, std::nullopt, false, 150, false}),
                         [](const ::testing::TestParamInfo<MaintenanceCase>& p) { return "case" + std::to_string(p.index); });

// ---- the login-address answer ----

TEST_F(RemoteConfig, AnAnswerWithoutCustomUsesItsTopLevelKeys) {
  std::string error;
  // The platform and version arguments select among custom entries; with none in the answer, the
  // platform is needed only for the web address below.
  auto a = app::ReadLoginAddress(
      R"({"msg": "success", "loginUrl": "http://login", "cdnUrl": "http://cdn/{0}", "configVersion": 7, "hotFixVersion": -1})",
      "Android", "1.0.0", &error);
  ASSERT_TRUE(a) << error;
  EXPECT_EQ(a->loginUrl, "http://login");
  EXPECT_EQ(a->configVersion, 7);
  EXPECT_EQ(a->hotfixVersion, 7);  // -1: the configuration version
  app::ApplyLoginAddress(*a, app::NetType::net_Test_In);
  // The placeholder in cdnUrl is filled with the version number 7.
  EXPECT_EQ(app::GameConfig::CdnResUrl, "http://cdn/7");
  EXPECT_EQ(app::GameConfig::HotfixURL, "");  // no custom match: no hot-update address
  // The web address is the hot-update address followed by the platform folder; with the first part
  // empty, only "Android/" remains.
  EXPECT_EQ(app::GameConfig::webAddress, "Android/");
  EXPECT_EQ(app::GameConfig::LoginURL, "http://login");
}

TEST_F(RemoteConfig, TheLastMatchingPlatformEntryWins) {
  // JSON within JSON: an array of platform entries, each of whose "custom" is itself a text
  // holding an array of version entries. Both Android entries have one for 1.0.0, and the second
  // has two, so the result shows which rule decides at each level.
  const std::string custom =
      R"([{"os": "Android", "custom": "[{\"version\": \"1.0.0|1.0.1\", \"loginUrl\": \"L1\", \"cdnUrl\": \"C1/{0}\", \"hotFix\": \"H1/{0}/\", \"review\": \"0\"}]"},)"
      R"({"os": "iOS", "custom": "[{\"version\": \"1.0.0\", \"loginUrl\": \"Li\", \"cdnUrl\": \"Ci\", \"hotFix\": \"Hi\", \"review\": \"0\"}]"},)"
      R"({"os": "Android", "custom": "[{\"version\": \"2.0\", \"loginUrl\": \"Lx\", \"cdnUrl\": \"Cx\", \"hotFix\": \"Hx\", \"review\": \"0\"},)"
      R"({\"version\": \"1.0.0\", \"loginUrl\": \"L2\", \"cdnUrl\": \"C2/{0}\", \"hotFix\": \"H2/{0}/\", \"review\": \"1\"},)"
      R"({\"version\": \"1.0.0\", \"loginUrl\": \"L3\", \"cdnUrl\": \"C3\", \"hotFix\": \"H3\", \"review\": \"0\"}]"}])";
  // The four version numbers are chosen so that a mix-up shows: 3 and 4 belong to the normal case,
  // 30 and -1 to the review case.
  std::string text = R"({"msg": "success", "loginUrl": "L0", "cdnUrl": "C0", "configVersion": 3, "reviewConfigVersion": 30,
                        "hotFixVersion": 4, "reviewHotFixVersion": -1, "custom": )";
  std::string quoted = "\"";
  // The array goes into the answer as a string value, so its quotes and backslashes need one more
  // backslash: a \" in it becomes \\\".
  for (char c : custom) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  text += quoted + "\"}";
  std::string error;
  auto a = app::ReadLoginAddress(text, "Android", "1.0.0", &error);
  ASSERT_TRUE(a) << error;
  EXPECT_EQ(a->loginUrl, "L2");  // the later Android entry, its first matching version entry
  EXPECT_EQ(a->review, "1");
  // The matched entry has review "1", so reviewConfigVersion 30 is taken in place of configVersion
  // 3, and the hot-fix number comes from the review key too, not from 4.
  EXPECT_EQ(a->configVersion, 30);
  EXPECT_EQ(a->hotfixVersion, 30);  // reviewHotFixVersion -1: reviewConfigVersion
  app::ApplyLoginAddress(*a, app::NetType::net_Test_In);
  // The matched template H2/{0}/ with 30 filled in; the web address below adds Android/ to it.
  EXPECT_EQ(app::GameConfig::HotfixURL, "H2/30/");
  EXPECT_EQ(app::GameConfig::CdnResUrl, "C2/30");
  EXPECT_EQ(app::GameConfig::webAddress, "H2/30/Android/");
}

TEST_F(RemoteConfig, ProductionKeepsTheLoginServerTheConfigurationChose) {
  // The error pointer may be null, and an answer needs neither versions nor custom entries to be
  // accepted.
  auto a = app::ReadLoginAddress(R"({"msg": "success", "loginUrl": "http://answer"})", "Android", "1", nullptr);
  ASSERT_TRUE(a);
  // Stands for the choice made earlier from the remote configuration. Production keeps it only if
  // it is not empty, as the last step shows.
  app::GameConfig::LoginURL = "https://from-config";
  app::ApplyLoginAddress(*a, app::NetType::net_Official_PemvoSDK);
  EXPECT_EQ(app::GameConfig::LoginURL, "https://from-config");
  app::ApplyLoginAddress(*a, app::NetType::net_Test_In);  // any other environment: the answer's
  EXPECT_EQ(app::GameConfig::LoginURL, "http://answer");
  app::GameConfig::LoginURL.clear();
  app::ApplyLoginAddress(*a, app::NetType::net_Official_PemvoSDK);  // none chosen: the answer's
  EXPECT_EQ(app::GameConfig::LoginURL, "http://answer");
}

// The error is a part of the expected message, not the whole; "" is found in any text and so asks
// only for a refusal.
struct BadAnswer {
  const char* text;
  const char* error;
};
void PrintTo(const BadAnswer& c, std::ostream* os) { *os << c.text; }
class BadLoginAnswer : public ::testing::TestWithParam<BadAnswer> {};

TEST_P(BadLoginAnswer, IsRefusedWithAReason) {
  std::string error;
  EXPECT_FALSE(app::ReadLoginAddress(GetParam().text, "Android", "1.0.0", &error));
  EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
}

// Grouped by how far reading gets: the text and its root, the msg, the three ways a number can
// fail (text, a fraction, and 99999999999, above the 32-bit limit 2147483647), then the nested
// custom texts level by level. The last case matches platform and version, and is refused because
// the entry has only a loginUrl.
INSTANTIATE_TEST_SUITE_P(
    Answers, BadLoginAnswer,
    ::testing::Values(BadAnswer{"", "does not parse"}, BadAnswer{"<html>", "does not parse"}, BadAnswer{"[]", "not a JSON object"},
                      BadAnswer{R"({"msg": "maintenance"})", "maintenance"}, BadAnswer{R"({"loginUrl": "x"})", ""},
                      BadAnswer{R"({"msg": "success", "configVersion": "seven"})", "\"configVersion\" is not a 32-bit integer"},
                      BadAnswer{R"({"msg": "success", "configVersion": 1.5})", "not a 32-bit integer"},
                      BadAnswer{R"({"msg": "success", "hotFixVersion": 99999999999})", "not a 32-bit integer"},
                      BadAnswer{R"({"msg": "success", "custom": "[{"})", "\"custom\" does not parse"},
                      BadAnswer{R"({"msg": "success", "custom": "[{\"os\": \"Android\", \"custom\": \"nope\"}]"})",
                                "versions of Android does not parse"},
                      BadAnswer{R"({"msg": "success", "custom": "[{\"os\": \"Android\"}]"})", "has no \"custom\" versions"},
                      BadAnswer{R"({"msg": "success", "custom": "[{\"os\": \"Android\", \"custom\": \"[{\\\"version\\\": \\\"1.0.0\\\", \\\"loginUrl\\\": \\\"L\\\"}]\"}]"})",
                                "lacks a key"}),
    [](const ::testing::TestParamInfo<BadAnswer>& p) { return "case" + std::to_string(p.index); });

// Only entries that match are held to the full form. The broken iOS text is not an error for
// Android, and the entry for version "9" may lack its other keys because 1.0.0 is asked for.
TEST_F(RemoteConfig, NonMatchingOrEmptyCustomEntriesChangeNothing) {
  // Each element is a complete JSON string value with its own quotes, so it can be joined into the
  // answer as it stands.
  for (const char* custom : {R"("")", R"("[]")", R"("[{\"os\": \"iOS\", \"custom\": \"oops\"}]")", R"("{}")",
                             R"("[{\"os\": \"Android\", \"custom\": \"[{\\\"version\\\": \\\"9\\\"}]\"}]")"}) {
    std::string error;
    auto a = app::ReadLoginAddress(std::string(R"({"msg": "success", "loginUrl": "L0", "custom": )") + custom + "}", "Android",
                                   "1.0.0", &error);
    ASSERT_TRUE(a) << custom << ": " << error;
    EXPECT_EQ(a->loginUrl, "L0") << custom;
    // No entry matched, so there is no hot-update template, although the answer as a whole is
    // accepted.
    EXPECT_EQ(a->hotfixTemplate, "") << custom;
  }
}

}  // namespace
