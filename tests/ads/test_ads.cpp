// GoogleAdMobController over the desktop ads service: the service reports every callback from its
// own thread, and each becomes its bus event on the main thread, through the device bridge's
// queue; load failures, show failures, an early close, two ads at once, script listeners on the
// slots, and the dev server's switches.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "ads/GoogleAdMobController.h"
#include "ads/lua/AdsBindings.h"
#include "core/GameEvent.h"
#include "device/DeviceInteract.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "engine/main_thread.h"
#include "engine/scene_document.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/register_ui.h"
#include "engine/ui/renderer.h"
#include "engine/ui/screen.h"
#include "lua/binder/binder.h"
#include "lua/engine/lua_engine.h"
#include "sdk/ads/AdOverlay.h"
#include "sdk/ads/GoogleMobileAds.h"
#include "sdk/standin/StandIn.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tools/devserver/http_server.h"
#include "tools/devserver/standin_endpoints.h"

namespace {

using ads::GoogleAdMobController;
using app::GameEventType;
using Ids = std::vector<int>;

const std::string kRun58(58, '>');

class AdsTest : public ::testing::Test {
 protected:
  AdsTest() {
    eng::Application::ResetForTests();
    eng::Application::SetPersistentDataPath(dir.str());
    gma::MobileAds::ResetForTests();
    standin::Recorder::ResetForTests();
    standin::StandInConfig::ResetForTests();
    standin::Recorder::SetOutput(standin::Recorder::Output::Memory);
    gma::AdsSettings s;
    s.loadDelay = std::chrono::milliseconds(0);
    s.showDuration = std::chrono::milliseconds(5);
    gma::MobileAds::SetSettings(s);
    // The showing on the service's thread (the overlay on the UI layer has tests of its own).
    gma::MobileAds::SetPresenter(gma::MakeLogPresenter());
    app::GameEvent::RemoveEvent(std::nullopt);
    for (int id = 20014; id <= 20019; ++id) {
      app::GameEvent::RegisterEvent("test", static_cast<GameEventType>(id), [this, id](const eng::ValueArray& args) {
        EXPECT_TRUE(args.empty());
        if (!eng::MainThread::IsMainThread()) offMain = true;
        events.push_back(id);
      });
    }
    hub = eng::GameObject::Create("GameManager");
    interact = hub->AddComponent<device::DeviceInteract>();
    controller = hub->AddComponent<GoogleAdMobController>();
    Frame();  // Start: the service starts, the slots get their listeners
  }
  ~AdsTest() override {
    gma::MobileAds::WaitIdle(std::chrono::seconds(5));
    gma::MobileAds::ResetForTests();
    engine->DestroyAll();
    engine.reset();
    app::GameEvent::RemoveEvent(std::nullopt);
    standin::Recorder::ResetForTests();
    standin::StandInConfig::ResetForTests();
    eng::Application::ResetForTests();
  }
  void Frame() { engine->Step(1.0 / 60); }
  // Frames until `n` bus events arrived and the service has nothing left to report (then a few
  // more frames, so that a stray event would show), at most about 3 s.
  bool EventsArrive(size_t n) {
    for (int i = 0; i < 1500 && events.size() < n; ++i) {
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    gma::MobileAds::WaitIdle(std::chrono::seconds(3));
    for (int i = 0; i < 10; ++i) Frame();
    return events.size() >= n;
  }

  testsupport::TempDir dir{"ads"};
  std::unique_ptr<eng::Engine> engine = std::make_unique<eng::Engine>();
  testsupport::LogCapture log;
  std::shared_ptr<eng::GameObject> hub;
  std::shared_ptr<device::DeviceInteract> interact;
  std::shared_ptr<GoogleAdMobController> controller;
  Ids events;
  bool offMain = false;
};

TEST_F(AdsTest, BeforeItsFirstFrameTheControllerStartsTheServiceAndFillsItsSlots) {
  ASSERT_TRUE(gma::MobileAds::WaitIdle(std::chrono::seconds(3)));
  EXPECT_TRUE(gma::MobileAds::iOSAppPauseOnBackground());
  EXPECT_TRUE(log.Contains(kRun58 + " MobileAds   AddListener"));
  EXPECT_TRUE(log.Contains(std::string(34, '>') + "Adapter: GoogleMobileAds is initialized."));
  for (int i = 0; i < static_cast<int>(GoogleAdMobController::Slot::Count); ++i)
    EXPECT_EQ(controller->GetSlot(static_cast<GoogleAdMobController::Slot>(i))->Count(), 1u);
}

TEST_F(AdsTest, ALoadedAdShownToTheEndOpensRewardsAndClosesInOrderOnTheMainThread) {
  std::atomic<bool> reportedOffMain{false};
  controller->GetSlot(GoogleAdMobController::Slot::Loaded)->AddListener([&] {
    if (!eng::MainThread::IsMainThread()) reportedOffMain = true;
  });
  auto ad = controller->CreateAD("unit-1");
  EXPECT_EQ(controller->rewardedAd, ad);
  ASSERT_TRUE(EventsArrive(1));
  EXPECT_EQ(events, (Ids{20014}));
  EXPECT_TRUE(reportedOffMain);  // the service called back on its own thread
  EXPECT_TRUE(ad->IsLoaded());
  ad->Show();
  ASSERT_TRUE(EventsArrive(4));
  EXPECT_EQ(events, (Ids{20014, 20016, 20018, 20019}));
  EXPECT_FALSE(offMain);
  EXPECT_FALSE(ad->IsLoaded());  // used up
  const auto lines = log.texts();
  std::vector<std::string> steps;
  for (const auto& l : lines)
    if (l.rfind(kRun58 + " Call_", 0) == 0) steps.push_back(l.substr(59));
  EXPECT_EQ(steps, (std::vector<std::string>{"Call_OnAdLoadedEvent", "Call_OnAdOpeningEvent",
                                             "Call_OnUserEarnedRewardEvent", "Call_OnAdClosedEvent"}));
  EXPECT_EQ(standin::Recorder::Lines("ads").back(), R"({"report":"OnAdClosed","adUnitId":"unit-1"})");
}

TEST_F(AdsTest, TheServicesOutcomesBecomeTheirEvents) {
  struct Case {
    const char* what;
    bool failLoad, failShow, closeEarly, show;
    Ids expected;
  } cases[] = {
      {"a load failure", true, false, false, false, {20015}},
      {"a show failure", false, true, false, true, {20014, 20017}},
      {"closed before the reward", false, false, true, true, {20014, 20016, 20019}},
      {"shown before it loaded", true, false, false, true, {20015, 20017}},
  };
  for (const auto& c : cases) {
    events.clear();
    gma::AdsSettings s = gma::MobileAds::Settings();
    s.failLoad = c.failLoad;
    s.failShow = c.failShow;
    s.closeBeforeReward = c.closeEarly;
    gma::MobileAds::SetSettings(s);
    auto ad = controller->CreateAD(std::string("unit-") + c.what);
    EventsArrive(1);
    if (c.show) ad->Show();
    EventsArrive(c.expected.size());
    EXPECT_EQ(events, c.expected) << c.what;
  }
  EXPECT_FALSE(offMain);
}

TEST_F(AdsTest, TwoAdsInARowEachReportEveryCallbackOnce) {
  auto first = controller->CreateAD("unit-a");
  auto second = controller->CreateAD("unit-b");
  EXPECT_EQ(controller->rewardedAd, second);
  ASSERT_TRUE(EventsArrive(2));
  first->Show();
  second->Show();
  ASSERT_TRUE(EventsArrive(8));
  EXPECT_EQ(std::count(events.begin(), events.end(), 20014), 2);
  EXPECT_EQ(std::count(events.begin(), events.end(), 20016), 2);
  EXPECT_EQ(std::count(events.begin(), events.end(), 20018), 2);
  EXPECT_EQ(std::count(events.begin(), events.end(), 20019), 2);
  EXPECT_EQ(events.size(), 8u);
}

TEST_F(AdsTest, TheBridgeRunsOneQueuedStepPerFrame) {
  auto ad = controller->CreateAD("unit-1");
  ASSERT_TRUE(EventsArrive(1));
  ad->Show();
  gma::MobileAds::WaitIdle(std::chrono::seconds(3));
  // Opening, reward and closed are queued on the bridge now; each frame runs one.
  EXPECT_EQ(interact->QueuedActions(), 3u);
  Frame();
  EXPECT_EQ(events, (Ids{20014, 20016}));
  Frame();
  Frame();
  EXPECT_EQ(events, (Ids{20014, 20016, 20018, 20019}));
}

TEST_F(AdsTest, WithoutTheDeviceBridgeTheStepsGoThroughTheEnginesQueue) {
  eng::Object::Destroy(interact);
  Frame();
  ASSERT_EQ(device::DeviceInteract::Instance(), nullptr);
  controller->CreateAD("unit-1");
  ASSERT_TRUE(EventsArrive(1));
  EXPECT_EQ(events, (Ids{20014}));
}

TEST_F(AdsTest, AReplacedSlotNoLongerSendsItsEventAndScriptListenersRunOnTheMainThread) {
  lua::Binder binder;
  lua::OpenEngine(binder);
  shell_lua::OpenRewardedAd(binder);
  shell_lua::OpenGoogleAdMobController(binder);
  binder.SetGlobal("ctrl", controller);
  binder.RunOrThrow(R"(
    calls = {}
    local slot = AdEventSlot.New()
    slot:AddListener(function() calls[#calls + 1] = "loaded" end)
    ctrl.OnAdLoadedEvent = slot            -- the Call_On... listener is gone with the old slot
    ctrl.OnAdClosedEvent:AddListener(function() calls[#calls + 1] = "closed" end)
    ad = ctrl:CreateAD("unit-lua")
  )", "test");
  for (int i = 0; i < 1500 && binder.RunOrThrow("return #calls")[0].AsInt() < 1; ++i) {
    Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  binder.RunOrThrow("assert(ad:IsLoaded()); ad:Show()", "test");
  ASSERT_TRUE(EventsArrive(3));
  EXPECT_EQ(events, (Ids{20016, 20018, 20019}));  // no 20014: its slot was replaced
  EXPECT_EQ(binder.RunOrThrow("return table.concat(calls, ',')")[0].AsText(), "loaded,closed");
  EXPECT_FALSE(log.Contains("another thread"));
}

TEST_F(AdsTest, TheDevServerSwitchesTheServiceWhileTheAppRuns) {
  devserver::HttpServer server;
  ASSERT_TRUE(server.Start({}));
  standin::StandInConfig::SetServerUrl(server.baseUrl());
  ASSERT_TRUE(server.standin()->SetAdsSpec("load=fail", nullptr));
  controller->CreateAD("unit-1");
  ASSERT_TRUE(EventsArrive(1));
  EXPECT_EQ(events, (Ids{20015}));
  ASSERT_TRUE(server.standin()->SetAdsSpec("load=ok,close=1,show_ms=10", nullptr));
  events.clear();
  auto ad = controller->CreateAD("unit-2");
  ASSERT_TRUE(EventsArrive(1));
  ad->Show();
  ASSERT_TRUE(EventsArrive(3));
  EXPECT_EQ(events, (Ids{20014, 20016, 20019}));
  EXPECT_EQ(server.standin()->adsConfigRequests(), 3u);  // two loads, one show
  // What the stand-in recorded once it had the address reached the sink too (the start's two
  // lines came before).
  ASSERT_TRUE(standin::Recorder::Flush(std::chrono::seconds(5)));
  const auto recorded = standin::Recorder::Lines("ads");
  ASSERT_GT(recorded.size(), 2u);
  EXPECT_EQ(server.standin()->Lines("ads"), std::vector<std::string>(recorded.begin() + 2, recorded.end()));
  std::string error;
  EXPECT_FALSE(server.standin()->SetAdsSpec("load=maybe", &error));
  EXPECT_NE(error.find("load"), std::string::npos);
  server.Stop();
}

// ---- the overlay on the UI layer ----

class AdOverlayTest : public AdsTest {
 protected:
  AdOverlayTest() {
    eng::ui::RegisterUIComponents();
    eng::ui::Screen::ResetForTests();
    eng::ui::EventSystem::Input::Clear();
    gma::MobileAds::SetPresenter(nullptr);  // the default: the overlay
    gma::AdsSettings s = gma::MobileAds::Settings();
    s.showDuration = std::chrono::milliseconds(2000);
    gma::MobileAds::SetSettings(s);
    // The app's own screen: a canvas with a light background, and the event system.
    std::string error;
    appScreen = eng::InstantiateJson(R"({"objects": [{"name": "AppCanvas", "transform": {"type": "RectTransform"},
      "components": [{"type": "Canvas"}, {"type": "CanvasScaler", "fields": {"uiScaleMode": "ScaleWithScreenSize",
                       "referenceResolution": [1080, 1920], "screenMatchMode": "Expand"}}, {"type": "GraphicRaycaster"}],
      "children": [{"name": "Page", "transform": {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1],
                    "sizeDelta": [0, 0]}}, "components": [{"type": "Image", "fields": {"color": "#e8e0d0"}}]}]}]})",
                                     "app screen", nullptr, &error);
    EXPECT_NE(appScreen, nullptr) << error;
    auto es = eng::GameObject::Create("EventSystem");
    es->AddComponent<eng::ui::EventSystem>();
  }
  ~AdOverlayTest() override { eng::ui::EventSystem::Input::Clear(); }

