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
#include "tests/ui/ui_shell_fixture.h"

namespace {

using uishelltest::UIShellTest;

constexpr int kChannelTolerance = 40;      // per channel, out of 255
constexpr double kPixelShareTolerance = 0.004;  // of the pixels may differ by more

class Golden : public UIShellTest {
 protected:
  // The frame at half size, ARGB32.
  cairo_surface_t* HalfFrame() {
    renderer.Render();
    if (const char* dir = std::getenv("UI_TEST_FRAMES")) renderer.WritePng(std::string(dir) + "/" + Name() + ".png");
    const int w = renderer.width() / 2, h = renderer.height() / 2;
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_surface_flush(out);
    uint8_t* d = cairo_image_surface_get_data(out);
    const int ds = cairo_image_surface_get_stride(out), ss = renderer.stride();
    const uint8_t* s = renderer.data();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int ch = 0; ch < 4; ++ch) {
          const int sum = s[(2 * y) * ss + (2 * x) * 4 + ch] + s[(2 * y) * ss + (2 * x + 1) * 4 + ch] +
                          s[(2 * y + 1) * ss + (2 * x) * 4 + ch] + s[(2 * y + 1) * ss + (2 * x + 1) * 4 + ch];
          d[y * ds + x * 4 + ch] = static_cast<uint8_t>((sum + 2) / 4);
        }
    cairo_surface_mark_dirty(out);
    return out;
  }
  static std::string Name() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

  void ExpectMatchesGolden() {
    cairo_surface_t* frame = HalfFrame();
    const std::string path = uishelltest::SourceDir() + "/tests/ui/golden/" + Name() + ".png";
    if (std::getenv("SHELL_UPDATE_GOLDENS")) {
      ASSERT_EQ(cairo_surface_write_to_png(frame, path.c_str()), CAIRO_STATUS_SUCCESS) << path;
      cairo_surface_destroy(frame);
      return;
    }
    cairo_surface_t* golden = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(golden), CAIRO_STATUS_SUCCESS) << "no golden picture " << path << " (scripts/ui-goldens)";
    ASSERT_EQ(cairo_image_surface_get_width(golden), cairo_image_surface_get_width(frame));
    ASSERT_EQ(cairo_image_surface_get_height(golden), cairo_image_surface_get_height(frame));
    const int w = cairo_image_surface_get_width(frame), h = cairo_image_surface_get_height(frame);
    const uint8_t* a = cairo_image_surface_get_data(frame);
    const uint8_t* b = cairo_image_surface_get_data(golden);
    const int as = cairo_image_surface_get_stride(frame), bs = cairo_image_surface_get_stride(golden);
    long differing = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int ch = 0; ch < 4; ++ch)
          if (std::abs(a[y * as + x * 4 + ch] - b[y * bs + x * 4 + ch]) > kChannelTolerance) {
            ++differing;
            break;
          }
    const double share = static_cast<double>(differing) / (static_cast<double>(w) * h);
    if (share > kPixelShareTolerance) {
      const std::string actual = std::filesystem::temp_directory_path() / (Name() + ".actual.png");
      cairo_surface_write_to_png(frame, actual.c_str());
      ADD_FAILURE() << Name() << ": " << differing << " pixels (" << share * 100 << "%) differ from " << path
                    << "; this frame is in " << actual << " (scripts/ui-goldens renews the goldens)";
    }
    cairo_surface_destroy(golden);
    cairo_surface_destroy(frame);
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
