// PemvoSDKMgr, PemvoSDKComponent and PemvoSDKListener against the desktop SDK and a real dev
// server: the start, every configuration outcome, the quick login, support, the bound-account
// check and the Facebook start.
#include <sys/stat.h>

#include <filesystem>

#include "publisher_fixture.h"
#include "sdk/publisher/PemvoAppConf.h"
#include "shell/MainGame.h"

namespace pubtest {
namespace {

using app::GameEventType;
using app::PemvoSDKConfig;
using app::PemvoSDKMgr;

pemvo::AppConfPtr ConfOf(const eng::ValueArray& args) {
  return args.empty() ? nullptr : std::dynamic_pointer_cast<pemvo::PemvoPrimaryAppConf>(args[0].AsObject());
}
pemvo::TimePtr TimeOf(const eng::ValueArray& args) {
  return args.size() < 2 ? nullptr : std::dynamic_pointer_cast<pemvo::PemvoEasternStandardTime>(args[1].AsObject());
}

using Sdk = PublisherTest;

TEST_F(Sdk, TheStartSceneReachesTheConfigurationAnswer) {
  Watch({GameEventType::SDKInit_ConfigSucc, GameEventType::SDKInit_ConfigFailed});
  sdk->SetDocument("clock", R"({"serverTime": 1717200000})");
  auto main = eng::GameObject::Create("Main");
  main->SetActive(false);
  auto mg = main->AddComponent<app::MainGame>();
  mg->PemvoSDK_USETESTCONF = false;
  main->SetActive(true);
  ASSERT_TRUE(Until([&] { return Count(GameEventType::SDKInit_ConfigSucc) == 1; })) << log.Joined();
  EXPECT_EQ(Count(GameEventType::SDKInit_ConfigFailed), 0);
  const auto& args = Last(GameEventType::SDKInit_ConfigSucc)->args;
  ASSERT_EQ(args.size(), 2u);
  auto conf = ConfOf(args);
  ASSERT_NE(conf, nullptr);
  EXPECT_EQ(conf->GetName(), "server_config");
  EXPECT_NE(conf->GetRawString().find("\"LoginServer\":[{\"host\":\"login.stories.example.org\"}]"), std::string::npos);
  EXPECT_EQ(conf->GetMaintenance()->State, "0");
  ASSERT_NE(conf->GetMaintenance()->TimePeriod->StartAt, nullptr);
  EXPECT_EQ(conf->GetMaintenance()->TimePeriod->StartAt->ToString(), "2024-06-01 02:00:00");
  EXPECT_EQ(TimeOf(args)->Timestamp, 1717200000);
  EXPECT_EQ(PemvoSDKConfig::GameId, "58230406675");
  // The start order of the log, the Facebook start one frame after the SDK start.
  std::vector<std::string> order;
  for (const auto& t : log.texts())
    if (t.starts_with("PemvoSDKMain") || t == "1.初始化 PemvoSDK" || t == "facebook Init" || t == "facebook ActivateApp")
      order.push_back(t);
  // The Facebook start runs in the same end of frame as the SDK component's first one; its place
  // against the SDK start's lines is not fixed.
  std::erase_if(order, [](const std::string& t) { return t.starts_with("facebook"); });
  EXPECT_EQ(order, (std::vector<std::string>{"PemvoSDKMain init.", "PemvoSDKMain init finished.", "PemvoSDKMain InitDelegate",
                                             "1.初始化 PemvoSDK"}));
  EXPECT_TRUE(log.Contains("facebook Init"));
  EXPECT_TRUE(log.Contains("facebook ActivateApp"));
  EXPECT_TRUE(facebook::FB::IsInitialized());
  EXPECT_EQ(facebook::FB::activationCount(), 1);
  EXPECT_TRUE(app::GameManager::Instance()->sHasInit);
  // The hub's SDK-side components, in their order after the core managers.
  auto hub = app::GameManager::Instance()->gameManager();
  std::vector<std::string> types;
  for (auto& c : hub->components()) types.emplace_back(c->TypeName());
  ASSERT_GE(types.size(), 4u);
  const std::vector<std::string> tail(types.end() - 4, types.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"PemvoSDKComponent", "AgreementSigningBehaviour", "AppRatingBehaviour",
                                            "GoogleAdMobController"}));
}

