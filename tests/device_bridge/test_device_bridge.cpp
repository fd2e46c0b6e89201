// The device bridge: DeviceUtil on both platform paths, DeviceInteract's messages, callback and
// main-thread queue, PemvoNativeUtils, the Android bridge's by-name calls; frames stepped by hand.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/GameEvent.h"
#include "device/DesktopActivity.h"
#include "device/DeviceInteract.h"
#include "device/DeviceUtil.h"
#include "device/MobileDevice_Android.h"
#include "device/PemvoNativeUtils.h"
#include "device/WinDevice.h"
#include "device/lua/DeviceBindings.h"
#include "engine/android/android_bridge.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "engine/main_thread.h"
#include "engine/system_info.h"
#include "lua/binder/binder.h"
#include "lua/engine/lua_engine.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using device::DesktopActivity;
using device::DeviceInteract;
using device::DeviceUtil;
using eng::android::JavaRuntime;

void ResetAll() {
  DeviceUtil::ResetForTests();
  JavaRuntime::ResetForTests();
  device::DesktopNativeUtils::ResetForTests();
  eng::Application::ResetForTests();
  eng::SystemInfo::ResetForTests();
  app::GameEvent::RemoveEvent(std::nullopt);
}

class Bridge : public ::testing::Test {
 protected:
  Bridge() {
    ResetAll();
    hub = eng::GameObject::Create("GameManager");
    interact = hub->AddComponent<DeviceInteract>();
  }
  ~Bridge() override {
    if (auto a = DesktopActivity::Current()) a->WaitIdle();
    device::DesktopNativeUtils::WaitIdle();
    engine->DestroyAll();
    engine.reset();
    ResetAll();
  }
  void Frame() { engine->Step(1.0 / 60); }
  // Frames until `done` or 300 frames with a short pause each (work on other threads).
  template <class F>
  bool FramesUntil(F done) {
    for (int i = 0; i < 300 && !done(); ++i) {
      Frame();
      if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  }

  std::unique_ptr<eng::Engine> engine = std::make_unique<eng::Engine>();
  std::shared_ptr<eng::GameObject> hub;
  std::shared_ptr<DeviceInteract> interact;
  testsupport::LogCapture log;
};

TEST_F(Bridge, TheEditorOnWindowsGetsTheFixedDesktopAnswers) {
  eng::Application::SetPlatform(eng::RuntimePlatform::WindowsEditor);
  auto* u = DeviceUtil::Instance();
  EXPECT_NE(dynamic_cast<device::WinDevice*>(DeviceUtil::device()), nullptr);
  EXPECT_EQ(u->SDKGetPlatformType(), 1);
  EXPECT_EQ(u->SDKGetVersionName(), "");
  EXPECT_TRUE(u->SDKGetBoardActive());
  EXPECT_EQ(u->SDKGetBoardHeight(), 0);
  EXPECT_EQ(u->GetAvailMemory(), 4000);
  EXPECT_EQ(u->GetTotalMemory(), 4000);
  EXPECT_FALSE(u->SDKAndroidSymLow());
  EXPECT_EQ(u->SDKGetNotch(), "");
  u->SDKCopyToClipboard("copied text");
  EXPECT_EQ(eng::Clipboard::GetText(), "copied text");
  EXPECT_EQ(u->SDKGetMacAddress(), eng::SystemInfo::deviceUniqueIdentifier());
  EXPECT_EQ(u->SDKGetMacAddress().size(), 40u);
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.str() + "/conf.txt", "a=1");
  const eng::Bytes read = u->SDKReadConfig(dir.str() + "/conf.txt");
  EXPECT_EQ(std::string(read.begin(), read.end()), "a=1");
  EXPECT_TRUE(u->SDKReadConfig(dir.str() + "/missing.txt").empty());
  u->SDKLogin("{}");  // nothing happens, nothing is sent
  EXPECT_TRUE(log.errors().empty()) << log.Joined();
}

