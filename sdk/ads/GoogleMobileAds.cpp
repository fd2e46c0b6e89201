#include "sdk/ads/GoogleMobileAds.h"

#include <rapidjson/document.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "engine/log.h"
#include "sdk/ads/AdOverlay.h"
#include "sdk/standin/JsonLine.h"
#include "sdk/standin/StandIn.h"
#include "sdk/standin/Worker.h"
#include "web/BlockingHttp.h"

namespace gma {
namespace {

// Writes a line, plays the ad on the service's thread for its duration.
class LogPresenter : public AdPresenter {
 public:
  void Present(const AdShow& show, std::function<void(bool)> finished) override;
};

struct State {
  std::mutex mutex;
  AdsSettings settings;
  std::shared_ptr<AdPresenter> presenter;
  bool pauseOnBackground = false;
  standin::Worker worker{"ads stand-in"};
};
State& S() {
  static State* s = [] {
    auto* state = new State();  // never destroyed: its worker may still report while statics go
    // At exit the service stops reporting before the statics its listeners use go.
    std::atexit([] { S().worker.Stop(); });
    return state;
  }();
  return *s;
}

void RecordLine(standin::JsonLine& line) { standin::Recorder::Record(MobileAds::kService, line.Text()); }

std::string UrlEncode(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

struct TextSink : web::BlockingHttp::Sink {
  std::string body;
  bool OnResponse(const web::BlockingHttp::Response&) override { return true; }
  bool OnBody(const uint8_t* data, size_t size) override {
    if (body.size() + size > 64 * 1024) return false;  // a switch document is small
    body.append(reinterpret_cast<const char*>(data), size);
    return true;
  }
};

// The local settings, with the dev server's switches over them when it answers (service thread).
AdsSettings Effective(const std::string& adUnitId, std::string_view step) {
  AdsSettings s = MobileAds::Settings();
  const std::string server = standin::StandInConfig::ServerUrl();
  if (server.empty()) return s;
  web::BlockingHttp http(web::BlockingHttp::Timeouts{2000, 3000, 3000, 5000});
  web::BlockingHttp::Request q;
  q.url = server + "/ads/config?unit=" + UrlEncode(adUnitId) + "&step=" + std::string(step);
  q.noProxy = true;
  TextSink sink;
  const auto result = http.Perform(q, sink);
  if (!result.ok()) {
    eng::Log::Warning("ads stand-in: no switches from " + server + " (" + result.error + "); local settings apply");
    return s;
  }
  rapidjson::Document doc;
  doc.Parse(sink.body.data(), sink.body.size());
  const rapidjson::Value& d = doc;  // const iterators (C++20 compares them without ambiguity)
  if (doc.HasParseError() || !d.IsObject()) {
    eng::Log::Warning("ads stand-in: the switches from " + server + " are not a JSON object; local settings apply");
    return s;
  }
  auto text = [&d](const char* k) -> std::string {
    auto it = d.FindMember(k);
    return it != d.MemberEnd() && it->value.IsString() ? it->value.GetString() : std::string();
  };
  auto number = [&d](const char* k, std::chrono::milliseconds& out) {
    auto it = d.FindMember(k);
    if (it != d.MemberEnd() && it->value.IsInt64() && it->value.GetInt64() >= 0 && it->value.GetInt64() <= 600000)
      out = std::chrono::milliseconds(it->value.GetInt64());
  };
  if (const auto load = text("load"); !load.empty()) s.failLoad = load == "fail";
  if (const auto show = text("show"); !show.empty()) s.failShow = show == "fail";
  if (auto it = d.FindMember("close_before_reward"); it != d.MemberEnd() && it->value.IsBool())
    s.closeBeforeReward = it->value.GetBool();
  number("load_delay_ms", s.loadDelay);
  number("show_ms", s.showDuration);
  return s;
}

void LogPresenter::Present(const AdShow& show, std::function<void(bool)> finished) {
  eng::Log::Info("ads stand-in: a full-screen rewarded ad for '" + show.adUnitId + "' plays for " +
                 std::to_string(show.duration.count()) + " ms (no UI layer: this line stands for it)");
  // A user who closes early does so half-way through.
  const auto runs = show.closeBeforeReward ? show.duration / 2 : show.duration;
  S().worker.Post([finished = std::move(finished), rewarded = !show.closeBeforeReward] { finished(rewarded); }, runs);
}

}  // namespace

std::shared_ptr<AdPresenter> MakeLogPresenter() { return std::make_shared<LogPresenter>(); }

void MobileAds::SetiOSAppPauseOnBackground(bool pause) {
  {
    std::lock_guard lock(S().mutex);
    S().pauseOnBackground = pause;
  }
  standin::JsonLine line;
  line.Field("call", "SetiOSAppPauseOnBackground").Key("pause").Bool(pause);
  RecordLine(line);
}

bool MobileAds::iOSAppPauseOnBackground() {
  std::lock_guard lock(S().mutex);
  return S().pauseOnBackground;
}

void MobileAds::Initialize(std::function<void(const InitializationStatus&)> initCompleteAction) {
  standin::JsonLine line;
  line.Field("call", "Initialize");
  RecordLine(line);
  S().worker.Post([action = std::move(initCompleteAction)] {
    const InitializationStatus status(Settings().adapters);
    if (action) action(status);
  });
}

void MobileAds::SetSettings(AdsSettings settings) {
  std::lock_guard lock(S().mutex);
  S().settings = std::move(settings);
}

AdsSettings MobileAds::Settings() {
  std::lock_guard lock(S().mutex);
  return S().settings;
}

void MobileAds::SetPresenter(std::shared_ptr<AdPresenter> presenter) {
  std::lock_guard lock(S().mutex);
  S().presenter = std::move(presenter);
}

std::shared_ptr<AdPresenter> MobileAds::Presenter() {
  std::lock_guard lock(S().mutex);
  if (!S().presenter) S().presenter = std::make_shared<OverlayPresenter>();
  return S().presenter;
}

bool MobileAds::WaitIdle(std::chrono::milliseconds timeout) { return S().worker.WaitIdle(timeout); }
bool MobileAds::OnServiceThread() { return S().worker.OnWorkerThread(); }

void MobileAds::ResetForTests() {
  S().worker.Stop();
  std::lock_guard lock(S().mutex);
  S().settings = AdsSettings();
  S().presenter.reset();
  S().pauseOnBackground = false;
}

std::shared_ptr<RewardedAd> RewardedAd::Create(std::string adUnitId) {
  return std::shared_ptr<RewardedAd>(new RewardedAd(std::move(adUnitId)));
}

void RewardedAd::Report(std::string_view callback, const std::string& detail) {
  standin::JsonLine line;
  line.Field("report", callback).Field("adUnitId", adUnitId_);
  if (!detail.empty()) line.Field("detail", detail);
  RecordLine(line);
}

void RewardedAd::LoadAd(const AdRequest& request) {
  standin::JsonLine line;
  line.Field("call", "LoadAd").Field("adUnitId", adUnitId_);
  line.Key("keywords").Int(static_cast<int64_t>(request.keywords.size()));
  line.Key("testDevices").Int(static_cast<int64_t>(request.testDevices.size()));
  line.Key("extras").Int(static_cast<int64_t>(request.extras.size()));
  RecordLine(line);
  loading_.store(true);
  auto self = shared_from_this();
  S().worker.Post([self] {
    const AdsSettings s = Effective(self->adUnitId_, "load");
    S().worker.Post(
        [self, fail = s.failLoad] {
          self->loading_.store(false);
          if (fail) {
            const AdError error{3, "No fill."};
            self->Report("OnAdFailedToLoad", error.message);
            self->OnAdFailedToLoad.Invoke(error);
            return;
          }
          self->loaded_.store(true);
          self->Report("OnAdLoaded");
          self->OnAdLoaded.Invoke();
        },
        s.loadDelay);
  });
}

void RewardedAd::Show() {
  standin::JsonLine line;
  line.Field("call", "Show").Field("adUnitId", adUnitId_);
  RecordLine(line);
  // A shown ad is used up: the flag goes at once, so a second Show fails.
  const bool wasLoaded = loaded_.exchange(false);
  auto self = shared_from_this();
  S().worker.Post([self, wasLoaded] {
    if (!wasLoaded) {
      const AdError error{4, "The ad is not ready to be shown."};
      self->Report("OnAdFailedToShow", error.message);
      self->OnAdFailedToShow.Invoke(error);
      return;
    }
    const AdsSettings s = Effective(self->adUnitId_, "show");
    if (s.failShow) {
      const AdError error{5, "The ad failed to show."};
      self->Report("OnAdFailedToShow", error.message);
      self->OnAdFailedToShow.Invoke(error);
      return;
    }
    self->Report("OnAdOpening");
    self->OnAdOpening.Invoke();
    AdShow show{self->adUnitId_, s.showDuration, s.closeBeforeReward};
    auto once = std::make_shared<std::atomic<bool>>(false);
    MobileAds::Presenter()->Present(show, [self, once](bool rewardEarned) {
      if (once->exchange(true)) return;  // a presenter that finishes twice closes the ad once
      // Back on the service's thread, whichever thread the presenter finished on.
      S().worker.Post([self, rewardEarned] {
        if (rewardEarned) {
          const Reward reward{"coins", 10};
          self->Report("OnUserEarnedReward", reward.Type + " " + std::to_string(static_cast<int>(reward.Amount)));
          self->OnUserEarnedReward.Invoke(reward);
        }
        self->Report("OnAdClosed");
        self->OnAdClosed.Invoke();
      });
    });
  });
}

}  // namespace gma
