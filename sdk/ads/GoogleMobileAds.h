// The rewarded-ads service's client SDK on the desktop: start with a status per mediation
// adapter, a rewarded ad per ad unit, loaded with a request and shown full screen, and its six
// callbacks, which the service reports from its own thread (not the main thread), as the mobile
// SDK does.
//
// What the service does is set by AdsSettings: how long a load takes, whether loading or showing
// fails, whether the user closes the ad before the reward, how long the ad runs. With a dev-server
// address (sdk/standin/StandIn.h) every load and show first asks "<server>/ads/config" for the
// switches, so a test or a person can change them while the app runs (tools/devserver); an
// unreachable server leaves the local settings in force.
//
// Showing hands the ad to the presenter: by default an overlay drawn on the UI layer with a close
// button, or, without a UI layer, a log line while the ad "plays" on the service's thread for its
// duration (sdk/ads/AdOverlay.h); SetPresenter installs another. Either way the ad reports
// opening, then the reward (unless closed before it), then closed.
//
// Every call and every callback reported becomes a line of "ads.jsonl" (sdk/standin).
//
// Threads: calls from the main thread; callbacks on the service's thread ("ads stand-in"); the
// callback lists and the ad's state are safe for that. Ads shared_ptr-owned (RewardedAd::Create).
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace gma {

struct AdError {
  int code = 0;
  std::string message;
  const std::string& GetMessage() const { return message; }
};

struct Reward {
  std::string Type;
  double Amount = 0;
};

enum class AdapterState { NotReady, Ready };

struct AdapterStatus {
  AdapterState InitializationState = AdapterState::NotReady;
  std::string Description;
  int Latency = 0;
};

class InitializationStatus {
 public:
  explicit InitializationStatus(std::map<std::string, AdapterStatus> adapters) : adapters_(std::move(adapters)) {}
  const std::map<std::string, AdapterStatus>& getAdapterStatusMap() const { return adapters_; }

 private:
  std::map<std::string, AdapterStatus> adapters_;
};

// A plain request carries nothing; the fields are there for callers that target their ads.
struct AdRequest {
  std::vector<std::string> keywords;
  std::vector<std::string> testDevices;
  std::map<std::string, std::string> extras;
};

// A list of listeners that the service calls on its thread; any thread may add.
template <class... A>
class Callback {
 public:
  using Listener = std::function<void(A...)>;
  void Add(Listener l) {
    if (!l) return;
    std::lock_guard lock(mutex_);
    listeners_.push_back(std::move(l));
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    listeners_.clear();
  }
  size_t size() const {
    std::lock_guard lock(mutex_);
    return listeners_.size();
  }
  // Calls each listener in order, outside the lock.
  void Invoke(A... args) const {
    std::vector<Listener> copy;
    {
      std::lock_guard lock(mutex_);
      copy = listeners_;
    }
    for (auto& l : copy) l(args...);
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Listener> listeners_;
};

struct AdsSettings {
  std::chrono::milliseconds loadDelay{300};  // a load answers after this long
  bool failLoad = false;                     // loading reports "no fill"
  bool failShow = false;                     // showing reports a failure instead of opening
  bool closeBeforeReward = false;            // the user closes the ad before it rewards
  std::chrono::milliseconds showDuration{3000};  // how long the ad runs before it rewards
  std::map<std::string, AdapterStatus> adapters{{"GoogleMobileAds", {AdapterState::Ready, "Ready", 0}}};
};

// One full-screen showing, as the presenter gets it.
struct AdShow {
  std::string adUnitId;
  std::chrono::milliseconds duration{0};
  bool closeBeforeReward = false;
};

// Draws (or pretends to draw) a full-screen ad. Present is called on the service's thread;
// `finished` must be called exactly once, from any thread, when the ad is closed: with true when
// the user watched it to the reward.
class AdPresenter {
 public:
  virtual ~AdPresenter() = default;
  virtual void Present(const AdShow& show, std::function<void(bool rewardEarned)> finished) = 0;
};

class MobileAds {
 public:
  static constexpr std::string_view kService = "ads";

  // iOS: the app pauses while an ad covers it (recorded; the desktop has nothing to pause).
  static void SetiOSAppPauseOnBackground(bool pause);
  static bool iOSAppPauseOnBackground();
  // Starts the service; `initCompleteAction` runs on the service's thread with each adapter's state.
  static void Initialize(std::function<void(const InitializationStatus&)> initCompleteAction);

  // ---- desktop controls ----
  static void SetSettings(AdsSettings settings);
  static AdsSettings Settings();
  // The presenter of full-screen ads (none: the overlay of sdk/ads/AdOverlay.h, which writes a
  // log line instead when there is no UI layer).
  static void SetPresenter(std::shared_ptr<AdPresenter> presenter);
  static std::shared_ptr<AdPresenter> Presenter();
  // Waits until the service has nothing left to report (loads, shows, the presenter's end);
  // false after `timeout`. Not from the service's thread.
  static bool WaitIdle(std::chrono::milliseconds timeout);
  static bool OnServiceThread();
  // Ends the service's thread (reports still on their way are dropped), back to the defaults.
  static void ResetForTests();
};

class RewardedAd : public std::enable_shared_from_this<RewardedAd> {
 public:
  static std::shared_ptr<RewardedAd> Create(std::string adUnitId);

  Callback<> OnAdLoaded;
  Callback<const AdError&> OnAdFailedToLoad;
  Callback<> OnAdOpening;
  Callback<const AdError&> OnAdFailedToShow;
  Callback<const Reward&> OnUserEarnedReward;
  Callback<> OnAdClosed;

  const std::string& adUnitId() const { return adUnitId_; }
  // Starts loading; the outcome arrives as OnAdLoaded or OnAdFailedToLoad.
  void LoadAd(const AdRequest& request);
  bool IsLoaded() const { return loaded_.load(); }
  // Shows the loaded ad (once: a shown ad is used up). Not loaded: OnAdFailedToShow.
  void Show();

 private:
  explicit RewardedAd(std::string adUnitId) : adUnitId_(std::move(adUnitId)) {}
  void Report(std::string_view callback, const std::string& detail = {});

  const std::string adUnitId_;
  std::atomic<bool> loaded_{false};
  std::atomic<bool> loading_{false};
};

}  // namespace gma
