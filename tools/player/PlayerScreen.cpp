#include "tools/player/PlayerScreen.h"

#include <cstdio>
#include <filesystem>

#include "engine/time.h"
#include "engine/ui/screen.h"
#include "engine/ui/window/ui_window.h"

namespace player {
namespace fs = std::filesystem;

PlayerScreen::PlayerScreen(const PlayerOptions& options) : o_(options) {}
PlayerScreen::~PlayerScreen() = default;

bool PlayerScreen::Open() {
  eng::ui::Screen::SetResolution(o_.screenWidth, o_.screenHeight);
  looking_ = o_.window || !o_.screenshot.empty() || !o_.screenshots.empty();
  if (!o_.screenshots.empty()) {
    std::error_code ec;
    fs::create_directories(o_.screenshots, ec);
    if (ec) {
      std::fprintf(stderr, "player: cannot create the screenshot folder %s: %s\n", o_.screenshots.c_str(), ec.message().c_str());
      return false;
    }
  }
  if (o_.window) {
    std::string error;
    window_ = eng::ui::UIWindow::Open("player", o_.screenWidth, o_.screenHeight, static_cast<float>(o_.windowScale), &error);
    if (!window_) {
      std::fprintf(stderr, "player: the window cannot open: %s\n", error.c_str());
      if (!o_.headlessFallback) return false;
      std::fprintf(stderr, "player: going on without a window (--headless-fallback)\n");
    }
  }
  return true;
}

bool PlayerScreen::BeforeFrame() { return !window_ || window_->PumpEvents(); }

bool PlayerScreen::WriteShot(long long frame) {
  char name[64];
  std::snprintf(name, sizeof name, "%04d_frame%06lld.png", shots_ + 1, frame);
  std::string error;
  if (!renderer_.WritePng((fs::path(o_.screenshots) / name).string(), &error)) {
    std::fprintf(stderr, "player: screenshot not written: %s\n", error.c_str());
    failed_ = true;
    return false;
  }
  ++shots_;
  unsaved_ = false;
  lastShotTime_ = eng::Time::time();
  return true;
}

void PlayerScreen::AfterFrame(long long frame) {
  if (!looking_) return;
  lastFrame_ = frame;
  const eng::ui::RenderStats stats = renderer_.Render();
  if (window_) window_->Present(renderer_, stats);
  if (o_.screenshots.empty()) return;
  if (o_.shotEvery > 0) {
    if (frame % o_.shotEvery == 0) WriteShot(frame);
    return;
  }
  // A change is written once the screen holds still for a frame (so a dialog is caught with its
  // darkening, not in the frame before it), or every shotInterval while it keeps moving.
  if (stats.changed) unsaved_ = true;
  if (unsaved_ && (!stats.changed || eng::Time::time() - lastShotTime_ >= o_.shotInterval)) WriteShot(frame);
}

bool PlayerScreen::Finish() {
  if (!looking_) return true;
  if (lastFrame_ == 0) renderer_.Render();
  if (!o_.screenshots.empty() && unsaved_) WriteShot(lastFrame_);
  if (!o_.screenshot.empty()) {
    std::string error;
    if (!renderer_.WritePng(o_.screenshot, &error)) {
      std::fprintf(stderr, "player: screenshot not written: %s\n", error.c_str());
      return false;
    }
  }
  return !failed_;
}

}  // namespace player
