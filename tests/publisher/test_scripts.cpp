// The script-facing names of the publisher integration, from the real Lua runtime with the shell's
// binding list.
#include "lua/binder/binder.h"
#include "publisher_fixture.h"
#include "shell/lua/ShellBindings.h"

namespace pubtest {
namespace {

class Scripts : public PublisherTest {
 protected:
  Scripts() { RegisterShellBindings(binder.state()); }
  eng::ValueArray Run(const std::string& code) {
    eng::ValueArray out;
    std::string error;
    EXPECT_TRUE(binder.Run(code, "test", &out, &error)) << error;
    return out;
  }
  lua::Binder binder;
};

TEST_F(Scripts, ConfigurationFieldsAreReadAndWritten) {
  auto r = Run(R"(
    PemvoSDKConfig.GameId = "from lua"
    PemvoSDKConfig.ADOpen = false
    PemvoSDKConfig.HotFixEndTime = 2.5
    return PemvoSDKConfig.Android_CN_GH, PemvoSDKConfig.ConfName_test, PemvoSDKConfig.USETESTCONF,
           PemvoSDKConfig.QuickLoginSuc, PemvoSDKConfig.officalServerUrl
  )");
  EXPECT_EQ(app::PemvoSDKConfig::GameId, "from lua");
  EXPECT_FALSE(app::PemvoSDKConfig::ADOpen);
  EXPECT_FLOAT_EQ(app::PemvoSDKConfig::HotFixEndTime, 2.5f);
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0].AsText(), "58231706675");
  EXPECT_EQ(r[1].AsText(), "server_config_test");
  EXPECT_FALSE(r[2].AsBool());
}

TEST_F(Scripts, EveryScriptFacingClassIsThere) {
  auto r = Run(R"(
    local names = {"PemvoSDKMgr", "PemvoSDKConfig", "PemvoSDKComponent", "PemvoSDKListener",
      "QorAccountManagerGuidelineCompatProxy", "AgreementSigningBehaviour", "AppRatingBehaviour",
      "EventCollectionHelper", "ExperimentalEventCollectionHelper", "PemvoLog", "GameLog", "GameLogData", "ECLogLevel",
      "DeviceUtil", "DeviceInteract", "SdkType", "PemvoNativeUtils", "Tavrin", "PemvoError", "PemvoSession",
      "PemvoAccountManagementGuideline", "PemvoVuskybrid", "PemvoImageLoaderHelper", "PemvoPrimaryAppConf",
      "PemvoPrimaryAppConfBackup", "PemvoEasternStandardTime", "PemvoAgreementSigningStatusValue", "PemvoAppRatingMode",
      "PemvoEventImportance", "PemvoEventEscalation", "PemvoLoginType", "PemvoSDKRunningTimeConfig", "FB"}
    local missing = {}
    for _, n in ipairs(names) do if _G[n] == nil then missing[#missing + 1] = n end end
    local types = QorAccountManagerGuidelineCompatProxy.New():GetSupportedLoginTypes()
    return table.concat(missing, ","), #types, types[1], types[4], ECLogLevel.Fatal, PemvoEventImportance.Crucial
  )");
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[0].AsText(), "");
  EXPECT_EQ(r[1].AsInt(), 4);
  EXPECT_EQ(r[2].AsInt(), 1);
  EXPECT_EQ(r[3].AsInt(), 2);
  EXPECT_EQ(r[4].AsInt(), 4);
  EXPECT_EQ(r[5].AsInt(), 7);
}

TEST_F(Scripts, TheSessionExpiredCallbackReachesAScriptObject) {
  auto r = Run(R"(
    local g = PemvoSDKMgr.Instance:GetTavrin():GetPreparedAccountManagementGuideline()
    local got = {}
    local delegate = {OnSessionExpired = function(self, session) got.self = self; got.session = session end}
    g:SetDelegate(delegate)
    g:NotifySessionExpired(nil)
    local sameSelf = got.self == delegate
    g:SetDelegate({})
    local ok, err = pcall(function() g:NotifySessionExpired(nil) end)
    g:SetDelegate({OnSessionExpired = function() error("script trouble") end})
    local ok2, err2 = pcall(function() g:NotifySessionExpired(nil) end)
    return sameSelf, ok, tostring(err), ok2, tostring(err2)
  )");
  ASSERT_EQ(r.size(), 5u);
  EXPECT_TRUE(r[0].AsBool());
  EXPECT_FALSE(r[1].AsBool());
  EXPECT_NE(r[2].AsText().find("no such function OnSessionExpired"), std::string::npos) << r[2].AsText();
  EXPECT_FALSE(r[3].AsBool());
  EXPECT_NE(r[4].AsText().find("script trouble"), std::string::npos);
}

TEST_F(Scripts, AScriptSignsInAndHearsTheBus) {
  StartHub();
  Frames(3);
  Watch({app::GameEventType::SDKLogin_AutoLoginSucc});
  Run("PemvoSDKListener.Instance:QuickLoginWith(PemvoSDKMgr.Instance:GetTavrin())");
  ASSERT_TRUE(Until([&] { return Count(app::GameEventType::SDKLogin_AutoLoginSucc) == 1; })) << log.Joined();
  EXPECT_TRUE(Run("return PemvoSession.Current:GetUserId()")[0].AsText().starts_with("guest-"));
  EXPECT_TRUE(Run("return PemvoSDKConfig.QuickLoginSuc")[0].AsBool());
  auto r = Run(R"(
    local hub = GameManager.Instance
    return hub.AgreementCompt.isInit, hub.AppRatingCompt:GetHeaderTitle(), hub.GameLog ~= nil,
           hub.sdkCompt ~= nil, AgreementSigningBehaviour.GetHeaderTitle(hub.AgreementCompt)
  )");
  ASSERT_EQ(r.size(), 5u);
  EXPECT_FALSE(r[0].AsBool());
  EXPECT_EQ(r[1].AsText(), "游戏评分");
  EXPECT_TRUE(r[2].AsBool());
  EXPECT_TRUE(r[3].AsBool());
  EXPECT_EQ(r[4].AsText(), "AgreementSigning");
}

}  // namespace
}  // namespace pubtest