TEST_F(Bridge, EveryOtherPlatformCallsTheActivityByName) {
  eng::Application::SetPlatform(eng::RuntimePlatform::LinuxPlayer);
  eng::Application::SetVersion("2.3.4");
  auto* u = DeviceUtil::Instance();
  ASSERT_NE(dynamic_cast<device::MobileDevice_Android*>(DeviceUtil::device()), nullptr);
  auto activity = DesktopActivity::Current();
  ASSERT_NE(activity, nullptr);
  DesktopActivity::Script s;
  s.boardHeight = 310;
  s.boardActive = true;
  s.notch = "0,88,0,0";
  s.availMemory = 1234;
  s.totalMemory = 5678;
  s.symLow = true;
  activity->SetScript(s);

  EXPECT_EQ(u->SDKGetPlatformType(), 2);
  EXPECT_EQ(u->SDKGetVersionName(), "2.3.4");
  EXPECT_EQ(u->SDKGetBoardHeight(), 310);
  EXPECT_TRUE(u->SDKGetBoardActive());
  EXPECT_EQ(u->SDKGetNotch(), "0,88,0,0");
  EXPECT_EQ(u->GetAvailMemory(), 1234);
  EXPECT_EQ(u->GetTotalMemory(), 5678);
  EXPECT_TRUE(u->SDKAndroidSymLow());
  u->SDKCopyToClipboard("via activity");
  EXPECT_EQ(eng::Clipboard::GetText(), "via activity");
  u->SDKEnterGame("role-1");
  u->SDKCreateRole("role-2");
  u->SDKGameRecord("level_up", R"({"level":3})");
  u->SDKShareText("look at this");
  u->SDKCustomFunction(5, "x");
  EXPECT_TRUE(log.Contains("SDKEnterGame role-1"));
  EXPECT_TRUE(log.Contains("SDKCreateRole role-2"));
  const auto calls = activity->calls();
  for (const char* expected : {"SDK_GetPlatformType()", "SDK_GetBoardHeight()", "SDK_EnterGame(role-1)",
                               "SDK_CreateRole(role-2)", R"(FireBaseGameEvent(level_up, {"level":3}))",
                               "SDK_NativeShare(look at this)", "SDK_CustomFunction(5, x)", "getTotalMemory()"})
    EXPECT_NE(std::find(calls.begin(), calls.end(), expected), calls.end()) << expected;
  // Without a scripted figure the memory comes from the machine.
  s.availMemory = -1;
  activity->SetScript(s);
  EXPECT_GT(u->GetAvailMemory(), 0);
}

TEST_F(Bridge, AMissingActivityMethodIsALoggedErrorAndTheEmptyAnswer) {
  eng::Application::SetPlatform(eng::RuntimePlatform::Android);
  // An activity of the app that lacks most methods (an older native layer).
  class OldActivity : public eng::android::JavaObject {
   public:
    OldActivity() : JavaObject("app.OldActivity") {
      DefineMethod("SDK_GetVersionName", [](const eng::ValueArray&) { return eng::Value("0.9"); });
    }
  };
  JavaRuntime::SetCurrentActivity(std::make_shared<OldActivity>());
  auto* u = DeviceUtil::Instance();
  EXPECT_EQ(u->SDKGetVersionName(), "0.9");
  EXPECT_EQ(u->SDKGetPlatformType(), 0);
  EXPECT_EQ(u->SDKGetNotch(), "");
  EXPECT_FALSE(u->SDKGetBoardActive());
  EXPECT_EQ(u->GetTotalMemory(), 0);
  EXPECT_TRUE(u->SDKReadConfig("/etc/hostname").empty());
  u->SDKLogin("{}");
  const auto errors = log.errors();
  ASSERT_EQ(errors.size(), 6u) << log.Joined();
  EXPECT_EQ(errors[0], "AndroidJavaException: java.lang.NoSuchMethodError: no method 'SDK_GetPlatformType' in app.OldActivity");
  // Unknown classes and fields too.
  eng::android::AndroidJavaClass nowhere("no.such.Class");
  EXPECT_EQ(nowhere.CallStatic<int>("x"), 0);
  EXPECT_TRUE(log.Contains("ClassNotFoundException: no.such.Class"));
}

