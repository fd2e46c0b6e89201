// The start-up component and the manager hub, with frames stepped by hand.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/AppConfig.h"
#include "core/GameConfig.h"
#include "core/GameEvent.h"
#include "shell/GameManager.h"
#include "core/HttpClientSettings.h"
#include "shell/MainGame.h"
#include "publisher/PemvoSDKComponent.h"
#include "core/PemvoSDKConfig.h"
#include "publisher/PemvoSDKMgr.h"
#include "publisher/PemvoSDKRunningTimeConfig.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "engine/scene_document.h"
#include "net/NetComponent.h"
#include "net/NetWorkManager.h"
#include "sdk/ads/GoogleMobileAds.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using app::GameEvent;
using app::GameEventType;
using app::GameManager;
using app::MainGame;

// Runs the start-up component and the manager hub on a real engine, one frame at a time, and
// checks what has happened after each. MainGame copies its scene fields into static settings when
// it is created, registers on the event bus, and at the end of the first frame asks GameManager to
// start the SDK; the SDK component's first frame then releases the waiting callbacks. The Hub
// tests call GameManager directly, without MainGame. Hub, bus and settings are shared by the whole
// process, so this function clears them before and after each fixture test.
void ResetProcessState() {
  GameManager::ResetForTests();
  app::PemvoSDKMgr::ResetForTests();
  // Names no id, so it is not limited to one event. Some tests compare the full list of registered
  // ids, which a leftover registration would break.
  GameEvent::RemoveEvent(std::nullopt);
  eng::Application::ResetForTests();
  app::AppConfig::ResetForTests();
  app::GameConfig::ResetForTests();
  app::PemvoSDKConfig::ResetForTests();
  app::PemvoSDKRunningTimeConfig::ENABLE_LOG = false;
  // Set back by hand to a value other than the 100 that creation sets, so the check for 100 proves
  // that MainGame did it.
  app::HttpClientSettings::SetDefaultConnectionLimit(2);
}

class StartUp : public ::testing::Test {
 protected:
  // The hub's components write under the data folder (the ads stand-in's record): a fresh one.
  StartUp() {
    ResetProcessState();
    // Has to follow the reset, which returns Application to its initial state.
    eng::Application::SetPersistentDataPath(dir.str());
  }
  ~StartUp() override {
    gma::MobileAds::WaitIdle(std::chrono::seconds(5));  // the ads service's start-up line, before the log capture goes
    // The objects are torn down while hub and bus still exist; after the reset, their clean-up
    // would find the shared state already gone.
    engine.reset();
    ResetProcessState();
  }
  // One frame of 1/60 s, the unit in which the tests count the start-up.
  void Frame() { engine->Step(1.0 / 60); }

  // Declared first and so destroyed last: the folder is there for as long as the engine and the
  // log capture live.
  testsupport::TempDir dir{"start_up"};
  std::unique_ptr<eng::Engine> engine = std::make_unique<eng::Engine>();
  testsupport::LogCapture log;
};

// Lines of the start-up sequence, in the order they were written.
std::vector<std::string> StartUpLines(const testsupport::LogCapture& log) {
  std::vector<std::string> out;
  // Keeps only the start-up's own lines, so exact comparisons are not upset by what other parts
  // log.
  for (auto& t : log.texts())
    if (t.starts_with("PemvoSDK") || t == "1.初始化 PemvoSDK" || t == "facebook Init") out.push_back(t);
  return out;
}