// Each configuration outcome, driven by the dev server's switch.
TEST_F(Sdk, ConfigurationOutcomes) {
  struct Case {
    const char* name;
    const char* switchSpec;  // null: ok
    bool primeCache;         // a good run first
    bool fresh;
    bool cached;
  };
  const Case cases[] = {
      {"fresh", nullptr, false, true, false},
      {"failed with a cache", "config=fail", true, false, true},
      {"failed without a cache", "config=fail", false, false, false},
      {"an answer that is not the document", "config=wrong", true, false, true},
      {"a time-out", "config=delay:2500", true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir.str() + "/data/pemvo");
    sdk->ClearSwitches();
    if (c.primeCache) {
      int answers = 0;
      auto loader = std::make_shared<pemvo::PemvoAppConfLoader>("g");
      auto host = eng::GameObject::Create("host")->AddComponent<pemvo::PemvoComponentBase>();
      loader->LoadPrimaryConfig("server_config", [&](pemvo::AppConfPtr, pemvo::TimePtr) { ++answers; },
                                [&](pemvo::BackupPtr, pemvo::TimePtr, pemvo::PemvoErrorPtr) { ++answers; });
      ASSERT_TRUE(Until([&] { return answers == 1; }));
      eng::Object::DestroyImmediate(host->gameObjectPtr());
      pemvo::Runtime::Get().ResetForTests();
    }
    if (c.switchSpec) {
      ASSERT_TRUE(sdk->SetSwitchSpec(c.switchSpec, nullptr));
    }
    seen.clear();
    app::GameEvent::RemoveEvent(std::nullopt);
    Watch({GameEventType::SDKInit_ConfigSucc, GameEventType::SDKInit_ConfigFailed});
    app::GameManager::ResetForTests();
    PemvoSDKMgr::ResetForTests();
    StartHub();
    ASSERT_TRUE(Until([&] { return !seen.empty(); })) << log.Joined();
    Frames(3);
    ASSERT_EQ(seen.size(), 1u);
    if (c.fresh) {
      EXPECT_EQ(seen[0].id, 20002);
      EXPECT_NE(ConfOf(seen[0].args), nullptr);
    } else {
      EXPECT_EQ(seen[0].id, 20001);
      auto backup = std::dynamic_pointer_cast<pemvo::PemvoPrimaryAppConfBackup>(seen[0].args[0].AsObject());
      ASSERT_NE(backup, nullptr);
      EXPECT_EQ(backup->appconf != nullptr, c.cached);
      if (c.cached) {
        EXPECT_NE(backup->appconf->GetRawString().find("ReviewCheck"), std::string::npos);
      }
      auto t = TimeOf(seen[0].args);
      ASSERT_NE(t, nullptr);
      EXPECT_GT(t->Timestamp, 1700000000);
    }
    engine->DestroyAll();
    Frame();
  }
}

TEST_F(Sdk, ADocumentThatDoesNotCheckOutTurnsIntoTheCachedPath) {
  const std::pair<const char*, const char*> bad[] = {
      {"not JSON", "{ this is not json"},
      {"maintenance times of the wrong type", R"({"name":"x","serverTime":1,"config":{},"maintenance":{"State":"1","StartAt":"soon"}})"},
      {"no config object", R"({"name":"x","serverTime":1,"config":[1,2]})"},
      {"no server time", R"({"name":"x","config":{}})"},
      {"State is a number", R"({"name":"x","serverTime":1,"config":{},"maintenance":{"State":1}})"},
  };
  for (auto [what, text] : bad) {
    std::string error;
    EXPECT_EQ(pemvo::PemvoAppConfLoader::Parse("x", text, nullptr, &error), nullptr) << what;
    EXPECT_FALSE(error.empty()) << what;
  }
  // Nesting far deeper than any document: refused, the stack untouched.
  const std::string deep = R"({"name":"x","serverTime":1,"config":)" + std::string(200000, '[') + "}";
  std::string error;
  EXPECT_EQ(pemvo::PemvoAppConfLoader::Parse("x", deep, nullptr, &error), nullptr);
  EXPECT_NE(error.find("nesting"), std::string::npos) << error;
  int64_t t = 0;
  auto ok = pemvo::PemvoAppConfLoader::Parse(
      "x", R"({"name":"x","serverTime":7,"config":{"Ad":{"isOpen":"1"}},"maintenance":{"State":"1","EndAt":9}})", &t, nullptr);
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(t, 7);
  EXPECT_EQ(ok->GetRawString(), R"({"Ad":{"isOpen":"1"}})");
  EXPECT_EQ(ok->GetMaintenance()->TimePeriod->StartAt, nullptr);
  EXPECT_EQ(ok->GetMaintenance()->TimePeriod->EndAt->Timestamp, 9);
  // A served configuration file that is not JSON: the server answers 500 and the SDK falls back.
  Watch({GameEventType::SDKInit_ConfigSucc, GameEventType::SDKInit_ConfigFailed});
  sdk->SetDocument("configs/server_config_test", "{ broken");
  PemvoSDKConfig::USETESTCONF = true;
  StartHub();
  ASSERT_TRUE(Until([&] { return !seen.empty(); }));
  EXPECT_EQ(seen[0].id, 20001);
  EXPECT_TRUE(log.Contains("configuration server_config_test could not be loaded"));
}

