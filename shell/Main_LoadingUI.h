// The loading screen's component (on the template "Prefab/LoadingUI", which the update flow opens
// before its first frame): the app's version, a status line that follows the update states, a
// progress bar with its percentage, and the loading picture, which the book catalogue may swap for
// a downloaded one. Until real download progress arrives the bar fills on its own toward 80 %;
// the base module's download then moves it from 80 to 90 %. The support button appears once the
// player is signed in and opens the publisher's support panel.
//
// UpdateVersion: the app-update button's component: a tap opens GameConfig.updateUrl and quits.
// Main thread.
#pragma once

#include <memory>
#include <string_view>

#include "engine/object.h"
#include "engine/routine.h"
#include "engine/value.h"

namespace eng {
class GameObject;
namespace ui {
class Image;
class Text;
class Button;
class RectTransform;
class Sequence;
}  // namespace ui
}  // namespace eng

namespace app {

class Main_LoadingUI : public eng::Behaviour {
 public:
  static constexpr std::string_view kOwnerStatus = "resUpdate";
  static constexpr std::string_view kOwnerPicture = "LoadingTEX";
  static constexpr std::string_view kOwnerSupport = "vusk";
  // A canvas taller than this gets a background as tall as itself and half as wide.
  static constexpr float kTallCanvas = 2160;

  Main_LoadingUI();
  std::string_view TypeName() const override { return "Main_LoadingUI"; }
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // The template's parts.
  std::shared_ptr<eng::ui::Image> Laoding;
  std::shared_ptr<eng::ui::Text> version;
  std::shared_ptr<eng::ui::Text> message;
  std::shared_ptr<eng::ui::Text> sliderPro;
  std::shared_ptr<eng::ui::Image> slider;
  std::shared_ptr<eng::ui::RectTransform> rect_bg;
  std::shared_ptr<eng::GameObject> progress;
  std::shared_ptr<eng::GameObject> particle;
  std::shared_ptr<eng::ui::RectTransform> rect_canvas;
  std::shared_ptr<eng::ui::Button> Vusk;
  // The bar's own fill while it runs.
  std::shared_ptr<eng::ui::Sequence> sliderSequence;

  // Bus handlers.
  void UpdateGameState(const eng::ValueArray& args);
  void UpdateProgress(const eng::ValueArray& args);
  void UpdateLoadingTex(const eng::ValueArray& args);
  void Vusk_LoadingShow(const eng::ValueArray& args);

  // The percentage from the bar's fill (a whole number, truncated, and "%").
  void RefreshPercent();

 private:
  eng::Routine FakeProgress();
  void KillFakeProgress();
  eng::RoutineHandle fake_{};
};

class UpdateVersion : public eng::Behaviour {
 public:
  UpdateVersion() { SetFrameCallbacks(0); }
  std::string_view TypeName() const override { return "UpdateVersion"; }
  void Start() override;

  std::shared_ptr<eng::ui::Button> butConfirm;
};

}  // namespace app
