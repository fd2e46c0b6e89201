// The scripts' side: the core and the adapters under their names, parameters from Lua tables
// (their order, their values, what is left out), an adapter's failure as a Lua error, and the
// app-instance id handed to a script continuation on the main thread.
#include "attribution/lua/AttributionBindings.h"
#include "lua/binder/binder.h"
#include "engine/system_info.h"
#include "lua/engine/lua_engine.h"
#include "tests/attribution/attribution_fixture.h"

namespace {

using attributiontest::AttributionTest;
using Lines = std::vector<std::string>;

class AttributionLuaTest : public AttributionTest {
 protected:
  AttributionLuaTest() {
    lua::OpenEngine(binder);
    shell_lua::OpenPemvoPlayer(binder);
    shell_lua::OpenPemvoADSDK(binder);
    shell_lua::OpenPemvoADVendorFacebook(binder);
    shell_lua::OpenPemvoADVendorFirebase(binder);
    shell_lua::OpenPemvoADVendorAppsflyer(binder);
    shell_lua::OpenCustomAppsFlyerObjectScript(binder);
  }
  ~AttributionLuaTest() override { attribution::PemvoADSDK::ResetForTests(); }
  eng::ValueArray Run(const std::string& code) { return binder.RunOrThrow(code, "test"); }
  lua::Binder binder;
};

TEST_F(AttributionLuaTest, AScriptAttachesTheAdaptersAndReportsThroughTheCore) {
  Run(R"(
    local af = PemvoADVendorAppsflyer.New("dev-key", "id1")
    af:SetIsDebug(true)
    PemvoADSDK.AttachVendor(PemvoADVendorFacebook.New())
    PemvoADSDK.AttachVendor(af)
    PemvoADSDK.Initialize("g7")
    PemvoADSDK.SendGeneralEvents(PemvoPlayer.Create("p9", "c3"))
    assert(PemvoADSDK.PemvoID == "p9" and PemvoADSDK.player:GetCharId() == "c3")
    PemvoADSDK.SendLevelUp("hero", 4)
    PemvoADSDK.SendEvent("chapter_done", {chapter = 2, book = "b1", ratio = 0.5, ok = true})
  )");
  const Lines af = Recorded("appsflyer");
  ASSERT_FALSE(af.empty());
  // Text keys in byte order; every value as text.
  EXPECT_EQ(af.back(), R"({"call":"sendEvent","eventName":"chapter_done","eventValues":[{"key":"book","type":"string","value":"b1"},)"
                       R"({"key":"chapter","type":"string","value":"2"},{"key":"ok","type":"string","value":"true"},)"
                       R"({"key":"ratio","type":"string","value":"0.5"}]})");
  EXPECT_EQ(appsflyer::AppsFlyer::customerUserId(), R"({"g_id":"g7"})");
  const Lines fb = Recorded("facebook");
  EXPECT_NE(std::find(fb.begin(), fb.end(),
                      R"({"call":"LogAppEvent","logEvent":"fb_mobile_level_achieved","valueToSum":null,"parameters":[{"key":"fb_level","type":"int64","value":4}]})"),
            fb.end());
  EXPECT_EQ(fb.back(), R"({"call":"LogAppEvent","logEvent":"chapter_done","valueToSum":null,"parameters":[{"key":"book","type":"string","value":"b1"},)"
                       R"({"key":"chapter","type":"int64","value":2},{"key":"ok","type":"bool","value":true},)"
                       R"({"key":"ratio","type":"double","value":0.5}]})");
}

TEST_F(AttributionLuaTest, PairsKeepTheirOrderAndWhatCannotBeCarriedIsLeftOutByName) {
  Run(R"(
    PemvoADSDK.AttachVendor(PemvoADVendorAppsflyer.New("k", "a"))
    PemvoADSDK.SendEvent("ordered", {{"zeta", 1}, {"alpha", 2}})
    local t = {}
    t.self = t
    PemvoADSDK.SendEvent("odd", {fn = print, co = coroutine.create(print), [3] = "three", deep = t, plain = "p"})
    PemvoADSDK.SendEvent("none", nil)
  )");
  const Lines af = Recorded("appsflyer");
  ASSERT_EQ(af.size(), 3u);
  EXPECT_EQ(af[0], R"({"call":"sendEvent","eventName":"ordered","eventValues":[{"key":"zeta","type":"string","value":"1"},{"key":"alpha","type":"string","value":"2"}]})");
  EXPECT_NE(af[1].find(R"({"key":"plain","type":"string","value":"p"})"), std::string::npos);
  EXPECT_EQ(af[1].find("\"fn\""), std::string::npos);
  EXPECT_EQ(af[2], R"({"call":"sendEvent","eventName":"none","eventValues":[]})");
  for (const char* part : {"parameter 'fn' is a function", "parameter 'co' is a coroutine", "is a number, not text",
                           "is a table nested too deep"})
    EXPECT_TRUE(log.Contains(part)) << part;
}

TEST_F(AttributionLuaTest, AnAdaptersFailureIsALuaErrorNamingTheKey) {
  Run(R"(
    local fb = PemvoADVendorFirebase.New()
    fb:Initialize("g")
    assert(fb.isAvailable)
    PemvoADSDK.AttachVendor(fb)
    local ok, err = pcall(PemvoADSDK.SendEvent, "visit", {count = 3})
    assert(not ok and tostring(err):find("'count'", 1, true), tostring(err))
  )");
}

TEST_F(AttributionLuaTest, TheAppInstanceIdReachesAScriptContinuationOnTheMainThread) {
  Run(R"(
    local fb = PemvoADVendorFirebase.New()
    fb:GetFirebaseAnalyticsInstanceId(function(task)
      idResult = task.IsCompleted and not task.IsFaulted and task.Result or "failed"
    end)
  )");
  ASSERT_TRUE(FramesUntil([&] { return binder.GetGlobal<std::optional<std::string>>("idResult").has_value(); }));
  EXPECT_EQ(binder.GetGlobal<std::string>("idResult"), eng::SystemInfo::deviceUniqueIdentifier().substr(0, 32));
}

TEST_F(AttributionLuaTest, TheComponentStartsAppsFlyerAndLogsItsConversionData) {
  Run(R"(
    local go = GameObject.New("af")
    local c = go:AddComponent("CustomAppsFlyerObjectScript")
    c.devKey = "k"; c.appID = "app9"; c.isDebug = true; c.getConversionData = true
  )");
  ASSERT_TRUE(FramesUntil([&] { return log.Contains("didReceiveConversionData"); }));
  EXPECT_TRUE(appsflyer::AppsFlyer::started());
  EXPECT_TRUE(log.Contains(R"([AppsFlyer]:didReceiveConversionData {"af_status":"Organic","is_first_launch":true})"));
  EXPECT_EQ(Recorded("appsflyer")[1], R"({"call":"initSDK","appID":"app9","devKey":"set","conversionListener":true})");
}

}  // namespace