TEST_F(Bridge, AccountResultsReachTheRegisteredCallbackOnTheMainThread) {
  eng::Application::SetPlatform(eng::RuntimePlatform::Android);
  auto* u = DeviceUtil::Instance();
  auto activity = DesktopActivity::Current();
  // Before any callback is registered a result is dropped without error.
  u->SDKLogin("{}");
  ASSERT_TRUE(activity->WaitIdle());
  Frame();
  EXPECT_TRUE(log.errors().empty()) << log.Joined();

  std::vector<std::pair<int32_t, std::string>> got;
  std::vector<bool> onMain;
  u->RegisterDelegate([&](int32_t code, std::string text) {
    got.emplace_back(code, std::move(text));
    onMain.push_back(eng::MainThread::IsMainThread());
  });
  u->SDKLogin("{}");
  u->SDKLogout("{}");
  u->SDKSwitchAccount("{}");
  u->SDKCustomFunction(7, "p");
  DesktopActivity::Script s;
  s.loginSucceeds = false;
  activity->SetScript(s);
  u->SDKLogin("{}");
  ASSERT_TRUE(FramesUntil([&] { return got.size() == 5; }));
  EXPECT_EQ(got[0], (std::pair<int32_t, std::string>{3, R"({"uid":"desktop-guest"})"}));
  EXPECT_EQ(got[1].first, 7);
  EXPECT_EQ(got[2].first, 1);
  EXPECT_EQ(got[3], (std::pair<int32_t, std::string>{9, R"({"type":7,"result":"ok"})"}));
  EXPECT_EQ(got[4].first, 4);
  EXPECT_EQ(onMain, std::vector<bool>(5, true));
}

TEST_F(Bridge, MessagesMapToCodesAndBusEvents) {
  std::vector<std::pair<int32_t, std::string>> got;
  interact->RegisterDelegate([&](int32_t code, std::string text) { got.emplace_back(code, std::move(text)); });
  const std::pair<const char*, int32_t> table[] = {{"SwitchAccountSuccess", 1}, {"BindAccountSuccess", 2},
                                                   {"LoginSuccess", 3},         {"LoginFail", 4},
                                                   {"LogoutSuccess", 7},        {"SwitchSuccess", 8},
                                                   {"CustomFunction", 9}};
  for (auto [method, code] : table) {
    EXPECT_TRUE(hub->SendMessage(method, eng::Value(std::string("t-") + method)));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), (std::pair<int32_t, std::string>{code, std::string("t-") + method}));
  }
  // Memory and pause notices go to the bus, with or without a callback.
  interact->RegisterDelegate(nullptr);
  std::vector<std::pair<int, std::string>> events;
  for (auto id : {app::GameEventType::G_LowMem, app::GameEventType::G_AppPause, app::GameEventType::G_AppResume})
    app::GameEvent::RegisterEvent("test", id, [&events, id](const eng::ValueArray& a) {
      events.emplace_back(static_cast<int>(id), a.size() == 1 ? a[0].AsText() : "?");
    });
  auto activity = DesktopActivity::InstallIfMissing();
  activity->SendLowMemory("low!");
  activity->SendPause("bg");
  activity->SendResume("fg");
  Frame();
  EXPECT_EQ(events, (std::vector<std::pair<int, std::string>>{{20, "low!"}, {30, "bg"}, {40, "fg"}}));
  const size_t before = got.size();
  hub->SendMessage("LoginSuccess", eng::Value("dropped"));
  EXPECT_EQ(got.size(), before);
}

TEST_F(Bridge, QueuedActionsRunOnePerFrameInOrder) {
  std::vector<int> ran;
  for (int i = 1; i <= 3; ++i) interact->RunInMainThread([&ran, i] { ran.push_back(i); });
  Frame();
  EXPECT_EQ(ran, std::vector<int>{1});
  Frame();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  Frame();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  Frame();
  EXPECT_EQ(ran.size(), 3u);
}

TEST_F(Bridge, ThreadsHandActionsToTheMainThread) {
  constexpr int kThreads = 4, kEach = 50;
  std::atomic<int> offMain{0};
  std::vector<int> ran;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i)
        interact->RunInMainThread([&, t, i] {
          if (!eng::MainThread::IsMainThread()) ++offMain;
          ran.push_back(t * 1000 + i);
        });
    });
  int frames = 0;
  while (ran.size() < kThreads * kEach && frames < 10000) {
    Frame();
    ++frames;
  }
  for (auto& th : threads) th.join();
  while (interact->QueuedActions() > 0) Frame();
  ASSERT_EQ(ran.size(), static_cast<size_t>(kThreads * kEach));
  EXPECT_EQ(offMain.load(), 0);
  // Each thread's actions ran in the order it queued them.
  for (int t = 0; t < kThreads; ++t) {
    int last = -1;
    for (int v : ran)
      if (v / 1000 == t) {
        EXPECT_GT(v % 1000, last);
        last = v % 1000;
      }
  }
}

