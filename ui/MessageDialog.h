// The shell's dialogs (created from templates of the resource folder and put on the system
// canvas by CSUIManager):
//   MessageDialog  a modal box with one OK button (type 1) or confirm and cancel (type 2), titled and
//                  labelled from the built-in texts; a press runs its callback, then the dialog goes
//   WeiHuDialog    the maintenance notice: a MessageDialog with a live countdown to the end of the
//                  maintenance window; its buttons run their callbacks and leave it open
//   SysPrompt      a short message strip that removes itself five seconds after it was last shown
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/object.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "ui/MsgData.h"

namespace ui {

class MessageDialog : public eng::Behaviour {
 public:
  MessageDialog();
  std::string_view TypeName() const override { return "MessageDialog"; }
  void Start() override;

  // The template's parts.
  std::shared_ptr<eng::ui::Text> text_title, text_msg, text_ok, text_confire, text_cancle;
  std::shared_ptr<eng::ui::Button> btn_ok, btn_confire, btn_cancle;
  MsgData data;

  void InitDialog(MsgData d);
  virtual void OKBtnClick();
  virtual void ConfireBtnClick();
  virtual void CancleBtnClick();

 protected:
  // Runs `cb` (a failure is logged), then destroys the dialog's object at once.
  void RunAndClose(const std::function<void()>& cb, const char* what);
  static void Call(const std::function<void()>& cb, const char* what);
};

// The publisher's primary app configuration as the maintenance notice reads it: the raw JSON text
// and its game-maintenance record (a state, "1" while maintenance is on, and a period whose start
// and end each have a timestamp in seconds and a display text; either may be missing).
struct MaintenanceTime {
  int64_t timestamp = 0;
  std::string text;
};
struct GameMaintenance {
  std::string state;
  std::optional<MaintenanceTime> start, end;
};
struct AppConfiguration {
  std::string rawJson;
  GameMaintenance gameMaintenance;
};

class WeiHuDialog : public MessageDialog {
 public:
  WeiHuDialog();
  std::string_view TypeName() const override { return "WeiHuDialog"; }
  void Awake() override;
  void Update() override;

  std::shared_ptr<eng::ui::Text> text_cdTime;
  AppConfiguration conf;
  int64_t time = 0;
  GameMaintenance mt;
  bool isWeiHu = false;
  int64_t totalSeconds = 0;
  int64_t runTimeMark = 0;  // whole seconds since start when totalSeconds was taken

  // Starts, updates or ends the countdown.
  void Refresh(const AppConfiguration& c, int64_t serverTime);
  void ConfireBtnClick() override;
  void CancleBtnClick() override;

  // The maintenance body for a configuration (the default text, the configured format filled
  // with the period, or empty), shared with CSUIManager.RefreshWeiHu.
  static std::string MessageFor(const AppConfiguration& c, const GameMaintenance& m);

 private:
  void UpdateText();
};

class SysPrompt : public eng::Behaviour {
 public:
  SysPrompt();
  std::string_view TypeName() const override { return "SysPrompt"; }
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  std::shared_ptr<eng::ui::Text> text;
  float destroyCounter = 0;
  // The prompt on screen, or none.
  static inline std::weak_ptr<eng::GameObject> sysObj;

  static void ShowSysPrompt(const std::string& message);
  static void HideSysPrompt();
  static constexpr float kShowSeconds = 5;
};

}  // namespace ui
