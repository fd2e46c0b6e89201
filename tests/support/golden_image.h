// Golden screenshots: a rendered frame, scaled to half size, compared with a PNG kept in the source
// tree. It may differ by a little (font rasterisation, rounding) but not by a moved or missing
// part. With SHELL_UPDATE_GOLDENS set the picture is written instead (look at it before committing);
// with UI_TEST_FRAMES=<folder> every full-size frame is also written there.
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/ui/renderer.h"

namespace testsupport {

struct GoldenTolerance {
  int channel = 40;             // per channel, out of 255
  double pixelShare = 0.004;    // of the pixels may differ by more
};

// The frame at half size (each pixel the mean of four), ARGB32. The caller destroys it.
inline cairo_surface_t* HalfFrame(const eng::ui::UIRenderer& renderer) {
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

// Compares the renderer's current frame with `goldenPath` (a PNG of half its size).
inline void ExpectFrameMatchesGolden(const eng::ui::UIRenderer& renderer, const std::string& goldenPath,
                                     const std::string& name, GoldenTolerance tolerance = {}) {
  if (const char* dir = std::getenv("UI_TEST_FRAMES")) renderer.WritePng(std::string(dir) + "/" + name + ".png");
  cairo_surface_t* frame = HalfFrame(renderer);
  if (std::getenv("SHELL_UPDATE_GOLDENS")) {
    EXPECT_EQ(cairo_surface_write_to_png(frame, goldenPath.c_str()), CAIRO_STATUS_SUCCESS) << goldenPath;
    cairo_surface_destroy(frame);
    return;
  }
  cairo_surface_t* golden = cairo_image_surface_create_from_png(goldenPath.c_str());
  if (cairo_surface_status(golden) != CAIRO_STATUS_SUCCESS) {
    ADD_FAILURE() << "no golden picture " << goldenPath << " (SHELL_UPDATE_GOLDENS=1 writes it)";
  } else if (cairo_image_surface_get_width(golden) != cairo_image_surface_get_width(frame) ||
             cairo_image_surface_get_height(golden) != cairo_image_surface_get_height(frame)) {
    ADD_FAILURE() << goldenPath << " has another size than the frame";
  } else {
    const int w = cairo_image_surface_get_width(frame), h = cairo_image_surface_get_height(frame);
    const uint8_t* a = cairo_image_surface_get_data(frame);
    const uint8_t* b = cairo_image_surface_get_data(golden);
    const int as = cairo_image_surface_get_stride(frame), bs = cairo_image_surface_get_stride(golden);
    long differing = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int ch = 0; ch < 4; ++ch)
          if (std::abs(a[y * as + x * 4 + ch] - b[y * bs + x * 4 + ch]) > tolerance.channel) {
            ++differing;
            break;
          }
    const double share = static_cast<double>(differing) / (static_cast<double>(w) * h);
    if (share > tolerance.pixelShare) {
      const std::string actual = (std::filesystem::temp_directory_path() / (name + ".actual.png")).string();
      cairo_surface_write_to_png(frame, actual.c_str());
      ADD_FAILURE() << name << ": " << differing << " pixels (" << share * 100 << "%) differ from " << goldenPath
                    << "; this frame is in " << actual;
    }
  }
  cairo_surface_destroy(golden);
  cairo_surface_destroy(frame);
}

}  // namespace testsupport