TEST_F(StartUp, CreationCopiesTheSceneFieldsAndRegistersTheHandlers) {
  auto go = eng::GameObject::Create("Main");
  go->SetActive(false);  // set the scene fields before creation, as a scene document does
  auto mg = go->AddComponent<MainGame>();
  mg->netType = app::NetType::net_Test_JS;
  mg->useLuaABMode = true;
  mg->PemvoSDK_USETESTCONF = true;
  mg->OpenPemvoLog = true;
  // Creation runs inside this call, since activating the object is what sets it off; the checks
  // below need no frame.
  go->SetActive(true);

  // Without the object being inactive at first, creation would have copied the default fields
  // instead of the ones set above.
  EXPECT_EQ(app::HttpClientSettings::DefaultConnectionLimit(), 100);
  EXPECT_EQ(app::GameConfig::serverNetType, app::NetType::net_Test_JS);
  EXPECT_TRUE(app::AppConfig::LuaBundleMode);
  EXPECT_FALSE(app::AppConfig::ResBundleMode);
  EXPECT_TRUE(eng::Application::neverSleep());
  EXPECT_TRUE(app::PemvoSDKConfig::USETESTCONF);
  EXPECT_TRUE(app::PemvoSDKRunningTimeConfig::ENABLE_LOG);
  EXPECT_EQ(eng::Application::targetFrameRate(), 60);

  // The hub object exists, survives scene loads and carries no SDK component yet.
  auto hub = GameManager::Instance()->gameManager();
  ASSERT_NE(hub, nullptr);
  EXPECT_EQ(hub->name(), "GameManager");
  EXPECT_EQ(hub->scene(), &engine->scenes().dontDestroyScene());
  EXPECT_EQ(hub->GetComponent<app::PemvoSDKComponent>(), nullptr);

  auto& bus = GameEvent::Base();
  // The complete list, so one registration too many fails as surely as one too few.
  EXPECT_EQ(bus.Ids(), (std::vector<int32_t>{8001, 20001, 20002}));
  for (auto id : {GameEventType::SDKInit_ConfigFailed, GameEventType::SDKInit_ConfigSucc, GameEventType::Weihu_finish})
    EXPECT_EQ(bus.Owners(id), std::vector<std::string>{"MainGame"});

  // The handlers run (what they do is tested with the start-up's world, tests/shell/test_to_lobby).
  auto logged = [&](const std::string& part) {
    for (const auto& t : log.texts())
      if (t.find(part) != std::string::npos) return true;
    return false;
  };
  // Two plain strings do not make a configuration, so both messages appear: the arrival, and then
  // that nothing usable came with it.
  GameEvent::SendEvent(GameEventType::SDKInit_ConfigSucc, {"conf", "time"});
  EXPECT_TRUE(logged("MainGame: the remote configuration arrived"));
  EXPECT_TRUE(logged("MainGame.ConfigSucc: the event carries no configuration"));
  GameEvent::SendEvent(GameEventType::SDKInit_ConfigFailed, {});
  EXPECT_TRUE(logged("MainGame: the remote configuration failed; the cached copy is used"));
  // The expected message relies on a login-address request being pending already, so this event
  // has to stay the last of the three.
  GameEvent::SendEvent(GameEventType::Weihu_finish, {});
  EXPECT_TRUE(logged("MainGame: a login-address request is on its way already"));
}

TEST_F(StartUp, SceneDocumentsSetTheFieldsBeforeCreation) {
  // The document names its component by type, so the types must be registered before it is read.
  app::RegisterAppComponents();
  std::string error;
  auto go = eng::InstantiateJson(R"({"objects":[{"name":"Main","components":[{"type":"MainGame","fields":{
      "netType":"net_Test_ZX","waitRequestTime":5,"useResABMode":true,"OpenPemvoLog":false}}]}]})",
                                 "start.json", nullptr, &error);
  ASSERT_NE(go, nullptr) << error;
  auto mg = go->GetComponent<MainGame>();
  ASSERT_NE(mg, nullptr);
  EXPECT_EQ(mg->waitRequestTime, 5);
  EXPECT_EQ(app::GameConfig::serverNetType, app::NetType::net_Test_ZX);
  EXPECT_TRUE(app::AppConfig::ResBundleMode);
  // The field's default is true, so false here shows that the document's value was in place when
  // creation copied it.
  EXPECT_FALSE(app::PemvoSDKRunningTimeConfig::ENABLE_LOG);
  // An enum name that does not exist rejects the whole document; the component is not built with a
  // default in its place.
  EXPECT_EQ(eng::InstantiateJson(R"({"objects":[{"components":[{"type":"MainGame","fields":{"netType":"net_Prod"}}]}]})",
                                 "bad.json", nullptr, &error),
            nullptr);
}

