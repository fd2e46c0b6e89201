// The loading screen on the sample app's template, on the start scene's UI roots: the version,
// the status line for each update state, the bar's own fill toward 80 % and the real progress
// after it, the percentage, the loading picture, the support button, and what it leaves behind.
// With UI_TEST_FRAMES=DIR the frames of a run are written there as PNGs.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/GameConfig.h"
#include "core/GameEvent.h"
#include "engine/application.h"
#include "engine/assets/resources.h"
#include "engine/engine.h"
#include "engine/scene_document.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/renderer.h"
#include "engine/ui/screen.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/tween.h"
#include "resources/ResouseManager.h"
#include "shell/GameManager.h"
#include "shell/MainGame.h"
#include "shell/Main_LoadingUI.h"
#include "tests/support/log_capture.h"
#include "tests/support/source_dir.h"
#include "tests/support/ui_probe.h"
#include "ui/CSUIManager.h"
#include "ui/Multiple.h"

namespace {

using app::GameEvent;
using app::GameEventType;
using app::Main_LoadingUI;

using testsupport::SourceDir;

// Drives the loading screen through hand-stepped frames and reads its widgets directly. The
// constructor puts the process-wide state in a known condition and points the resources at the
// sample app; Open then loads the UI roots, opens the screen through the UI manager and keeps it
// in a member that is null until then, so a test calls Open before the helpers that read it. Tests
// feed the screen through GameEvent, whose handlers have done their work when SendEvent returns,
// while the bar's own fill needs frames to pass. The destructor takes the objects down before it
// resets what they use.
class LoadingScreen : public ::testing::Test {
 protected:
  LoadingScreen() {
    app::RegisterAppComponents();
    eng::Application::ResetForTests();
    eng::Application::SetVersion("2.4.1");
    eng::ui::Screen::ResetForTests();
    eng::ui::EventSystem::Input::Clear();
    eng::ui::DOTween::ResetForTests();
    ui::Multiple::ResetForTests();
    ui::Multiple::InitValueDic();
    ui::CSUIManager::ResetForTests();
    GameEvent::RemoveEvent(std::nullopt);
    script::ResouseManager::ResetForTests();
    eng::Resources::ResetForTests();
    // Set after the reset above, which would otherwise undo it.
    eng::Resources::SetRoot(SourceDir() + "/samples/app/Resources");
  }
  ~LoadingScreen() override {
    // The engine member is destroyed only after this body has run, so without this call the screen
    // would outlive the event table and tweens reset below.
    engine.DestroyAll();
    app::GameManager::ResetForTests();
    eng::ui::DOTween::ResetForTests();
    ui::CSUIManager::ResetForTests();
    GameEvent::RemoveEvent(std::nullopt);
    script::ResouseManager::ResetForTests();
    eng::Resources::ResetForTests();
    eng::ui::Screen::ResetForTests();
  }

  // The UI roots and the UI manager; the loading screen opened as the update flow opens it.
  void Open(int width = 1080, int height = 1920) {
    // Set before the roots load, so that the canvas and the screen are laid out for this size from
    // their first frame.
    eng::ui::Screen::SetResolution(width, height);
    scenes = eng::SceneDocumentLoader::Install(engine);
    // kRootObjects holds only the object list, so it is wrapped into a whole document here. The
    // name given is the one LoadScene looks up on the next line.
    scenes->AddDocument("Roots", std::string("{\"objects\": [") + uiprobe::kRootObjects + "]}");
    engine.scenes().LoadScene("Roots");
    manager = eng::GameObject::Create("GameManager")->AddComponent<ui::CSUIManager>();
    manager->OpenUI("Prefab/LoadingUI", "", {});
    Step(2);
    // ASSERT_ macros return without a value, so Open has to stay void; it hands its result over in
    // the screen member.
    ASSERT_FALSE(manager->ls_AllOpenUI.empty());
    screen = manager->ls_AllOpenUI.front().UIobj->GetComponent<Main_LoadingUI>();
    ASSERT_NE(screen, nullptr);
  }
  // Each step is 1/60 s. The frame counter runs on across calls within a test but only counts when
  // UI_TEST_FRAMES is set; every 30th frame is then written, so 60 frames give files ending in _30
  // and _60.
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      engine.Step(1.0 / 60);
      if (const char* dir = std::getenv("UI_TEST_FRAMES"); dir && ++frame_ % 30 == 0) {
        renderer.Render();
        renderer.WritePng(std::string(dir) + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                          std::to_string(frame_) + ".png");
      }
    }
  }
  // Rounds to the nearest whole frame: 3.5 s gives 210.5, cut to 210. Without the added half, a
  // product just under a whole number would lose a frame.
  void Seconds(double s) { Step(static_cast<int>(s * 60 + 0.5)); }
  float Fill() const { return screen->slider->fillAmount(); }
  std::string Percent() const { return screen->sliderPro->text(); }
  static bool Active(const std::shared_ptr<eng::Component>& c) { return c->gameObject()->activeSelf(); }

  // Declared first and so destroyed last, after the component pointers and the renderer below have
  // been released.
  eng::Engine engine;
  std::shared_ptr<eng::SceneDocumentLoader> scenes;
  std::shared_ptr<ui::CSUIManager> manager;
  std::shared_ptr<Main_LoadingUI> screen;
  eng::ui::UIRenderer renderer;
  int frame_ = 0;
};

