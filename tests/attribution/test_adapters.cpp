// What each analytics service receives for each core event: dropped by its filter, translated
// with its own keys, a standard event without parameters, or passed on unchanged; and each
// service's value conversions. Checked from the stand-ins' records.
#include "attribution/PemvoADVendorAppsflyer.h"
#include "attribution/PemvoADVendorFacebook.h"
#include "attribution/PemvoADVendorFirebase.h"
#include "tests/attribution/attribution_fixture.h"

namespace {

using attribution::ADValue;
using attribution::Dictionary;
using attribution::PemvoADSDK;
using attributiontest::AttributionTest;
using Lines = std::vector<std::string>;

class AdaptersTest : public AttributionTest {
 protected:
  AdaptersTest() { eng::Application::SetPlatform(eng::RuntimePlatform::Android); }
  // Facebook, Firebase and AppsFlyer, attached in this order and initialised.
  void AttachAll() {
    PemvoADSDK::AttachVendor(facebook);
    PemvoADSDK::AttachVendor(firebase);
    PemvoADSDK::AttachVendor(appsflyer);
    PemvoADSDK::Initialize("g42");
    FramesUntil([] { return facebook::FB::IsInitialized(); });
    standin::Recorder::ClearLines();
  }
  std::shared_ptr<attribution::PemvoADVendorFacebook> facebook = std::make_shared<attribution::PemvoADVendorFacebook>();
  std::shared_ptr<attribution::PemvoADVendorFirebase> firebase = std::make_shared<attribution::PemvoADVendorFirebase>();
  std::shared_ptr<attribution::PemvoADVendorAppsflyer> appsflyer =
      std::make_shared<attribution::PemvoADVendorAppsflyer>("secret-dev-key", "id123");
};

TEST_F(AdaptersTest, StartingTheAdaptersStartsEachService) {
  appsflyer->SetIsDebug(true);
  AttachAll();
  EXPECT_EQ(facebook::FB::activationCount(), 1);
  EXPECT_TRUE(firebase->isAvailable);
  EXPECT_TRUE(appsflyer::AppsFlyer::started());
  EXPECT_TRUE(appsflyer::AppsFlyer::isDebug());
  EXPECT_EQ(appsflyer::AppsFlyer::customerUserId(), R"({"g_id":"g42"})");
  EXPECT_FALSE(log.Contains("secret-dev-key"));
}

TEST_F(AdaptersTest, EachCoreEventReachesEachServiceAsItsTablesSay) {
  AttachAll();
  PemvoADSDK::SendGeneralEvents("p1");  // PemvoID for the tutorial's user id
  firebase::analytics::FirebaseAnalytics::WaitIdle(std::chrono::seconds(5));
  for (int i = 0; i < 3; ++i) Frame();  // the launch, after the app-instance id
  standin::Recorder::ClearLines();
  attribution::StandardEventName::PlatformVersionAbove = "ANDROID_5_AND_ABOVE";

  struct Case {
    const char* what;
    std::function<void()> send;
    Lines fb, fa, af;
  };
  const Case cases[] = {
      {"tutorial begin: Firebase only", [] { PemvoADSDK::SendTutorialBegin(); },
       {},
       {R"({"call":"LogEvent","name":"tutorial_begin","parameters":[]})"},
       {}},
      {"tutorial complete", [] { PemvoADSDK::SendTutorialComplete("intro", "c1", true); },
       {R"({"call":"LogAppEvent","logEvent":"fb_mobile_tutorial_completion","valueToSum":null,"parameters":[)"
        R"({"key":"fb_content","type":"string","value":"intro"},{"key":"fb_content_id","type":"string","value":"c1"},)"
        R"({"key":"fb_success","type":"string","value":"1"}]})"},
       {R"({"call":"LogEvent","name":"tutorial_complete","parameters":[]})"},
       {R"({"call":"sendEvent","eventName":"af_tutorial_completion","eventValues":[{"key":"userid","type":"string","value":"p1"}]})"}},
      {"launch with the instance id",
       [] {
         PemvoADSDK::SendEvent("PEMVO_LAUNCH", Dictionary::Make({{"userid", "p1"}, {"char_id", "c7"}, {"ga4f_aiid", "abc"}}));
       },
       {R"({"call":"LogAppEvent","logEvent":"PEMVO_LAUNCH","valueToSum":null,"parameters":[]})"},
       {R"({"call":"LogEvent","name":"PEMVO_LAUNCH","parameters":[]})"},
       {R"({"call":"sendEvent","eventName":"PEMVO_LAUNCH","eventValues":[{"key":"userid","type":"string","value":"p1"},)"
        R"({"key":"char_id","type":"string","value":"c7"},{"key":"ga4f_aiid","type":"string","value":"abc"}]})"}},
      {"level up", [] { PemvoADSDK::SendLevelUp("hero", 7); },
       {R"({"call":"LogAppEvent","logEvent":"fb_mobile_level_achieved","valueToSum":null,"parameters":[{"key":"fb_level","type":"int64","value":7}]})"},
       {R"({"call":"LogEvent","name":"level_up","parameters":[{"key":"character","type":"string","value":"hero"},{"key":"level","type":"long","value":7}]})"},
       {}},
      {"sign-up", [] { PemvoADSDK::SendEvent("SIGN_UP", Dictionary::Make({{"userid", "p1"}})); },
       {R"({"call":"LogAppEvent","logEvent":"SIGN_UP","valueToSum":null,"parameters":[]})"},
       {R"({"call":"LogEvent","name":"SIGN_UP","parameters":[{"key":"method","type":"string","value":"guest"}]})"},
       {R"({"call":"sendEvent","eventName":"SIGN_UP","eventValues":[{"key":"userid","type":"string","value":"p1"}]})"}},
      {"registration: Facebook only", [] { PemvoADSDK::SendEvent("pemvo_complete_registration", Dictionary::Make({{"pemvo_complete_registration_method", "guest"}})); },
       {R"({"call":"LogAppEvent","logEvent":"fb_mobile_complete_registration","valueToSum":null,"parameters":[{"key":"fb_registration_method","type":"string","value":"guest"}]})"},
       {},
       {}},
      {"purchase: Facebook's purchase logging", [] { PemvoADSDK::SendPurchase(9.99f, "USD", Dictionary::Make({{"sku", "gem_pack"}, {"count", int64_t{3}}})); },
       {R"({"call":"LogPurchase","logPurchase":9.99,"currency":"USD","parameters":[{"key":"sku","type":"string","value":"gem_pack"},{"key":"count","type":"int64","value":3}]})"},
       {},
       {}},
      {"purchase without extras", [] { PemvoADSDK::SendPurchase(1.5f, "EUR", nullptr); },
       {R"({"call":"LogPurchase","logPurchase":1.5,"currency":"EUR","parameters":null})"}, {}, {}},
      {"earn currency: Firebase only", [] { PemvoADSDK::SendEarnVirtualCurrency("gems", "USD", 20.0); },
       {},
       {R"({"call":"LogEvent","name":"earn_virtual_currency","parameters":[{"key":"virtual_currency_name","type":"string","value":"gems"},)"
        R"({"key":"currency","type":"string","value":"USD"},{"key":"value","type":"double","value":20.0}]})"},
       {}},
      {"join group: Firebase only", [] { PemvoADSDK::SendJoinGroup("guild-1"); },
       {},
       {R"({"call":"LogEvent","name":"join_group","parameters":[{"key":"group_id","type":"string","value":"guild-1"}]})"},
       {}},
      {"achievement", [] { PemvoADSDK::SendUnlockAchievement("first_book"); },
       {R"({"call":"LogAppEvent","logEvent":"fb_mobile_achievement_unlocked","valueToSum":null,"parameters":[{"key":"fb_description","type":"string","value":"first_book"}]})"},
       {R"({"call":"LogEvent","name":"unlock_achievement","parameters":[{"key":"achievement_id","type":"string","value":"first_book"}]})"},
       {}},
      {"ad click: Facebook only", [] { PemvoADSDK::SendAdClick("rewarded"); },
       {R"({"call":"LogAppEvent","logEvent":"AdClick","valueToSum":null,"parameters":[{"key":"ad_type","type":"string","value":"rewarded"}]})"},
       {}, {}},
      {"ad impression: Facebook only", [] { PemvoADSDK::SendAdImpression("rewarded"); },
       {R"({"call":"LogAppEvent","logEvent":"AdImpression","valueToSum":null,"parameters":[{"key":"ad_type","type":"string","value":"rewarded"}]})"},
       {}, {}},
      {"the OS-version event: not Facebook",
       [] { PemvoADSDK::SendEvent("ANDROID_5_AND_ABOVE", Dictionary::Make({{"userid", "p1"}})); },
       {},
       {R"({"call":"LogEvent","name":"ANDROID_5_AND_ABOVE","parameters":[]})"},
       {R"({"call":"sendEvent","eventName":"ANDROID_5_AND_ABOVE","eventValues":[{"key":"userid","type":"string","value":"p1"}]})"}},
      {"a script event of texts", [] { PemvoADSDK::SendEvent("book_opened", Dictionary::Make({{"book", "b1"}})); },
       {R"({"call":"LogAppEvent","logEvent":"book_opened","valueToSum":null,"parameters":[{"key":"book","type":"string","value":"b1"}]})"},
       {R"({"call":"LogEvent","name":"book_opened","parameters":[{"key":"book","type":"string","value":"b1"}]})"},
       {R"({"call":"sendEvent","eventName":"book_opened","eventValues":[{"key":"book","type":"string","value":"b1"}]})"}},
  };
  for (const auto& c : cases) {
    standin::Recorder::ClearLines();
    c.send();
    EXPECT_EQ(Recorded("facebook"), c.fb) << c.what;
    EXPECT_EQ(Recorded("firebase"), c.fa) << c.what;
    EXPECT_EQ(Recorded("appsflyer"), c.af) << c.what;
  }
  EXPECT_TRUE(log.Contains("[EventFliter]:PemvoADVendorFacebook IsDiscard pemvo_tutorial_begin in True"));
  EXPECT_TRUE(log.Contains("[PemvoADVendorFirebase]:PemvoADVendorFirebase pemvo_level_up is SecondEvent: True"));
}

TEST_F(AdaptersTest, FirebasesSpendTrackerAddsTheCurrencyForTheAdaptersAfterIt) {
  PemvoADSDK::AttachVendor(firebase);
  PemvoADSDK::AttachVendor(facebook);
  PemvoADSDK::Initialize("g");
  standin::Recorder::ClearLines();
  PemvoADSDK::SendSpendVirtualCurrency("gems", "c2", "shop", 50.0, "sword");
  EXPECT_EQ(Recorded("firebase"), (Lines{R"({"call":"LogEvent","name":"spend_virtual_currency","parameters":[)"
                                       R"({"key":"virtual_currency_name","type":"string","value":"gems"},)"
                                       R"({"key":"value","type":"double","value":50.0},)"
                                       R"({"key":"item_name","type":"string","value":"sword"},)"
                                       R"({"key":"currency","type":"string","value":"USD"}]})"}));
  EXPECT_EQ(Recorded("facebook"), (Lines{R"({"call":"LogAppEvent","logEvent":"fb_mobile_spent_credits","valueToSum":50.0,"parameters":[)"
                                       R"({"key":"fb_content","type":"string","value":"gems"},)"
                                       R"({"key":"fb_content_id","type":"string","value":"c2"},)"
                                       R"({"key":"fb_content_type","type":"string","value":"shop"},)"
                                       R"({"key":"currency","type":"string","value":"USD"}]})"}));
}

TEST_F(AdaptersTest, FirebaseUnavailableDropsEveryEvent) {
  firebase::FirebaseApp::SetDependencyStatus(firebase::DependencyStatus::UnavailableMissing);
  firebase->SendEvent("before_init", nullptr);  // before any Initialize: dropped too
  AttachAll();
  EXPECT_FALSE(firebase->isAvailable);
  PemvoADSDK::SendLevelUp("hero", 2);
  EXPECT_TRUE(Recorded("firebase").empty());
  EXPECT_EQ(Recorded("facebook").size(), 1u);
  EXPECT_EQ(log.Count(std::string("[PemvoADVendorFirebase]:") + attribution::PemvoADVendorFirebase::kUnavailable), 2);
}

TEST_F(AdaptersTest, AFirebaseCustomEventWithANonTextValueFailsAndStopsTheAdaptersAfterIt) {
  AttachAll();
  auto params = Dictionary::Make({{"count", int32_t{5}}});
  EXPECT_THROW(PemvoADSDK::SendEvent("shop_visit", params), attribution::InvalidCastError);
  EXPECT_EQ(Recorded("facebook"), (Lines{R"({"call":"LogAppEvent","logEvent":"shop_visit","valueToSum":null,"parameters":[{"key":"count","type":"int32","value":5}]})"}));
  EXPECT_TRUE(Recorded("firebase").empty());
  EXPECT_TRUE(Recorded("appsflyer").empty());
  try {
    firebase->SendEvent("shop_visit", params);
  } catch (const attribution::InvalidCastError& e) {
    EXPECT_NE(std::string(e.what()).find("'count'"), std::string::npos);
  }
}

TEST_F(AdaptersTest, ValuesAServiceCannotCarryAreConvertedOrLeftOutWithTheirKeyNamed) {
  PemvoADSDK::AttachVendor(facebook);
  PemvoADSDK::AttachVendor(appsflyer);
  auto nested = Dictionary::Make({{"a", int64_t{1}}});
  PemvoADSDK::SendEvent("odd_values", Dictionary::Make({{"text", "t"},
                                                       {"nan", std::nan("")},
                                                       {"inf", -HUGE_VAL},
                                                       {"nested", ADValue(nested)},
                                                       {"none", ADValue()},
                                                       {"flag", true},
                                                       {"f", 0.1f}}));
  EXPECT_EQ(Recorded("facebook"), (Lines{R"({"call":"LogAppEvent","logEvent":"odd_values","valueToSum":null,"parameters":[)"
                                       R"({"key":"text","type":"string","value":"t"},{"key":"flag","type":"bool","value":true},)"
                                       R"({"key":"f","type":"float","value":0.1}]})"}));
  for (const char* key : {"'nan'", "'inf'", "'nested'", "'none'"})
    EXPECT_TRUE(log.Contains(std::string("odd_values: parameter ") + key)) << key;
  EXPECT_EQ(Recorded("appsflyer"),
            (Lines{R"({"call":"sendEvent","eventName":"odd_values","eventValues":[{"key":"text","type":"string","value":"t"},)"
                   R"({"key":"nan","type":"string","value":"NaN"},{"key":"inf","type":"string","value":"-Infinity"},)"
                   R"({"key":"nested","type":"string","value":"{\"a\":1}"},{"key":"none","type":"string","value":""},)"
                   R"({"key":"flag","type":"string","value":"true"},{"key":"f","type":"string","value":"0.1"}]})"}));
  // Firebase's typed parameters: the types it has no form for become the empty parameter; NaN goes.
  firebase->Initialize("g");
  standin::Recorder::ClearLines();
  firebase->SendEvent("pemvo_level_up", Dictionary::Make({{"pemvo_level_up_character", int32_t{4}},
                                                          {"pemvo_level_up_level", std::nan("")}}));
  EXPECT_EQ(Recorded("firebase"), (Lines{R"({"call":"LogEvent","name":"level_up","parameters":[{"key":"","type":"string","value":""}]})"}));
  EXPECT_TRUE(log.Contains("parameter 'level' is NaN"));
}

TEST_F(AdaptersTest, TheStandInsWriteTheirLinesToFilesUnderTheDataFolder) {
  standin::Recorder::SetOutput(standin::Recorder::Output::Files);
  AttachAll();
  PemvoADSDK::SendLevelUp("hero", 1);
  const std::string text = testsupport::ReadFile(dir.path() / "standin" / "firebase.jsonl");
  EXPECT_EQ(text, R"({"call":"LogEvent","name":"level_up","parameters":[{"key":"character","type":"string","value":"hero"},{"key":"level","type":"long","value":1}]})"
                  "\n");
  EXPECT_NE(testsupport::ReadFile(dir.path() / "standin" / "appsflyer.jsonl").find(R"("devKey":"set")"), std::string::npos);
}

}  // namespace