TEST_F(StartUp, DefaultsOfTheSceneFields) {
  // The object is active, so creation runs inside AddComponent, and the fields still hold their
  // defaults when they are copied.
  auto mg = eng::GameObject::Create("Main")->AddComponent<MainGame>();
  EXPECT_EQ(mg->waitRequestTime, 3);
  EXPECT_EQ(mg->netType, app::NetType::net_Test_In);
  EXPECT_FALSE(mg->useLuaABMode);
  EXPECT_FALSE(mg->useResABMode);
  EXPECT_TRUE(mg->PemvoSDK_USETESTCONF);
  EXPECT_TRUE(mg->OpenPemvoLog);
  EXPECT_TRUE(app::PemvoSDKConfig::USETESTCONF);  // copied at creation
}

TEST_F(StartUp, SdkStartRunsOverTheFirstFrames) {
  eng::GameObject::Create("Main")->AddComponent<MainGame>();
  // Creation alone starts nothing; the SDK has to wait for the first frame.
  EXPECT_TRUE(StartUpLines(log).empty());

  Frame();  // frame 1: at its end the routine records the time and starts the SDK components
  EXPECT_FLOAT_EQ(app::PemvoSDKConfig::InitStartTime, 1.0f / 60);
  EXPECT_EQ(StartUpLines(log), (std::vector<std::string>{"PemvoSDKMain init.", "PemvoSDKMain init finished."}));
  auto* gm = GameManager::Instance();
  ASSERT_NE(gm->sdkCompt(), nullptr);
  EXPECT_EQ(gm->gameManager()->GetComponent<app::PemvoSDKComponent>(), gm->sdkCompt());
  // The state between the two frames: the component is attached and the callback stored, but
  // nothing has been released.
  EXPECT_FALSE(gm->sHasInit);
  EXPECT_TRUE(static_cast<bool>(gm->sInitDelegate));

  Frame();  // frame 2: the SDK component's first frame releases the callback; Facebook starts
  EXPECT_TRUE(gm->sHasInit);
  // The order matters: the component's start comes before the callback, and MainGame's own line
  // comes last, from inside that callback.
  EXPECT_EQ(StartUpLines(log),
            (std::vector<std::string>{"PemvoSDKMain init.", "PemvoSDKMain init finished.", "PemvoSDKComponent Start",
                                      "facebook Init", "PemvoSDKMain InitDelegate", "1.初始化 PemvoSDK"}));

  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(StartUpLines(log).size(), 6u);  // nothing runs twice
}

TEST_F(StartUp, DestructionRemovesTheRegistrations) {
  // A second owner on one of MainGame's ids, to show that removal goes by owner and not by id.
  GameEvent::RegisterEvent("Other", GameEventType::SDKInit_ConfigSucc, [](const eng::ValueArray&) {});
  auto go = eng::GameObject::Create("Main");
  go->AddComponent<MainGame>();
  eng::Object::Destroy(go);
  // Destroy only marks the object; the registrations go when the frame carries it out.
  Frame();
  // The other two ids had MainGame as their only owner and vanish; this one stays because of
  // "Other".
  EXPECT_EQ(GameEvent::Base().Ids(), std::vector<int32_t>{20002});
  EXPECT_EQ(GameEvent::Base().Owners(GameEventType::SDKInit_ConfigSucc), std::vector<std::string>{"Other"});
  // Leaves only what the next event causes; the remaining handler is empty, so silence means
  // MainGame did not run.
  log.Clear();
  GameEvent::SendEvent(GameEventType::SDKInit_ConfigSucc, {});
  EXPECT_TRUE(log.entries().empty());
}