// Open has already stepped two frames, yet the fill must be exactly 0 here, so the bar's own fill
// may not have moved it by then.
TEST_F(LoadingScreen, StartsWithTheVersionTheFirstStatusAndAnEmptyBar) {
  Open();
  EXPECT_EQ(screen->version->text(), "AppVersion: 2.4.1");
  EXPECT_EQ(screen->message->text(), ui::Multiple::GetTextByKey("Res_LoadFiles"));
  EXPECT_TRUE(screen->message->gameObject()->activeSelf());
  EXPECT_FALSE(screen->Vusk->gameObject()->activeSelf());
  EXPECT_EQ(Fill(), 0);
  EXPECT_EQ(Percent(), "0%");
}

// Checks ranges rather than exact values, which leaves the easing and the duration some room:
// under way after 1 s, within 0.01 of the limit after 4.5 s, and not past it after 6.5 s.
TEST_F(LoadingScreen, TheBarFillsOnItsOwnTowardEightyPercentInThreeOrFourSeconds) {
  Open();
  Seconds(1);
  EXPECT_GT(Fill(), 0.05f);
  EXPECT_LT(Fill(), 0.8f);
  // The label cuts the fraction off and does not round: a fill of 0.267 shows 26%.
  EXPECT_EQ(Percent(), std::to_string(static_cast<int>(Fill() * 100)) + "%");
  Seconds(3.5);
  EXPECT_GT(Fill(), 0.79f);
  EXPECT_LE(Fill(), 0.8f);
  const std::string done = Percent();
  // Both texts are right because of that cut: a fill a hair under 0.8 gives 79%.
  EXPECT_TRUE(done == "79%" || done == "80%") << done;
  Seconds(2);
  EXPECT_LE(Fill(), 0.8f);  // it stops there
}

// The threshold is strict. A reported value up to 0.8 leaves the bar to its own fill; one above it
// ends that fill for good, and reported values alone move the bar from then on.
TEST_F(LoadingScreen, RealProgressAboveEightyPercentTakesOver) {
  Open();
  Seconds(1);
  GameEvent::SendEvent(GameEventType::Res_UpdateProgress, {eng::Value(0.8), eng::Value(int32_t{1})});
  EXPECT_TRUE(screen->progress->activeSelf());
  const float before = Fill();
  Seconds(0.5);
  EXPECT_GT(Fill(), before);  // 0.8 is not above 0.8: the bar still fills on its own
  GameEvent::SendEvent(GameEventType::Res_UpdateProgress, {eng::Value(0.85), eng::Value(int32_t{1})});
  EXPECT_FLOAT_EQ(Fill(), 0.85f);
  EXPECT_EQ(Percent(), "85%");
  // Dropping the sequence matters as much as setting the fill: a tween still playing would
  // overwrite 0.85 in the next frame.
  EXPECT_EQ(screen->sliderSequence, nullptr);
  Seconds(4);
  EXPECT_FLOAT_EQ(Fill(), 0.85f);  // no fill of its own any more
  // Sent without the second argument, which the handler must therefore not depend on.
  GameEvent::SendEvent(GameEventType::Res_UpdateProgress, {eng::Value(0.82)});
  EXPECT_FLOAT_EQ(Fill(), 0.82f);  // backwards as it comes
  // 0.999 * 100 is 99.9, cut to 99, so 100% cannot show before the work is really complete.
  GameEvent::SendEvent(GameEventType::Res_UpdateProgress, {eng::Value(0.999)});
  EXPECT_EQ(Percent(), "99%");
  // An event with no arguments must be ignored, not read past its end; the label keeps the
  // previous value.
  GameEvent::SendEvent(GameEventType::Res_UpdateProgress, {});
  EXPECT_EQ(Percent(), "99%");
}