TEST_F(Sdk, TheStoredLanguageChoosesTheGameId) {
  const std::tuple<eng::RuntimePlatform, const char*, const char*> cases[] = {
      {eng::RuntimePlatform::Android, "cn", "58231706675"},  {eng::RuntimePlatform::Android, "en", "58230406675"},
      {eng::RuntimePlatform::Android, "CN", "58230406675"},  {eng::RuntimePlatform::Android, nullptr, "58230406675"},
      {eng::RuntimePlatform::IPhonePlayer, "cn", "58231708695"}, {eng::RuntimePlatform::IPhonePlayer, "tw", "58230408695"},
  };
  StartHub();
  Frames(2);
  for (auto [platform, language, id] : cases) {
    eng::Application::SetPlatform(platform);
    if (language) eng::PlayerPrefs::SetString("Language", language);
    else eng::PlayerPrefs::DeleteKey("Language");
    PemvoSDKMgr::Instance()->InitSDK();
    EXPECT_EQ(PemvoSDKConfig::GameId, id) << (language ? language : "(none)");
    EXPECT_EQ(PemvoSDKMgr::Instance()->GetTavrin()->GameId(), id);
  }
}

TEST_F(Sdk, ASecondInitSDKUninitialisesTheFirstFacade) {
  Watch({GameEventType::SDKInit_ConfigSucc, GameEventType::SDKInit_ConfigFailed});
  StartHub();
  ASSERT_TRUE(Until([&] { return seen.size() == 1; }));
  auto first = PemvoSDKMgr::Instance()->GetTavrin();
  auto firstProvider = PemvoSDKMgr::Instance()->provider;
  eng::PlayerPrefs::SetString("Language", "cn");
  sdk->SetSwitchSpec("config=delay:300", nullptr);
  PemvoSDKMgr::Instance()->InitSDK();
  // The first facade's pending answers stop: uninitialised with the new id.
  EXPECT_TRUE(first->isUninitialized());
  EXPECT_TRUE(log.Contains("uninitialising (next game id 58231706675)"));
  auto second = PemvoSDKMgr::Instance()->GetTavrin();
  EXPECT_NE(second, first);
  EXPECT_NE(PemvoSDKMgr::Instance()->provider, firstProvider);
  EXPECT_EQ(second->GameId(), "58231706675");
  ASSERT_TRUE(Until([&] { return seen.size() == 2; }));
  // A facade a script made early has no provider and is discarded by InitSDK.
  PemvoSDKMgr::Instance()->ResetTavrin("x");
  EXPECT_EQ(PemvoSDKMgr::Instance()->tavrin, nullptr);
}

TEST_F(Sdk, LoadConfigReusesItsCallbacksAndAnswersOnceEach) {
  Watch({GameEventType::SDKInit_ConfigSucc, GameEventType::SDKInit_ConfigFailed});
  StartHub();
  ASSERT_TRUE(Until([&] { return seen.size() == 1; }));
  auto* mgr = PemvoSDKMgr::Instance();
  const void* before = &mgr->appConfDelegate();
  mgr->LoadConfig();
  ASSERT_TRUE(Until([&] { return seen.size() == 2; }));
  sdk->SetSwitchSpec("config=fail", nullptr);
  mgr->LoadConfig();
  ASSERT_TRUE(Until([&] { return seen.size() == 3; }));
  Frames(5);
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].id, 20002);
  EXPECT_EQ(seen[2].id, 20001);
  EXPECT_EQ(&mgr->appConfDelegate(), before);
}

