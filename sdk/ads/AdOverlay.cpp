#include "sdk/ads/AdOverlay.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/main_thread.h"
#include "engine/scene_document.h"
#include "engine/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/register_ui.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace gma {
namespace {

// The overlay: its own canvas above everything, scaled like the app's screens (1080x1920, Expand).
const char* const kOverlay = R"({"objects": [{"name": "RewardedAdOverlay", "transform": {"type": "RectTransform"},
  "components": [
    {"type": "Canvas", "fields": {"sortingOrder": 32000}},
    {"type": "CanvasScaler", "fields": {"uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [1080, 1920],
                                        "screenMatchMode": "Expand"}},
    {"type": "GraphicRaycaster"}],
  "children": [
    {"name": "Backdrop", "transform": {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
     "components": [{"type": "Image", "fields": {"color": "#0b1220f2"}}]},
    {"name": "Card", "transform": {"type": "RectTransform", "fields": {"anchoredPosition": [0, 80], "sizeDelta": [900, 760]}},
     "components": [{"type": "Image", "fields": {"color": "#1f3a5f"}}],
     "children": [
       {"name": "Badge", "transform": {"type": "RectTransform", "fields": {"anchoredPosition": [0, 290], "sizeDelta": [820, 70]}},
        "components": [{"type": "Text", "fields": {"text": "AD · rewarded video", "fontSize": 40, "color": "#f5c542",
                                                   "alignment": "MiddleCenter"}}]},
       {"name": "Title", "transform": {"type": "RectTransform", "fields": {"anchoredPosition": [0, 140], "sizeDelta": [820, 180]}},
        "components": [{"type": "Text", "fields": {"text": "Watch to earn your reward", "fontSize": 58, "color": "#ffffff",
                                                   "alignment": "MiddleCenter"}}]},
       {"name": "Unit", "transform": {"type": "RectTransform", "fields": {"anchoredPosition": [0, 10], "sizeDelta": [820, 60]}},
        "components": [{"type": "Text", "fields": {"text": "", "fontSize": 32, "color": "#9fb3c8", "alignment": "MiddleCenter"}}]},
       {"name": "Countdown", "transform": {"type": "RectTransform", "fields": {"anchoredPosition": [0, -110], "sizeDelta": [820, 90]}},
        "components": [{"type": "Text", "fields": {"text": "", "fontSize": 52, "color": "#ffffff", "alignment": "MiddleCenter"}}]},
       {"name": "Track", "transform": {"type": "RectTransform", "fields": {"anchoredPosition": [0, -240], "sizeDelta": [760, 36]}},
        "components": [{"type": "Image", "fields": {"color": "#0b1220"}}],
        "children": [
          {"name": "Fill", "transform": {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
           "components": [{"type": "Image", "fields": {"color": "#f5c542", "type": "Filled", "fillMethod": "Horizontal",
                                                        "fillAmount": 0}}]}]}]},
    {"name": "Close", "transform": {"type": "RectTransform", "fields": {"anchorMin": [1, 1], "anchorMax": [1, 1],
                                                                          "anchoredPosition": [-90, -90], "sizeDelta": [120, 120]}},
     "components": [{"type": "Image", "fields": {"color": "#ffffff33"}}, {"type": "Button"}],
     "children": [
       {"name": "Label", "transform": {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
        "components": [{"type": "Text", "fields": {"text": "×", "fontSize": 80, "color": "#ffffff", "alignment": "MiddleCenter"}}]}]}
  ]}]})";

eng::ui::Text* TextAt(eng::GameObject& root, const char* path) {
  eng::Transform* t = root.transform().Find(path);
  return t ? t->gameObject()->GetComponent<eng::ui::Text>().get() : nullptr;
}

}  // namespace

void OverlayPresenter::Present(const AdShow& show, std::function<void(bool)> finished) {
  // The UI is the main thread's: the decision and the drawing happen there.
  eng::MainThread::Post([show, finished = std::move(finished)]() mutable {
    if (eng::ui::Canvas::All().empty()) {
      MakeLogPresenter()->Present(show, std::move(finished));
      return;
    }
    eng::ui::RegisterUIComponents();
    std::string error;
    auto root = eng::InstantiateJson(kOverlay, "rewarded ad overlay", nullptr, &error);
    if (!root) {
      eng::Log::Error("ads stand-in: the ad overlay could not be built (" + error + "); the ad plays without it");
      MakeLogPresenter()->Present(show, std::move(finished));
      return;
    }
    root->SetName("RewardedAdOverlay");
    root->AddComponent<RewardedAdOverlay>()->Begin(show, std::move(finished));
  });
}

void RewardedAdOverlay::Begin(const AdShow& show, std::function<void(bool)> finished) {
  show_ = show;
  finished_ = std::move(finished);
  auto root = gameObject()->self();
  if (auto* unit = TextAt(*root, "Card/Unit")) unit->SetText(show.adUnitId);
  if (eng::Transform* close = root->transform().Find("Close")) {
    if (auto button = close->gameObject()->GetComponent<eng::ui::Button>()) {
      std::weak_ptr<RewardedAdOverlay> self = std::static_pointer_cast<RewardedAdOverlay>(shared_from_this());
      button->onClick.AddListener([self] {
        if (auto o = self.lock()) o->Close();
      });
    }
  }
  eng::Log::Info("ads stand-in: a full-screen rewarded ad for '" + show.adUnitId + "' is on the screen for " +
                 std::to_string(show.duration.count()) + " ms");
  ShowProgress();
}

void RewardedAdOverlay::ShowProgress() {
  auto root = gameObject()->self();
  const double total = std::max(0.001, show_.duration.count() / 1000.0);
  const double fraction = std::clamp(elapsed_ / total, 0.0, 1.0);
  if (eng::Transform* fill = root->transform().Find("Card/Track/Fill"))
    if (auto image = fill->gameObject()->GetComponent<eng::ui::Image>()) image->SetFillAmount(static_cast<float>(fraction));
  if (auto* countdown = TextAt(*root, "Card/Countdown")) {
    if (rewarded_) {
      countdown->SetText("Reward earned! Tap × to close");
    } else {
      const int left = static_cast<int>(std::ceil(std::max(0.0, total - elapsed_)));
      countdown->SetText("Reward in " + std::to_string(left) + " s");
    }
  }
}

void RewardedAdOverlay::Update() {
  if (done_) return;
  elapsed_ += eng::Time::unscaledDeltaTime();
  const double total = show_.duration.count() / 1000.0;
  if (show_.closeBeforeReward && !rewarded_ && elapsed_ >= total / 2) {
    Finish(false);  // the user gives up half-way
    return;
  }
  if (!rewarded_ && elapsed_ >= total) {
    rewarded_ = true;
    rewardedAt_ = elapsed_;
  }
  if (rewarded_ && elapsed_ - rewardedAt_ >= OverlayPresenter::kLinger) {
    Finish(true);  // nobody closed it: it closes itself
    return;
  }
  ShowProgress();
}

void RewardedAdOverlay::Close() {
  if (done_) return;
  Finish(rewarded_);
}

void RewardedAdOverlay::Finish(bool rewarded) {
  done_ = true;
  auto finished = std::move(finished_);
  finished_ = nullptr;
  eng::Object::Destroy(gameObject()->self());
  if (finished) finished(rewarded);
}

void RewardedAdOverlay::OnDestroy() {
  // Taken away by someone else (a scene change): the ad counts as closed.
  if (!done_) {
    done_ = true;
    if (auto finished = std::move(finished_)) finished(rewarded_);
  }
}

}  // namespace gma