// One Res_UpdateStatus event and the state expected right after it. The screen is not reset
// between rows, so the two visibility flags also depend on the rows before.
struct StateCase {
  eng::ValueArray args;
  const char* text;  // the status line's key, or "" for unchanged
  bool progressShown, messageShown;
};

TEST_F(LoadingScreen, TheStatusLineFollowsTheUpdateStates) {
  Open();
  // Hidden first, so that the last row proves state 6 shows it.
  screen->progress->SetActive(false);
  // State 6 has to stay last: it swaps the status line for the progress group, and a row after it
  // would start from that swapped state.
  const std::vector<StateCase> cases = {
      {{eng::Value(int32_t{3})}, "Res_Loading", false, true},  {{eng::Value(int32_t{2})}, "Res_Check", false, true},
      {{eng::Value(int32_t{1})}, "Res_LoadFiles", false, true}, {{eng::Value(int32_t{4})}, "", false, true},
      {{eng::Value(int32_t{5})}, "", false, true},              {{eng::Value(int32_t{99})}, "", false, true},
      {{}, "", false, true},                                    {{eng::Value(int32_t{6})}, "", true, false},
  };
  for (const auto& c : cases) {
    // A marker text, so that a state which leaves the line alone can be told from one that writes
    // it again.
    screen->message->SetText("before");
    GameEvent::SendEvent(GameEventType::Res_UpdateStatus, c.args);
    EXPECT_EQ(screen->message->text(), *c.text ? ui::Multiple::GetTextByKey(c.text) : std::string("before"))
        << (c.args.empty() ? "none" : c.args[0].ToString());
    EXPECT_EQ(screen->progress->activeSelf(), c.progressShown);
    EXPECT_EQ(screen->message->gameObject()->activeSelf(), c.messageShown);
  }
}