TEST_F(Bridge, TheFirstDeviceInteractStaysTheInstance) {
  EXPECT_EQ(DeviceInteract::Instance(), interact);
  auto other = eng::GameObject::Create("Other")->AddComponent<DeviceInteract>();
  EXPECT_EQ(DeviceInteract::Instance(), interact);
  interact->RegisterDelegate([](int32_t, std::string) {});
  eng::Object::DestroyImmediate(interact);
  EXPECT_FALSE(interact->sdk_delegate);  // dropped at destruction
  EXPECT_EQ(DeviceInteract::Instance(), nullptr);
}

TEST_F(Bridge, NativeUtilsToastBrowserAndTokens) {
  using device::PemvoNativeUtils;
  PemvoNativeUtils::ShowToast("hello");
  PemvoNativeUtils::ShowToast("first", "second");
  EXPECT_EQ(device::DesktopNativeUtils::toasts(), (std::vector<std::string>{"hello", "first"}));
  EXPECT_TRUE(log.Contains("ShowToast:hello"));
  PemvoNativeUtils::ShareInstance()->OpenBrowser("https://example.org/page");
  EXPECT_EQ(eng::Application::OpenedUrls(), std::vector<std::string>{"https://example.org/page"});

  // A token result delivered while the queue holds other actions runs after them.
  std::vector<std::string> order;
  interact->RunInMainThread([&] { order.push_back("a"); });
  interact->RunInMainThread([&] { order.push_back("b"); });
  device::DesktopNativeUtils::SetTokenAnswer(true, "tok-123");
  bool ok = false;
  std::string token;
  PemvoNativeUtils::ShareInstance()->FetchGooglePlayToken([&](bool s, std::string t) {
    ok = s;
    token = std::move(t);
    order.push_back("token");
    EXPECT_TRUE(eng::MainThread::IsMainThread());
  });
  ASSERT_TRUE(device::DesktopNativeUtils::WaitIdle());
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "token"}));
  EXPECT_TRUE(ok);
  EXPECT_EQ(token, "tok-123");
  device::DesktopNativeUtils::SetTokenAnswer(false, "");
  bool called = false;
  PemvoNativeUtils::ShareInstance()->FetchGooglePlayTokenLegacy([&](bool s, std::string t) {
    called = true;
    EXPECT_FALSE(s);
    EXPECT_EQ(t, "");
  });
  ASSERT_TRUE(device::DesktopNativeUtils::WaitIdle());
  Frame();
  EXPECT_TRUE(called);
  EXPECT_FALSE(log.Contains("tok-123"));  // the token is never logged
}

TEST_F(Bridge, ScriptsSeeTheBridgeByItsNames) {
  eng::Application::SetPlatform(eng::RuntimePlatform::WindowsEditor);
  lua::Binder binder;
  lua::OpenEngine(binder);
  shell_lua::OpenDeviceInteract(binder);
  shell_lua::OpenDeviceUtil(binder);
  shell_lua::OpenPemvoNativeUtils(binder);
  const auto results = binder.RunOrThrow(R"(
    local got = {}
    DeviceUtil.Instance:RegisterDelegate(function(code, text) got[#got + 1] = code .. ":" .. text end)
    DeviceInteract.Instance:LoginSuccess("x")
    DeviceInteract.Instance:RunInMainThread(function() got[#got + 1] = "queued" end)
    return DeviceUtil.Instance:GetAvailMemory(), DeviceUtil.Instance:SDKGetBoardActive(), SdkType.loginFail,
           SdkType.custonFunction, got[1], function() return got[2] end
  )");
  ASSERT_EQ(results.size(), 6u);
  EXPECT_EQ(results[0].AsInt(), 4000);
  EXPECT_TRUE(results[1].AsBool());
  EXPECT_EQ(results[2].AsInt(), 4);
  EXPECT_EQ(results[3].AsInt(), 9);
  EXPECT_EQ(results[4].AsText(), "3:x");
  Frame();
  binder.RunOrThrow("PemvoNativeUtils.ShowToast('a', 'b')");
  EXPECT_EQ(device::DesktopNativeUtils::toasts(), std::vector<std::string>{"a"});
}

}  // namespace
