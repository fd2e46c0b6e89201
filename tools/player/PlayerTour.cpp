#include "tools/player/PlayerTour.h"

#include <cstdio>

#include "engine/log.h"
#include "engine/time.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/screen.h"
#include "engine/ui/text.h"
#include "engine/ui/tween.h"
#include "resources/ResouseManager.h"
#include "ui/CSUIManager.h"
#include "ui/Multiple.h"

namespace player {
namespace {

std::shared_ptr<ui::CSUIManager> Manager() { return ui::CSUIManager::Instance(); }

std::string Replace(std::string s, const std::string& what, const std::string& with) {
  const size_t at = s.find(what);
  if (at != std::string::npos) s.replace(at, what.size(), with);
  return s;
}

}  // namespace

PlayerTour::PlayerTour(bool tapsItself) : taps_(tapsItself) {
  steps_.push_back({0.3, [] {
    auto m = Manager();
    auto tmpl = script::ResouseManager::LoadFromRes("Prefab/LoadingUI");
    if (!m || !m->UI_Root || !tmpl) {
      eng::Log::Warning("player --ui-tour: the start scene has no UI roots or the sample has no Prefab/LoadingUI");
      return;
    }
    auto screen = m->AddChild(m->UI_Root->gameObject()->self(), tmpl, 0);
    auto* bar = screen->transform().Find("progress/slider");
    auto* percent = screen->transform().Find("progress/sliderPro");
    if (!bar || !percent) return;
    auto image = bar->gameObject()->GetComponent<eng::ui::Image>();
    auto text = percent->gameObject()->GetComponent<eng::ui::Text>();
    auto fill = eng::ui::DOTween::To([image] { return image ? image->fillAmount() : 0.0f; },
                                     [image](float v) {
                                       if (image && image->IsAlive()) image->SetFillAmount(v);
                                     },
                                     0.8f, 3.0f);
    fill->SetEase(eng::ui::Ease::Linear).OnUpdate([image, text] {
      if (image && text && text->IsAlive()) text->SetText(std::to_string(static_cast<int>(image->fillAmount() * 100)) + "%");
    });
  }});
  steps_.push_back({3.6, [] { ui::SysPrompt::ShowSysPrompt("Welcome back! Your library is up to date."); }});
  steps_.push_back({5.0, [] {
    if (auto m = Manager())
      m->OpenOKDialog(ui::Multiple::GetTextByKey("disconnect_check"), [] { eng::Log::Info("player --ui-tour: OK pressed"); },
                      "Network_errorTitle", "try", "");
  }});
  steps_.push_back({7.0, [this] { TapButton("MessageDialog/Panel/btn_ok"); }});
  steps_.push_back({8.0, [] {
    if (auto m = Manager())
      m->OpenConfirCancleDialog(Replace(ui::Multiple::GetTextByKey("download_ask"), "{0}", "12.4 MB"),
                                [] { eng::Log::Info("player --ui-tour: update confirmed"); },
                                [] { eng::Log::Info("player --ui-tour: update cancelled"); }, "UpdateNotice", "confirm", "Cancel");
  }});
  steps_.push_back({10.0, [this] { TapButton("MessageDialog/Panel/btn_cancle"); }});
  steps_.push_back({11.0, [] {
    auto m = Manager();
    if (!m) return;
    // A maintenance window that started ten minutes ago and ends in an hour and two minutes.
    const int64_t now = 1'714'560'000;
    ui::AppConfiguration c;
    c.rawJson = R"({"Update": {"maintainItemNum": 3}})";
    c.gameMaintenance.state = "1";
    c.gameMaintenance.start = ui::MaintenanceTime{now - 600, "2024-05-01 10:00"};
    c.gameMaintenance.end = ui::MaintenanceTime{now + 3725, "2024-05-01 12:02"};
    m->RefreshWeiHu(c, now);
  }});
  steps_.push_back({15.0, [] {
    if (auto m = Manager()) m->CloseWeiHu();
  }});
  steps_.push_back({16.0, [] { eng::Log::Info("player --ui-tour: done"); }});
}

void PlayerTour::TapButton(const std::string& path) {
  if (!taps_) return;  // in a window the person taps
  auto m = Manager();
  if (!m || !m->UI_RootUp) return;
  auto* t = m->UI_RootUp->Find(path);
  if (!t || !t->gameObject()->activeInHierarchy()) return;
  const eng::Vector3 w = t->position();
  const eng::Vector2 at{w.x, static_cast<float>(eng::ui::Screen::height()) - w.y};
  eng::ui::EventSystem::Input::Press(at);
  eng::ui::EventSystem::Input::Release(at);
}

void PlayerTour::AfterFrame() {
  const double now = eng::Time::time();
  if (start_ < 0) start_ = now;
  while (next_ < steps_.size() && now - start_ >= steps_[next_].at) steps_[next_++].run();
}

}  // namespace player
