// Golden screenshots of the shell's dialogs with the sample app's templates: each frame, scaled to
// half size, is compared with tests/ui/golden/<name>.png; it may differ by a little (font
// rasterisation, rounding) but not by a moved or missing part. After a deliberate layout change,
// scripts/ui-goldens writes the pictures again (SHELL_UPDATE_GOLDENS=1).
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/ui/renderer.h"
#include "engine/ui/text.h"
#include "tests/support/golden_image.h"
#include "tests/ui/ui_shell_fixture.h"

namespace {

using uishelltest::UIShellTest;

class Golden : public UIShellTest {
 protected:
  static std::string Name() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

  void ExpectMatchesGolden() {
    renderer.Render();
    testsupport::ExpectFrameMatchesGolden(renderer, uishelltest::SourceDir() + "/tests/ui/golden/" + Name() + ".png",
                                          Name());
  }

  // A screen behind the dialogs, so that the darkening shows.
  void Lobby() {
    auto tmpl = script::ResouseManager::LoadFromRes("Prefab/LoadingUI");
    ASSERT_NE(tmpl, nullptr);
    manager->AddChild(manager->UI_Root->gameObject()->self(), tmpl, 0);
  }

  eng::ui::UIRenderer renderer;
};

TEST_F(Golden, OKDialog) {
  Lobby();
  manager->OpenOKDialog("Connection error, please check your local network.", nullptr, "Network_errorTitle", "try", "");
  Step(2);
  ExpectMatchesGolden();
}

TEST_F(Golden, ConfirmCancelDialog) {
  Lobby();
  manager->OpenConfirCancleDialog(
      "New version detected, update size <color=red>12.4 MB</color>. It is recommended to update in Wi-Fi environment.", nullptr,
      nullptr, "UpdateNotice", "confirm", "Cancel");
  Step(2);
  ExpectMatchesGolden();
}

TEST_F(Golden, MaintenanceNotice) {
  Lobby();
  ui::AppConfiguration c;
  c.rawJson = R"({"Update": {"maintainItemNum": 3}})";
  c.gameMaintenance.state = "1";
  c.gameMaintenance.start = ui::MaintenanceTime{1'714'560'000 - 600, "2024-05-01 10:00"};
  c.gameMaintenance.end = ui::MaintenanceTime{1'714'560'000 + 3725, "2024-05-01 12:00"};
  manager->RefreshWeiHu(c, 1'714'560'000);
  Step(2);
  ExpectMatchesGolden();
}

TEST_F(Golden, Prompt) {
  Lobby();
  ui::SysPrompt::ShowSysPrompt("Your progress has been saved.");
  Step(2);
  ExpectMatchesGolden();
}

TEST_F(Golden, LoadingScreen) {
  Lobby();
  Step(2);
  ExpectMatchesGolden();
}

}  // namespace