TEST_F(Sdk, QuickLoginGivesAGuestAndRemembersIt) {
  Watch({GameEventType::SDKLogin_AutoLoginSucc, GameEventType::Vusk_LoadingShow, GameEventType::SDKLogin_AutoLoginFailed});
  std::vector<bool> flagDuringHandlers;
  for (auto id : {GameEventType::SDKLogin_AutoLoginSucc, GameEventType::Vusk_LoadingShow})
    app::GameEvent::RegisterEvent("flag", id, [&](const eng::ValueArray&) { flagDuringHandlers.push_back(PemvoSDKConfig::QuickLoginSuc); });
  StartHub();
  Frames(3);
  auto tavrin = PemvoSDKMgr::Instance()->GetTavrin();
  tavrin->QuickLogin(app::PemvoSDKListener::Instance());
  ASSERT_TRUE(Until([&] { return Count(GameEventType::SDKLogin_AutoLoginSucc) == 1; })) << log.Joined();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].id, 20007);
  EXPECT_EQ(seen[1].id, 7010);
  EXPECT_EQ(flagDuringHandlers, (std::vector<bool>{false, false}));
  EXPECT_TRUE(PemvoSDKConfig::QuickLoginSuc);
  auto session = std::dynamic_pointer_cast<pemvo::PemvoSession>(seen[0].args[0].AsObject());
  ASSERT_NE(session, nullptr);
  EXPECT_TRUE(session->GetUserId().starts_with("guest-"));
  EXPECT_EQ(pemvo::PemvoSession::Current(), session);
  // Remembered for the owner only; the secret never reaches the log.
  struct stat st {};
  ASSERT_EQ(::stat(pemvo::SessionStore::Path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(log.Contains(session->GetAccessToken()));
  EXPECT_FALSE(log.Contains(session->GetUserId()));
  EXPECT_TRUE(log.Contains("AD-OnInstall"));
  // The next login resumes the same account.
  seen.clear();
  tavrin->QuickLogin(app::PemvoSDKListener::Instance());
  ASSERT_TRUE(Until([&] { return Count(GameEventType::SDKLogin_AutoLoginSucc) == 1; }));
  auto again = std::dynamic_pointer_cast<pemvo::PemvoSession>(seen[0].args[0].AsObject());
  EXPECT_EQ(again->GetUserId(), session->GetUserId());
  // A login error after the success sets the flag back.
  seen.clear();
  sdk->SetSwitchSpec("login=fail", nullptr);
  tavrin->QuickLogin(app::PemvoSDKListener::Instance());
  ASSERT_TRUE(Until([&] { return Count(GameEventType::SDKLogin_AutoLoginFailed) == 1; }));
  EXPECT_FALSE(PemvoSDKConfig::QuickLoginSuc);
  auto error = std::dynamic_pointer_cast<pemvo::PemvoError>(Last(GameEventType::SDKLogin_AutoLoginFailed)->args[0].AsObject());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->GetCode(), "server_error");
}

