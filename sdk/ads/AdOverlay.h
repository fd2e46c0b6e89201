// How the desktop ads service shows a rewarded ad full screen.
//
// OverlayPresenter (the service's default presenter) hands each showing to the main thread. When
// the UI layer is there (an enabled canvas), it draws the ad over everything on a canvas of its
// own (sorting order kSortingOrder): a dark backdrop that takes every touch, the ad's card with a
// countdown and a progress bar, and a close button in the top-right corner. The ad runs for its
// duration on the frame loop's unscaled time; then the reward is earned and the card says so.
// Closing (the button) before the end closes the ad without the reward; after the end with it. A
// user who "closes before the reward" (AdShow::closeBeforeReward, the dev server's switch) closes
// it half-way through; nobody closing an earned ad closes it kLinger seconds later, so that a run
// without a person at the screen goes on. Without a UI layer the showing is a log line and the
// ad plays out on the service's thread (LogPresenter).
//
// Main thread for the overlay (the UI is main-thread only); the presenter is called on the
// service's thread and the `finished` callback may run on either.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/object.h"
#include "sdk/ads/GoogleMobileAds.h"

namespace gma {

// The log-only presenter: a line, then the ad plays out on the service's thread.
std::shared_ptr<AdPresenter> MakeLogPresenter();

class OverlayPresenter : public AdPresenter {
 public:
  static constexpr int kSortingOrder = 32000;
  static constexpr double kLinger = 1.5;
  void Present(const AdShow& show, std::function<void(bool rewardEarned)> finished) override;
};

// The component that runs one showing on its overlay (the overlay's root object carries it).
class RewardedAdOverlay : public eng::Behaviour {
 public:
  RewardedAdOverlay() { SetFrameCallbacks(eng::kCallUpdate); }
  std::string_view TypeName() const override { return "RewardedAdOverlay"; }

  void Begin(const AdShow& show, std::function<void(bool)> finished);
  // The close button: ends the showing, with the reward when it was earned.
  void Close();
  bool rewardEarned() const { return rewarded_; }
  double elapsed() const { return elapsed_; }

  void Update() override;
  void OnDestroy() override;

 private:
  void Finish(bool rewarded);
  void ShowProgress();

  AdShow show_;
  std::function<void(bool)> finished_;
  double elapsed_ = 0;
  double rewardedAt_ = 0;
  bool rewarded_ = false;
  bool done_ = false;
};

}  // namespace gma
