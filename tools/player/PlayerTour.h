// `player --ui-tour`: after the start scene is up, shows the shell's screens one after another on
// the game clock, so they can be looked at (screenshots or the window): the loading screen with its
// bar filling, a prompt, a one-button message, a confirm-and-cancel message, and the maintenance
// notice with its countdown. Without a window the tour also taps the dialogs' buttons itself
// (through the event system, like a finger); in a window it waits for the mouse.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace player {

class PlayerTour {
 public:
  explicit PlayerTour(bool tapsItself);
  // Once per frame, after the frame ran.
  void AfterFrame();
  bool finished() const { return next_ >= steps_.size(); }

 private:
  struct Step {
    double at;  // game seconds since the tour began
    std::function<void()> run;
  };
  void TapButton(const std::string& path);

  std::vector<Step> steps_;
  size_t next_ = 0;
  double start_ = -1;
  bool taps_;
};

}  // namespace player