TEST_F(Sdk, TheServerInvalidatesTheSessionOrBansTheAccount) {
  Watch({GameEventType::SDKInit_SessionExpired, GameEventType::SDKInit_AccountNotAllow, GameEventType::SDKLogin_AutoLoginSucc,
         GameEventType::SDKLogin_AutoLoginFailed});
  StartHub();
  Frames(3);
  auto tavrin = PemvoSDKMgr::Instance()->GetTavrin();
  tavrin->QuickLogin(app::PemvoSDKListener::Instance());
  ASSERT_TRUE(Until([&] { return Count(GameEventType::SDKLogin_AutoLoginSucc) == 1; }));
  auto first = pemvo::PemvoSession::Current();

  sdk->SetDocument("account", R"({"invalidateSessions": true})");
  tavrin->QuickLogin(app::PemvoSDKListener::Instance());
  ASSERT_TRUE(Until([&] { return Count(GameEventType::SDKLogin_AutoLoginFailed) == 1; }));
  EXPECT_TRUE(PemvoSDKConfig::sesionError);
  ASSERT_EQ(Count(GameEventType::SDKInit_SessionExpired), 1);
  auto previous = std::dynamic_pointer_cast<pemvo::PemvoSession>(Last(GameEventType::SDKInit_SessionExpired)->args[0].AsObject());
  ASSERT_NE(previous, nullptr);
  EXPECT_EQ(previous->GetUserId(), first->GetUserId());
  EXPECT_FALSE(std::filesystem::exists(pemvo::SessionStore::Path()));  // forgotten

  sdk->SetDocument("account", R"({"banned": true})");
  tavrin->QuickLogin(app::PemvoSDKListener::Instance());
  ASSERT_TRUE(Until([&] { return Count(GameEventType::SDKLogin_AutoLoginFailed) == 2; }));
  EXPECT_TRUE(PemvoSDKConfig::Banned);
  EXPECT_EQ(Count(GameEventType::SDKInit_AccountNotAllow), 1);
  // The flags stay once set.
  sdk->SetDocument("account", std::nullopt);
  tavrin->QuickLogin(app::PemvoSDKListener::Instance());
  ASSERT_TRUE(Until([&] { return Count(GameEventType::SDKLogin_AutoLoginSucc) == 2; }));
  EXPECT_TRUE(PemvoSDKConfig::sesionError);
  EXPECT_TRUE(PemvoSDKConfig::Banned);
}

TEST_F(Sdk, SupportReportsTheUnreadCountAndOpensThePanel) {
  Watch({GameEventType::Vusk_NewMessage});
  StartHub();
  Frames(3);
  auto* mgr = PemvoSDKMgr::Instance();
  mgr->SDKInitVusk();
  EXPECT_TRUE(pemvo::PemvoImageLoaderHelper::IsInitialized());
  ASSERT_TRUE(Until([&] { return Count(GameEventType::Vusk_NewMessage) == 1; }));
  EXPECT_EQ(seen[0].args, (eng::ValueArray{eng::Value(int32_t{2})}));
  mgr->SDKShowVusk();
  ASSERT_TRUE(Until([&] { return Count(GameEventType::Vusk_NewMessage) == 2; }));
  EXPECT_EQ(seen[1].args[0].AsInt(), 0);
  EXPECT_EQ(sdk->supportPanelOpens(), 1);
  sdk->SetSwitchSpec("support=fail", nullptr);
  mgr->SDKShowVusk();
  ASSERT_TRUE(Until([&] { return log.Contains(std::string(43, '^') + "server_error"); }));
}

TEST_F(Sdk, TheBoundAccountCheckLogsItsOutcome) {
  StartHub();
  Frames(3);
  const std::pair<std::optional<std::string>, const char*> cases[] = {
      {R"({"bound": true})", "已绑定,直接登录。"},
      {R"({"bound": false})", "未绑定。"},
      {std::nullopt, "检测出错，直接当做登录失败。"},
  };
  for (const auto& c : cases) {
    const auto& account = c.first;
    const std::string line = c.second;
    if (account) {
      sdk->ClearSwitches();
      sdk->SetDocument("account", *account);
    } else {
      sdk->SetSwitchSpec("candidate=wrong", nullptr);
    }
    log.Clear();
    PemvoSDKMgr::Instance()->CheckCandidateByPemvoAccount();
    ASSERT_TRUE(Until([&] { return log.Contains(line); })) << line;
  }
  auto scene = PemvoSDKMgr::Instance()->GetTavrin()->GetPreparedAccountManagementGuideline()->GetAccountLoginScene()
                   ->GetPemvoAccountLoginScene();
  EXPECT_EQ(scene->GetBehavior(), pemvo::PemvoAccountLoginBehavior::Browser);
}

TEST_F(Sdk, FacebookStartFailureAndHide) {
  facebook::FB::SetInitSucceeds(false);
  PemvoSDKMgr::Instance()->InitFaceBook();
  Frames(2);
  EXPECT_EQ(log.CountContaining("Failed to Initialize the Facebook SDK", eng::LogLevel::Error), 1);
  facebook::FB::SimulateHide(false);
  EXPECT_EQ(eng::Time::timeScale(), 0);
  facebook::FB::SimulateHide(true);
  EXPECT_EQ(eng::Time::timeScale(), 1);
  facebook::FB::SetInitSucceeds(true);
  PemvoSDKMgr::Instance()->InitFaceBook();
  Frames(2);
  EXPECT_TRUE(facebook::FB::IsInitialized());
  PemvoSDKMgr::Instance()->InitFaceBook();  // already started: only the activation
  EXPECT_EQ(facebook::FB::activationCount(), 2);
}