class Hub : public StartUp {};

TEST_F(Hub, AnExistingHubObjectIsUsedAsItIs) {
  // Has to exist before the first Instance call, which looks for an object of this name before it
  // makes one.
  auto existing = eng::GameObject::Create("GameManager");
  auto* gm = GameManager::Instance();
  EXPECT_EQ(gm->gameManager(), existing);
  EXPECT_EQ(existing->scene(), &engine->scenes().activeScene());  // not moved to survive scene loads
  gm->Init();
  EXPECT_EQ(gm->gameManager(), existing);
}

TEST_F(Hub, AddOnecComponentAddsAtMostOne) {
  auto* gm = GameManager::Instance();
  auto first = gm->AddOnecComponent<app::PemvoSDKComponent>();
  ASSERT_NE(first, nullptr);
  // The second call returns null, not the component already there, so a caller that needs it has
  // to fetch it with GetComponent.
  EXPECT_EQ(gm->AddOnecComponent<app::PemvoSDKComponent>(), nullptr);
  EXPECT_EQ(gm->gameManager()->GetComponents<app::PemvoSDKComponent>().size(), 1u);
}

TEST_F(Hub, InitManagerRecreatesADestroyedObject) {
  auto* gm = GameManager::Instance();
  // Holding the old pointer keeps its memory from being reused, so the new object cannot compare
  // equal to it by chance.
  auto old = gm->gameManager();
  eng::Object::DestroyImmediate(old);
  // Adding a component is enough to bring the hub object back; no explicit Init is needed.
  ASSERT_NE(gm->AddOnecComponent<app::PemvoSDKComponent>(), nullptr);
  EXPECT_NE(gm->gameManager(), old);
  EXPECT_TRUE(gm->gameManager()->IsAlive());
}

TEST_F(Hub, InitPemvoSdkAfterCompletionCallsBackAtOnce) {
  auto* gm = GameManager::Instance();
  int first = 0;
  gm->InitPemvoSDK([&] { ++first; });
  Frame();
  Frame();
  ASSERT_TRUE(gm->sHasInit);
  EXPECT_EQ(first, 1);
  gma::MobileAds::WaitIdle(std::chrono::seconds(5));  // the ads service's start-up line comes from its own thread

  // Cleared only after the ads service is idle, because the exact comparison below would fail on a
  // late line from its thread.
  log.Clear();
  int second = 0;
  gm->InitPemvoSDK([&] { ++second; });
  // No frame lies between the call and this check: once the SDK has started, the callback runs
  // inside InitPemvoSDK.
  EXPECT_EQ(second, 1);
  EXPECT_EQ(log.texts(), (std::vector<std::string>{"PemvoSDKMain init.", "PemvoSDKMain has inited."}));
  EXPECT_EQ(gm->gameManager()->GetComponents<app::PemvoSDKComponent>().size(), 1u);
  gm->InitPemvoSDK(nullptr);  // no callback given: nothing to call
}

TEST_F(Hub, ASecondInitWhilePendingAddsNothingAndKeepsBothCallbacks) {
  auto* gm = GameManager::Instance();
  std::vector<int> calls;
  gm->InitPemvoSDK([&] { calls.push_back(1); });
  // The first start is not complete, so this callback joins the one already waiting instead of
  // replacing it or running at once.
  gm->InitPemvoSDK([&] { calls.push_back(2); });
  EXPECT_EQ(gm->gameManager()->GetComponents<app::PemvoSDKComponent>().size(), 1u);
  EXPECT_NE(gm->sdkCompt(), nullptr);
  Frame();
  Frame();
  EXPECT_EQ(calls, (std::vector<int>{1, 2}));
  // The callbacks are released together, in one go, and not once for each request.
  EXPECT_EQ(log.Count("PemvoSDKMain InitDelegate"), 1);
}

