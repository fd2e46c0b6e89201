// TextureUtility's screenshots: the canvases drawn at the end of the frame (through the screen
// effects), cut to the rectangle, optionally scaled, written as a JPEG of quality 100.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/log.h"
#include "engine/ui/renderer.h"
#include "engine/ui/screen.h"
#include "uikit/TextureUtility.h"
#include "web/WebRequestManager.h"

namespace uikit {

using eng::Rect;
using eng::Vector2;

namespace {

// The range tests are written positively and then negated, so a NaN side fails them too.
void CheckShot(const std::string& path, Rect rect, Vector2 size) {
  if (path.empty()) throw std::invalid_argument("SaveScreenShot: path is empty");
  if (!(std::isfinite(rect.x) && std::isfinite(rect.y) && rect.width >= 1 && rect.height >= 1 &&
        rect.width <= eng::Texture2D::kMaxDimension && rect.height <= eng::Texture2D::kMaxDimension))
    throw std::invalid_argument("SaveScreenShot: rect must be at least 1 x 1 pixels and at most " +
                                std::to_string(eng::Texture2D::kMaxDimension) + " a side");
  // Only an exact (0, 0) means keep the size; (0, 50) is refused below because its width is under
  // 1.
  const bool keep = size.x == 0 && size.y == 0;
  if (!keep && !(size.x >= 1 && size.y >= 1 && size.x <= eng::Texture2D::kMaxDimension && size.y <= eng::Texture2D::kMaxDimension))
    throw std::invalid_argument("SaveScreenShot: size must be (0, 0) or at least 1 x 1 and at most " +
                                std::to_string(eng::Texture2D::kMaxDimension) + " a side");
}

Rect WholeScreen() {
  return {0, 0, static_cast<float>(eng::ui::Screen::width()), static_cast<float>(eng::ui::Screen::height())};
}

// The routines run on the HTTP request manager's object.
eng::Behaviour* Host() { return web::WebRequestManager::Instance(); }

// The screen as drawn now. One renderer for the process's screenshots (main thread).
eng::ui::UIRenderer& ShotRenderer() {
  // Created on first use and never deleted, so no destructor runs at process exit.
  static auto* r = new eng::ui::UIRenderer();
  return *r;
}

}  // namespace

bool TextureUtility::WriteScreenShot(const std::string& path, Rect rect, Vector2 size) {
  eng::ui::UIRenderer& renderer = ShotRenderer();
  renderer.Render();
  const int sw = renderer.width(), sh = renderer.height();
  const uint8_t* frame = renderer.data();
  if (!frame || sw <= 0 || sh <= 0) {
    eng::Log::Error("TextureUtility.SaveScreenShot: the screen cannot be read");
    return false;
  }
  // The casts cut fractions toward zero: a rectangle 100.9 wide at x 10.7 gives 100 columns
  // starting at column 10.
  const int w = static_cast<int>(rect.width), h = static_cast<int>(rect.height);
  const int x0 = static_cast<int>(rect.x), y0 = static_cast<int>(rect.y);
  auto tex = eng::Texture2D::Create(w, h, eng::TextureFormat::RGB24, false);
  if (!tex) return false;
  auto px = tex->mutablePixels();
  const int stride = renderer.stride();
  // Texture row ty is screen row y0 + ty from the bottom; the frame keeps its top row first.
  for (int ty = 0; ty < h; ++ty) {
    const int sy = y0 + ty;
    // Rows off the screen are skipped and stay as Create made them, so a rectangle partly outside
    // still gives an image of its full size. Columns are treated the same way below.
    if (sy < 0 || sy >= sh) continue;
    // With sh 1080, sy 0 reads frame row 1079 and sy 1079 reads row 0. The stride counts bytes, so
    // it is applied before the cast to 32-bit pixels.
    const auto* row = reinterpret_cast<const uint32_t*>(frame + static_cast<ptrdiff_t>(sh - 1 - sy) * stride);
    for (int tx = 0; tx < w; ++tx) {
      const int sx = x0 + tx;
      if (sx < 0 || sx >= sw) continue;
      const uint32_t p = row[sx];  // premultiplied; the screen is opaque
      // Red sits in bits 16 to 23 of the word, green in 8 to 15 and blue in 0 to 7.
      px[static_cast<size_t>(ty) * w + tx] = {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p), 255};
    }
  }
  tex->Apply();
  if (!(size.x == 0 && size.y == 0)) ScaleBilinear(tex, static_cast<int>(size.x), static_cast<int>(size.y));
  const auto jpeg = tex->EncodeToJPG(100);
  // The encoded bytes are already held in jpeg, so the texture can go now and the returns below
  // need no cleanup.
  eng::Object::DestroyImmediate(tex);
  if (jpeg.empty()) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
  // Closed before the stream is tested, so that an error while flushing buffered bytes is noticed
  // as well; a failed open also shows in that test.
  out.close();
  if (!out) {
    eng::Log::Error("TextureUtility.SaveScreenShot: cannot write " + path);
    return false;
  }
  return true;
}

eng::Routine TextureUtility::SaveScreenShot(std::string path, Vector2 size) {
  co_await SaveScreenShot(std::move(path), WholeScreen(), size);
}

eng::Routine TextureUtility::SaveScreenShot(std::string path, Rect rect, Vector2 size) {
  // The parameters are taken by value because the coroutine still needs them after this wait, when
  // the caller's own strings may be gone.
  co_await eng::WaitForEndOfFrame{};
  WriteScreenShot(path, rect, size);
}

void TextureUtility::SaveScreenShotAsync(const std::string& path, Vector2 size) {
  SaveScreenShotAsync(path, WholeScreen(), size);
}

void TextureUtility::SaveScreenShotAsync(const std::string& path, Rect rect, Vector2 size) {
  // Checked before a coroutine exists, so bad arguments throw straight to the caller; a missing
  // host is only logged.
  CheckShot(path, rect, size);
  eng::Behaviour* host = Host();
  if (!host || !host->IsAlive()) {
    eng::Log::Error("TextureUtility.SaveScreenShotAsync: no WebRequestManager to run on; no screenshot of " + path);
    return;
  }
  host->StartCoroutine(SaveScreenShot(path, rect, size));
}

}  // namespace uikit
