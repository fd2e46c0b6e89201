// The player's screen: renders the canvases after each frame when somebody looks (a window, or
// screenshots), writes the PNGs, and feeds the window's mouse to the UI.
#pragma once

#include <memory>
#include <string>

#include "engine/ui/renderer.h"
#include "tools/player/PlayerOptions.h"

namespace eng::ui {
class UIWindow;
}

namespace player {

class PlayerScreen {
 public:
  explicit PlayerScreen(const PlayerOptions& options);
  ~PlayerScreen();

  // Sets the screen size and opens the window when asked. False (with a message printed) when the
  // window cannot open and the player may not go on without it.
  bool Open();
  // Before a frame: the window's input. False once the window was closed.
  bool BeforeFrame();
  // After frame number `frame` (counted from 1).
  void AfterFrame(long long frame);
  // At the end: the last frame's screenshot. False when a PNG could not be written.
  bool Finish();
  bool windowOpen() const { return window_ != nullptr; }
  int shotsWritten() const { return shots_; }

 private:
  bool WriteShot(long long frame);

  const PlayerOptions& o_;
  eng::ui::UIRenderer renderer_;
  std::unique_ptr<eng::ui::UIWindow> window_;
  bool looking_ = false;
  bool failed_ = false;
  bool unsaved_ = false;  // the screen changed since the last PNG of --screenshots
  double lastShotTime_ = -1e9;
  long long lastFrame_ = 0;
  int shots_ = 0;
};

}  // namespace player