TEST_F(Hub, SdkComponentRunsOneQueuedActionPerFrame) {
  auto sdk = GameManager::Instance()->AddOnecComponent<app::PemvoSDKComponent>();
  std::vector<int> ran;
  // i is captured by value because the actions run in later frames, when the loop variable is
  // gone.
  for (int i = 1; i <= 3; ++i) sdk->RunInMainThread([&, i] { ran.push_back(i); });
  Frame();
  EXPECT_EQ(ran, std::vector<int>{1});
  Frame();
  // With the first frame this makes four frames for three actions; the one left over shows that
  // none runs a second time.
  Frame();
  Frame();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

// The script host is installed from above: Init attaches it before the network component (its
// place in the fixed order), StartGame starts it after the network manager.
struct HookCalls {
  // The hooks capture nothing and so record into a static. It outlives the test, which is why the
  // test clears it first.
  static inline std::vector<std::string> calls;
};

TEST_F(Hub, ScriptHostHooksRunInTheStartUpOrder) {
  HookCalls::calls.clear();
  GameManager::SetScriptHostHooks(
      {[](GameManager& hub) -> std::shared_ptr<script::LuaManager> {
         // Asks at the moment of attaching whether the network component is on the hub already,
         // which turns the order into a text that can be compared.
         const bool netFirst = hub.gameManager() && hub.gameManager()->GetComponent<net::NetComponent>();
         HookCalls::calls.push_back(netFirst ? "attach after NetComponent" : "attach");
         // A hook may give no host: Init carries on, and StartGame still calls the start hook.
         return nullptr;
       },
       [](GameManager&) {
         // There is a current client only once the network manager has been started, so its
         // presence shows which came first.
         HookCalls::calls.push_back(net::NetWorkManager::Instance()->currentClient() ? "start after OnStart"
                                                                                      : "start");
       }});
  // Takes the hooks out again on each way out of the test, a failed assertion included.
  // ResetProcessState does not do it, and the next test requires that none are installed.
  struct Uninstall {
    ~Uninstall() { GameManager::SetScriptHostHooks({}); }
  } uninstall;
  EXPECT_TRUE(GameManager::HasScriptHostHooks());

  auto* gm = GameManager::Instance();
  gm->Init();
  EXPECT_EQ(HookCalls::calls, std::vector<std::string>{"attach"});
  EXPECT_NE(gm->netCompt(), nullptr);
  gm->StartGame();
  EXPECT_EQ(HookCalls::calls, (std::vector<std::string>{"attach", "start after OnStart"}));
  EXPECT_EQ(log.Count("GameManager.StartGame: no script host is built in yet"), 0);
  // Not part of this file's ResetProcessState, so a test that calls StartGame resets the network
  // manager itself.
  net::NetWorkManager::ResetForTests();
}

TEST_F(Hub, WithoutScriptHostStartGameOnlyLogs) {
  // A precondition: with hooks left over from another test, StartGame would take the other path.
  ASSERT_FALSE(GameManager::HasScriptHostHooks());
  auto* gm = GameManager::Instance();
  gm->Init();
  EXPECT_EQ(gm->luaMar(), nullptr);
  gm->StartGame();
  EXPECT_EQ(log.Count("GameManager.StartGame: no script host is built in yet"), 1);
  net::NetWorkManager::ResetForTests();
}

// Uses no fixture, because the fixture would create an engine, and the point is to ask for the hub
// without one.
TEST(HubWithoutEngine, ConstructionFailsAndCanBeRetried) {
  ResetProcessState();
  EXPECT_THROW(GameManager::Instance(), std::logic_error);
  // The failed attempt must leave no half-built instance behind, or the retry below would return
  // it.
  EXPECT_EQ(GameManager::InstanceIfCreated(), nullptr);
  eng::Engine engine;
  EXPECT_NE(GameManager::Instance(), nullptr);
  // Releases the hub while the engine still exists; the engine itself goes at the end of the
  // scope.
  GameManager::ResetForTests();
}

}  // namespace
