/*
 * Shows start-up progress by turning bus events into changes of the loading screen's parts. Awake
 * subscribes the handlers under three owner names, and OnDestroy removes them by the same names.
 * The bar has two writers: the tween started by FakeProgress, and UpdateProgress, which kills that
 * tween before it writes its own value. The shared sliderSequence tells the routine which of the
 * two is in charge. UpdateVersion is a separate component that only wires its button.
 */
#include "shell/Main_LoadingUI.h"

#include <rapidjson/document.h>

#include <cmath>
#include <random>

#include "core/GameConfig.h"
#include "core/GameEvent.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/tween.h"
#include "engine/ui/tween_shortcuts.h"
#include "publisher/PemvoSDKMgr.h"
#include "shell/GameManager.h"
#include "ui/Multiple.h"
#include "update/ResUpdateManager.h"
#include "web/AsyncImageDownload.h"

namespace app {
namespace {

using UpdateType = update::ResUpdateManager::UpdateType;

// Parts that the template leaves unset are skipped, so callers need no check of their own.
void SetText(const std::shared_ptr<eng::ui::Text>& t, std::string text) {
  if (!eng::IsNull(t)) t->SetText(std::move(text));
}

void SetActive(const std::shared_ptr<eng::GameObject>& go, bool on) {
  if (!eng::IsNull(go)) go->SetActive(on);
}

}  // namespace

Main_LoadingUI::Main_LoadingUI() { SetFrameCallbacks(0); }

// The handlers capture a plain this, so every owner name used here must also be removed in
// OnDestroy.
void Main_LoadingUI::Awake() {
  GameEvent::RegisterEvent(kOwnerPicture, GameEventType::Loading_Refresh,
                           [this](const eng::ValueArray& a) { UpdateLoadingTex(a); });
  GameEvent::RegisterEvent(kOwnerStatus, GameEventType::Res_UpdateStatus,
                           [this](const eng::ValueArray& a) { UpdateGameState(a); });
  GameEvent::RegisterEvent(kOwnerStatus, GameEventType::Res_UpdateProgress,
                           [this](const eng::ValueArray& a) { UpdateProgress(a); });
  GameEvent::RegisterEvent(kOwnerSupport, GameEventType::Vusk_LoadingShow,
                           [this](const eng::ValueArray& a) { Vusk_LoadingShow(a); });
  // The button stays hidden until Vusk_LoadingShow arrives on the bus.
  if (!eng::IsNull(Vusk)) Vusk->gameObjectPtr()->SetActive(false);
  if (!eng::IsNull(message)) message->gameObjectPtr()->SetActive(true);
  // A canvas set in the template wins; the lookup by name is only the fallback.
  if (eng::IsNull(rect_canvas)) {
    if (auto canvas = eng::GameObject::Find("Canvas"))
      rect_canvas = std::dynamic_pointer_cast<eng::ui::RectTransform>(canvas->transformPtr());
  }
  if (!eng::IsNull(rect_canvas) && !eng::IsNull(rect_bg)) {
    eng::ui::UpdateCanvases();  // the canvas has the screen's size before it is measured
    const float height = rect_canvas->rect().height;
    // A canvas 2400 high gives a background of 1200 by 2400; one of exactly 2160 leaves the
    // background as it is.
    if (height > kTallCanvas) {
      // Whatever its anchors were: centred, as tall as the canvas, half as wide as that.
      rect_bg->SetSizeWithCurrentAnchors(eng::ui::RectAxis::Horizontal, height * 0.5f);
      rect_bg->SetSizeWithCurrentAnchors(eng::ui::RectAxis::Vertical, height);
    }
  }
  SetText(version, "AppVersion: " + eng::Application::version());
}

void Main_LoadingUI::Start() {
  SetText(message, ui::Multiple::GetTextByKey("Res_LoadFiles"));
  // The fill is cleared before RefreshPercent reads it, so the text starts at "0%".
  if (!eng::IsNull(slider)) slider->SetFillAmount(0);
  RefreshPercent();
  if (!eng::IsNull(Vusk)) Vusk->onClick.AddListener([] { PemvoSDKMgr::Instance()->SDKShowVusk(); }, this);
  // The handle is kept so that OnDestroy can stop the routine.
  fake_ = StartCoroutine(FakeProgress());
}

// Starts the tween, then looks every 0.1 seconds to copy the moving fill into the percentage text.
// The slider is checked again after each wait because it may have gone in the meantime.
eng::Routine Main_LoadingUI::FakeProgress() {
  co_await eng::WaitForSeconds(0.1);
  if (eng::IsNull(slider)) co_return;
  // Three or four whole seconds to 80 %.
  static std::mt19937 rng{std::random_device{}()};
  const int seconds = std::uniform_int_distribution<int>(3, 4)(rng);
  sliderSequence = eng::ui::DOTween::MakeSequence();
  sliderSequence->Append(eng::ui::DOFillAmount(slider, 0.8f, static_cast<float>(seconds)));
  while (true) {
    co_await eng::WaitForSeconds(0.1);
    if (eng::IsNull(slider)) co_return;
    RefreshPercent();
    // The limit lies just under the tween's target of 0.8, so the end doesn't hang on an exact
    // float comparison. An empty sliderSequence means that UpdateProgress has taken over the bar.
    if (slider->fillAmount() > 0.79f || !sliderSequence) co_return;
  }
}

// Killing stops the tween from writing the fill; the reset is what FakeProgress sees as its signal
// to end. Calling it again does nothing.
void Main_LoadingUI::KillFakeProgress() {
  if (sliderSequence) sliderSequence->Kill();
  sliderSequence.reset();
}

void Main_LoadingUI::RefreshPercent() {
  if (eng::IsNull(slider)) return;
  // A fill of 0.799 shows as "79%", since the fraction is cut off and not rounded.
  SetText(sliderPro, std::to_string(static_cast<int>(std::trunc(slider->fillAmount() * 100.0f))) + "%");
}

// The first argument is the update state as an integer. Three states only change the text,
// loadingWait swaps the message for the progress group, and other values change nothing.
void Main_LoadingUI::UpdateGameState(const eng::ValueArray& args) {
  if (args.empty()) return;
  switch (static_cast<UpdateType>(args[0].AsInt())) {
    case UpdateType::loadFiles: SetText(message, ui::Multiple::GetTextByKey("Res_LoadFiles")); break;
    case UpdateType::extractFiles: SetText(message, ui::Multiple::GetTextByKey("Res_Check")); break;
    case UpdateType::checkUpdate: SetText(message, ui::Multiple::GetTextByKey("Res_Loading")); break;
    case UpdateType::loadingWait:
      SetActive(progress, true);
      if (!eng::IsNull(message)) message->gameObjectPtr()->SetActive(false);
      break;
    default: break;
  }
}

void Main_LoadingUI::UpdateProgress(const eng::ValueArray& args) {
  if (args.empty()) return;
  SetActive(progress, true);
  const double value = args[0].AsDouble();
  // Written as a negation so that NaN is refused too. Values up to and including 0.8 leave the bar
  // to its own fill; 0.85 sets it and shows "85%".
  if (!(value > 0.8)) return;
  // Real progress: the bar's own fill stops (its routine ends at its next look).
  KillFakeProgress();
  if (!eng::IsNull(slider)) slider->SetFillAmount(static_cast<float>(value));
  RefreshPercent();
}

void Main_LoadingUI::UpdateLoadingTex(const eng::ValueArray& args) {
  // Only the book catalogue's loading picture: a JSON object with a non-empty "uri". (The
  // downloader's Res_ManualRecoverDownLoad shares the id and has no argument.)
  if (args.empty() || eng::IsNull(Laoding)) return;
  rapidjson::Document doc;
  const std::string& text = args[0].AsText();
  doc.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
  if (doc.HasParseError() || !doc.IsObject()) return;
  const rapidjson::Document& read = doc;
  const auto uri = read.FindMember("uri");
  if (uri == read.MemberEnd() || !uri->value.IsString() || uri->value.GetStringLength() == 0) return;
  const auto& images = GameManager::Instance()->AsyncImage();
  if (eng::IsNull(images)) {
    eng::Log::Warning("Main_LoadingUI: no image downloader for the loading picture");
    return;
  }
  // The callbacks hold the image weakly: they don't keep it alive, and do nothing if they run
  // after it has gone.
  std::weak_ptr<eng::ui::Image> image = Laoding;
  web::ImageTarget target;
  target.image = Laoding;
  target.setSprite = [image](std::shared_ptr<eng::Sprite> s) {
    if (auto i = image.lock(); !eng::IsNull(i)) i->SetSprite(std::move(s));
  };
  target.setColor = [image](eng::Color c) {
    if (auto i = image.lock(); !eng::IsNull(i)) i->SetColor(c);
  };
  images->SetAsyncImage(std::string(uri->value.GetString(), uri->value.GetStringLength()), std::move(target));
  SetActive(particle, false);
}

void Main_LoadingUI::Vusk_LoadingShow(const eng::ValueArray&) {
  if (!eng::IsNull(Vusk)) Vusk->gameObjectPtr()->SetActive(true);
}

// The routine and the tween are stopped first, then the bus registrations that point at this
// object are dropped.
void Main_LoadingUI::OnDestroy() {
  if (fake_) StopCoroutine(fake_);
  KillFakeProgress();
  GameEvent::RemoveEvent(kOwnerStatus);
  GameEvent::RemoveEvent(kOwnerPicture);
  GameEvent::RemoveEvent(kOwnerSupport);
}

void UpdateVersion::Start() {
  if (eng::IsNull(butConfirm)) return;
  butConfirm->onClick.AddListener(
      [] {
        // The address is read at the tap, not in Start, so a value set in between is the one
        // opened.
        eng::Application::OpenURL(GameConfig::updateUrl);
        eng::Application::Quit();
      },
      this);
}

}  // namespace app