TEST_F(LoadingScreen, OnlyABookCataloguePictureChangesTheLoadingPicture) {
  Open();
  EXPECT_TRUE(screen->particle->activeSelf());
  // The downloader's Res_ManualRecoverDownLoad shares the id and has no argument.
  GameEvent::SendEvent(GameEventType::Res_ManualRecoverDownLoad);
  // In turn: empty text, text that is not JSON, a document that is not an object, an empty
  // address, the wrong key, and an address that is not a string. The particle effect staying on is
  // the sign that each was turned down.
  for (const char* bad : {"", "not json", "[]", R"({"uri": ""})", R"({"url": "http://x/a.png"})", R"({"uri": 5})"})
    GameEvent::SendEvent(GameEventType::Loading_Refresh, {eng::Value(bad)});
  EXPECT_TRUE(screen->particle->activeSelf());
  // A picture: the hub's image downloader is asked for it (nothing answers here) and the
  // particle effect over the default picture goes.
  app::GameManager::Instance()->Init();
  testsupport::LogCapture log;
  GameEvent::SendEvent(GameEventType::Loading_Refresh, {eng::Value(R"({"uri": "http://127.0.0.1:1/p.png", "id": 3})")});
  // Checked without stepping a frame: the effect goes when the picture is requested, not when it
  // arrives.
  EXPECT_FALSE(screen->particle->activeSelf());
}

TEST_F(LoadingScreen, TheSupportButtonAppearsOnceSignedIn) {
  Open();
  EXPECT_FALSE(screen->Vusk->gameObject()->activeSelf());
  GameEvent::SendEvent(GameEventType::Vusk_LoadingShow, {eng::Value("session")});
  EXPECT_TRUE(screen->Vusk->gameObject()->activeSelf());
}

// Above a canvas height of 2160 the background takes the canvas height and half of it as width, so
// a canvas 2400 high gets 1200 by 2400.
TEST_F(LoadingScreen, ATallCanvasGetsABackgroundAsTallAsItself) {
  Open(1080, 2400);
  auto* canvas = dynamic_cast<eng::ui::RectTransform*>(&eng::GameObject::Find("Canvas")->transform());
  ASSERT_NE(canvas, nullptr);
  // A precondition of the test: at 2160 or less the background would not be resized at all.
  ASSERT_GT(canvas->rect().height, 2160);
  EXPECT_FLOAT_EQ(screen->rect_bg->rect().height, canvas->rect().height);
  EXPECT_FLOAT_EQ(screen->rect_bg->rect().width, canvas->rect().height * 0.5f);
  // Open counted two frames, so these bring the count to 32 and past frame 30, the first one
  // written when UI_TEST_FRAMES is set.
  Step(30);
}

// The limit itself does not count as tall; only a height above 2160 changes the background.
TEST_F(LoadingScreen, ACanvasOfExactlyTheLimitKeepsTheBackground) {
  Open(1080, 2160);
  auto* canvas = dynamic_cast<eng::ui::RectTransform*>(&eng::GameObject::Find("Canvas")->transform());
  ASSERT_FLOAT_EQ(canvas->rect().height, 2160);
  EXPECT_FLOAT_EQ(screen->rect_bg->rect().width, canvas->rect().width);  // as the template has it
}

TEST_F(LoadingScreen, ClosingItLeavesNoRegistrationOrTweenBehind) {
  Open();
  Seconds(0.5);
  // Shows that the registrations exist while the screen is open; without this the checks after
  // closing could pass on a screen that never registered.
  for (auto id : {GameEventType::Res_UpdateStatus, GameEventType::Res_UpdateProgress, GameEventType::Vusk_LoadingShow})
    EXPECT_FALSE(GameEvent::Base().Owners(id).empty());
  manager->CloseUI("Prefab/LoadingUI");
  Step(2);
  // Looks for the screen's own owner names instead of an empty list, since others may listen to
  // the same ids. Each name is tried against each id, so the test need not know which belongs to
  // which.
  for (const char* owner : {"resUpdate", "LoadingTEX", "vusk"})
    for (auto id : {GameEventType::Res_UpdateStatus, GameEventType::Res_UpdateProgress, GameEventType::Vusk_LoadingShow,
                    GameEventType::Loading_Refresh}) {
      const auto owners = GameEvent::Base().Owners(id);
      EXPECT_EQ(std::find(owners.begin(), owners.end(), owner), owners.end()) << owner;
    }
  // Counts the tweens of the whole process, so the sequence of the bar must be stopped along with
  // the screen.
  EXPECT_EQ(eng::ui::DOTween::TotalPlayingTweens(), 0);
  GameEvent::SendEvent(GameEventType::Res_UpdateProgress, {eng::Value(0.9)});  // no one is there
}

TEST_F(LoadingScreen, TheUpdateButtonOpensTheStorePageAndQuits) {
  Open();
  auto go = eng::GameObject::Create("Update");
  auto button = go->AddComponent<eng::ui::Button>();
  auto update = go->AddComponent<app::UpdateVersion>();
  update->butConfirm = button;
  app::GameConfig::updateUrl = "https://store.example/app";
  // butConfirm is assigned only after AddComponent, so the component needs a frame to take up the
  // button before the click.
  Step();
  button->onClick.Invoke();
  EXPECT_EQ(eng::Application::OpenedUrls(), std::vector<std::string>{"https://store.example/app"});
  EXPECT_TRUE(eng::Application::quitRequested());
  // The fixture does not reset GameConfig, so the test clears the address itself.
  app::GameConfig::updateUrl.clear();
}

}  // namespace