TEST_F(Sdk, ListenerAnswersAndCompatProxy) {
  auto* l = app::PemvoSDKListener::Instance();
  auto c = l->GetGameCharacter();
  EXPECT_EQ(c->Id, "mock charId");
  EXPECT_EQ(c->Name, "mock charName");
  EXPECT_EQ(c->Level, "mock charlevel");
  EXPECT_EQ(l->GetGameServer()->Id, 0);
  EXPECT_EQ(l->GetGameServer()->LineId, "mock lineId");
  EXPECT_TRUE(l->OnInstall());
  EXPECT_TRUE(l->OnSignUp(nullptr));
  EXPECT_TRUE(l->OnDayTwoRetension(nullptr));
  app::QorAccountManagerGuidelineCompatProxy proxy;
  auto types = proxy.GetSupportedLoginTypes();
  using T = pemvo::PemvoLoginType;
  EXPECT_EQ(types, (std::vector<T>{T::Guest, T::Facebook, T::PemvoAccount, T::GooglePlus}));
  types.clear();
  EXPECT_EQ(proxy.GetSupportedLoginTypes().size(), 4u);
  EXPECT_EQ(proxy.GetPemvoSession(), nullptr);
}

TEST_F(Sdk, QueuedActionsOfTheSdkComponentRunOnePerFrame) {
  StartHub();
  auto comp = app::GameManager::Instance()->sdkCompt();
  std::vector<int> ran;
  for (int i = 1; i <= 3; ++i) comp->RunInMainThread([&ran, i] { ran.push_back(i); });
  Frame();
  EXPECT_EQ(ran, std::vector<int>{1});
  Frame();
  Frame();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

}  // namespace
}  // namespace pubtest

namespace pubtest {
namespace {

// The dev server's controls: switch specs and data names are checked; nothing reaches outside the
// data folder.
TEST_F(Sdk, DevServerControlsRefuseBadInput) {
  std::string error;
  EXPECT_FALSE(sdk->SetSwitchSpec("config", &error));
  EXPECT_FALSE(sdk->SetSwitchSpec("nothing=fail", &error));
  EXPECT_FALSE(sdk->SetSwitchSpec("config=explode", &error));
  EXPECT_TRUE(sdk->SetSwitchSpec("events=delay:5", &error));
  auto get = [&](const std::string& path, const std::string& method = "GET", const std::string& body = "") {
    auto req = method == "GET" ? eng::WebRequest::Get(server.baseUrl() + path)
                               : eng::WebRequest::Create(server.baseUrl() + path, method);
    if (!body.empty()) req->SetUploadHandler(std::make_shared<eng::UploadHandlerRaw>(eng::Bytes(body.begin(), body.end())));
    if (!req->downloadHandler()) req->SetDownloadHandler(std::make_shared<eng::DownloadHandlerBuffer>());
    req->SendWebRequest();
    EXPECT_TRUE(Until([&] { return req->isDone(); }));
    return std::make_pair(req->responseCode(), req->downloadHandler()->text());
  };
  EXPECT_EQ(get("/sdk/config?name=..%2F..%2Fetc%2Fpasswd").first, 400);
  EXPECT_EQ(get("/sdk/config?name=no_such").first, 404);
  EXPECT_EQ(get("/__sdk/data/..%2Faccount", "PUT", "{}").first, 400);
  EXPECT_EQ(get("/__sdk/switch", "POST", "config=wrong").first, 200);
  auto wrong = get("/sdk/config?name=server_config");
  EXPECT_EQ(wrong.first, 200);
  EXPECT_EQ(wrong.second, "this is not the configuration {");
  EXPECT_EQ(get("/__sdk/switch", "POST", R"({"endpoint":"config","mode":"nope"})").first, 400);
  EXPECT_EQ(get("/__sdk/switch", "DELETE").first, 200);
  EXPECT_EQ(get("/sdk/config?name=server_config").first, 200);
  EXPECT_EQ(get("/sdk/events", "POST", "not json").first, 400);
  EXPECT_NE(get("/__sdk").second.find("\"supportPanelOpens\":0"), std::string::npos);
}

}  // namespace
}  // namespace pubtest
