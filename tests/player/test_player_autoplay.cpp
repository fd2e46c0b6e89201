// player --autoplay: the step script's form (every refusal names its line), and a run against a
// real UI: a condition that holds is shot and its tap reaches the button through the event
// system, a bus event and a log line are conditions, a step that never comes fails in its time
// with what it waited for, and the summary's exit code says whether every step was reached.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "../engine_ui/ui_fixture.h"
#include "core/GameEvent.h"
#include "engine/log.h"
#include "engine/ui/selectable.h"
#include "tests/support/temp_dir.h"
#include "tools/player/PlayerAutoplay.h"

namespace fs = std::filesystem;
using player::PlayerAutoplay;

TEST(PlayerAutoplayScript, ReadsStepsConditionsAndActions) {
  std::string error;
  auto steps = PlayerAutoplay::Parse(R"(# a comment
first   20  event 20002 20001
second  5.5 text /Canvas/Title "two words"  -> tap /Canvas/Ok   # trailing comment
third   1   log "a line"  noshot
)", "t.txt", &error);
  ASSERT_TRUE(steps) << error;
  ASSERT_EQ(steps->size(), 3u);
  EXPECT_EQ((*steps)[0].condition.words, (std::vector<std::string>{"20002", "20001"}));
  EXPECT_DOUBLE_EQ((*steps)[1].seconds, 5.5);
  EXPECT_EQ((*steps)[1].condition.words, (std::vector<std::string>{"/Canvas/Title", "two words"}));
  ASSERT_EQ((*steps)[1].actions.size(), 1u);
  EXPECT_EQ((*steps)[1].actions[0].path, "/Canvas/Ok");
  EXPECT_FALSE((*steps)[2].shot);
  EXPECT_EQ((*steps)[2].line, 4);
}

TEST(PlayerAutoplayScript, RefusesWhatIsNotAStep) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"a 10 shown", "takes 1 word"},
      {"a ten shown /x", "SECONDS a positive number"},
      {"a 0 shown /x", "SECONDS a positive number"},
      {"a 10 appears /x", "unknown condition 'appears'"},
      {"a 10 state three", "not an event or state number"},
      {"a 10 shown /x -> press /y", "the action is 'tap PATH'"},
      {"a 10 shown /x -> tap", "the action is 'tap PATH'"},
      {"a 10 shown /x /y", "takes 1 word"},
      {"a 10 text /x \"open", "a quote is not closed"},
      {"a 10 shown /x\na 10 shown /y", "the step a is there twice"},
      {"# nothing\n", "no steps"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(PlayerAutoplay::Parse(c.text, "t.txt", &error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " -> " << error;
    EXPECT_EQ(error.rfind("t.txt", 0), 0u) << error;
  }
}

namespace {

class AutoplayRun : public uitest::UITest {
 protected:
  void SetUp() override {
    canvas = MakeCanvas();
    auto ok = Build(R"({"objects": [{"name": "Ok", "transform": {"type": "RectTransform", "fields": {"sizeDelta": [300, 120],
              "anchoredPosition": [0, -200]}}, "components": [{"type": "Image"}, {"type": "Button"}]}]})", canvas.get());
    ok->SetName("Ok");
    auto button = ok->GetComponent<eng::ui::Button>();
    button->onClick.AddListener([this] { ++clicks; });
  }
  // Runs frames until the autoplay ends, `until` holds, or `limit` real seconds pass (a bound for
  // a broken run, not a timing: a slow machine only takes longer).
  void Run(PlayerAutoplay& a, double limit, const std::function<bool()>& until = [] { return false; }) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
    while (!a.finished() && !a.failed() && !until() && std::chrono::steady_clock::now() < end) {
      Step();
      a.AfterFrame();
    }
  }
  PlayerAutoplay::Options Options() const {
    return {(dir.path() / "screens").string(), dir.str(), dir.str(), false};
  }
  testsupport::TempDir dir{"autoplay"};
  std::shared_ptr<eng::GameObject> canvas;
  int clicks = 0;
};

}  // namespace

TEST_F(AutoplayRun, ConditionsHoldShotsAreWrittenAndTapsLand) {
  std::string error;
  auto steps = PlayerAutoplay::Parse(R"(
button   5  shown /Canvas/Ok          -> tap /Canvas/Ok
config   5  event 7000
status   5  state 4
logged   5  log "the lobby is up"     noshot
)", "t.txt", &error);
  ASSERT_TRUE(steps) << error;
  PlayerAutoplay a(std::move(*steps), Options());
  Run(a, 30, [&] { return clicks > 0; });  // the first step is reached and its tap lands
  for (int i = 0; i < 10; ++i) {  // the second waits for its event, however many frames pass
    Step();
    a.AfterFrame();
  }
  EXPECT_EQ(clicks, 1);
  ASSERT_EQ(a.reached().size(), 1u);
  app::GameEvent::SendEvent(app::GameEventType::Res_UpdateStatus, {eng::Value(int32_t{4})});
  Run(a, 30, [&] { return a.reached().size() >= 3; });
  EXPECT_EQ(a.reached().size(), 3u);
  eng::Log::Info("the lobby is up");
  Run(a, 30);
  ASSERT_TRUE(a.finished());
  EXPECT_EQ(a.Report(false), 0);
  ASSERT_EQ(a.reached().size(), 4u);
  EXPECT_TRUE(fs::exists(a.reached()[0].shot)) << a.reached()[0].shot;
  EXPECT_EQ(fs::path(a.reached()[0].shot).filename(), "01_button.png");
  EXPECT_TRUE(a.reached()[3].shot.empty());
}

TEST_F(AutoplayRun, AStepThatNeverComesFailsInItsTime) {
  std::string error;
  auto steps = PlayerAutoplay::Parse("first 5 shown /Canvas/Ok\nnever 0.3 text /Canvas/Ok \"nothing\"\n", "t.txt", &error);
  ASSERT_TRUE(steps) << error;
  PlayerAutoplay a(std::move(*steps), Options());
  const auto started = std::chrono::steady_clock::now();
  Run(a, 10);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8));  // not the run's 10 s
  EXPECT_TRUE(a.failed());
  testing::internal::CaptureStdout();
  EXPECT_EQ(a.Report(false), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("the step 'never' (line 2) was not reached"), std::string::npos) << out;
  EXPECT_NE(out.find("text /Canvas/Ok nothing"), std::string::npos) << out;
  EXPECT_NE(out.find("/Canvas/Ok\n"), std::string::npos) << out;  // what the screen held
  EXPECT_TRUE(fs::exists(dir.path() / "screens/02_not_reached_never.png"));
}

TEST_F(AutoplayRun, TheAppQuittingEndsTheRunAsAFailure) {
  std::string error;
  auto steps = PlayerAutoplay::Parse("later 5 event 7004\n", "t.txt", &error);
  ASSERT_TRUE(steps) << error;
  PlayerAutoplay a(std::move(*steps), Options());
  Step();
  a.AfterFrame();
  testing::internal::CaptureStdout();
  EXPECT_EQ(a.Report(true), 1);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("the app quit before the step 'later'"), std::string::npos);
}