  std::shared_ptr<gma::RewardedAd> LoadedAd() {
    auto ad = controller->CreateAD("ca-app-pub-test/rewarded");
    EXPECT_TRUE(EventsArrive(1));
    events.clear();
    return ad;
  }
  std::shared_ptr<eng::GameObject> Overlay() { return eng::GameObject::Find("RewardedAdOverlay"); }
  // Frames of 1/60 s until `done`, at most `limit`.
  template <class F>
  bool FramesUntil(F done, int limit = 600) {
    for (int i = 0; i < limit && !done(); ++i) {
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  // The close button, in screen pixels from the top-left corner (1080x1920).
  void TapClose() {
    eng::ui::EventSystem::Input::Press({990, 90});
    eng::ui::EventSystem::Input::Release({990, 90});
    Frame();
  }
  void Keep(const std::string& name) {
    if (const char* dir = std::getenv("UI_TEST_FRAMES")) {
      eng::ui::UIRenderer renderer;
      renderer.Render();
      renderer.WritePng(std::string(dir) + "/" + name + ".png");
    }
  }

  std::shared_ptr<eng::GameObject> appScreen;
};

TEST_F(AdOverlayTest, AnAdWatchedToTheEndRewardsAndClosesItself) {
  auto ad = LoadedAd();
  ad->Show();
  ASSERT_TRUE(FramesUntil([&] { return Overlay() != nullptr; }));
  ASSERT_TRUE(FramesUntil([&] { return events == Ids{20016}; }));
  for (int i = 0; i < 30; ++i) Frame();  // half a second in
  Keep("ad_overlay_playing");
  auto overlay = Overlay()->GetComponent<gma::RewardedAdOverlay>();
  EXPECT_FALSE(overlay->rewardEarned());
  // Everything beneath is covered: a touch lands on the overlay's backdrop.
  auto hit = eng::ui::EventSystem::RaycastTop({540, 1500}).gameObject.lock();
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->name(), "Backdrop");
  ASSERT_TRUE(FramesUntil([&] { return overlay->rewardEarned(); }));
  Frame();
  Keep("ad_overlay_rewarded");
  ASSERT_TRUE(EventsArrive(3));
  EXPECT_EQ(events, (Ids{20016, 20018, 20019}));
  EXPECT_EQ(Overlay(), nullptr);
  EXPECT_FALSE(offMain);
}

TEST_F(AdOverlayTest, TheCloseButtonBeforeTheEndClosesWithoutTheReward) {
  auto ad = LoadedAd();
  ad->Show();
  ASSERT_TRUE(FramesUntil([&] { return Overlay() != nullptr; })) << log.Joined();
  for (int i = 0; i < 20; ++i) Frame();
  TapClose();
  EXPECT_EQ(Overlay(), nullptr);
  ASSERT_TRUE(EventsArrive(2));
  EXPECT_EQ(events, (Ids{20016, 20019}));
}

TEST_F(AdOverlayTest, TheCloseButtonAfterTheRewardClosesWithIt) {
  auto ad = LoadedAd();
  ad->Show();
  ASSERT_TRUE(FramesUntil([&] { return Overlay() && Overlay()->GetComponent<gma::RewardedAdOverlay>()->rewardEarned(); }));
  TapClose();
  ASSERT_TRUE(EventsArrive(3));
  EXPECT_EQ(events, (Ids{20016, 20018, 20019}));
}

TEST_F(AdOverlayTest, AUserWhoClosesBeforeTheRewardLeavesHalfWay) {
  gma::AdsSettings s = gma::MobileAds::Settings();
  s.closeBeforeReward = true;
  gma::MobileAds::SetSettings(s);
  auto ad = LoadedAd();
  ad->Show();
  ASSERT_TRUE(FramesUntil([&] { return Overlay() != nullptr; }));
  ASSERT_TRUE(FramesUntil([&] { return Overlay() == nullptr; }));
  ASSERT_TRUE(EventsArrive(2));
  EXPECT_EQ(events, (Ids{20016, 20019}));
}

TEST_F(AdOverlayTest, WithoutAUILayerTheShowingIsALogLine) {
  eng::Object::DestroyImmediate(appScreen);
  gma::AdsSettings s = gma::MobileAds::Settings();
  s.showDuration = std::chrono::milliseconds(50);
  gma::MobileAds::SetSettings(s);
  auto ad = LoadedAd();
  ad->Show();
  ASSERT_TRUE(EventsArrive(3));
  EXPECT_EQ(events, (Ids{20016, 20018, 20019}));
  EXPECT_TRUE(log.Contains("(no UI layer: this line stands for it)"));
}

}  // namespace
