// CSUIManager: the app's canvases and camera, the screens opened from templates, the dialogs on the
// system canvas, the darkening behind a dialog, and the maintenance notice.
//
// The four roots are the scene objects "Canvas" (full screens), "CanvasSys" (dialogs, prompts and
// the maintenance notice, drawn above "Canvas"), "CanvasPemvoUI" (the publisher SDK's own UI) and
// the camera of "UICamera"; the start scene provides them. The requests for screens made during a
// frame are created at its end, the most recent first (so two requests for one name in the same
// frame give two screens). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object.h"
#include "engine/routine.h"
#include "engine/value.h"
#include "ui/MessageDialog.h"

namespace ui {

struct UIInfo {
  std::string UIname;  // the screen's template path, also its identity
  std::string Abname;  // the bundle holding the template, empty for the resource folder
  eng::ValueArray UIparams;
  std::shared_ptr<eng::GameObject> UIobj;  // none while pending
};

class CSUIManager : public eng::Behaviour {
 public:
  CSUIManager();
  ~CSUIManager() override;
  std::string_view TypeName() const override { return "CSUIManager"; }
  void Awake() override;
  void OnDestroy() override;

  // The component, set when the engine creates it.
  static std::shared_ptr<CSUIManager> Instance();

  std::shared_ptr<eng::Transform> UI_Root, UI_RootUp, UI_RootPemvo;
  std::shared_ptr<eng::Component> UI_Cam;
  std::vector<UIInfo> ls_AllOpenUI;    // open screens, in the order they were opened
  std::vector<UIInfo> ls_StackOpenUI;  // requested, not created yet (a stack)
  std::shared_ptr<WeiHuDialog> weihu;
  std::shared_ptr<eng::GameObject> weihuObj;

  void OpenUI(const std::string& uiname, const std::string& abname, eng::ValueArray uiObjParams);
  void CloseUI(std::string_view uiname);
  eng::Routine Itor_OpenUI();
  // A copy of `prefab` (a template, or a scene object) named as it is, under `parent` when given
  // (local position zero, no rotation, scale one), active. `layer` is not used.
  std::shared_ptr<eng::GameObject> AddChild(const std::shared_ptr<eng::GameObject>& parent,
                                            const std::shared_ptr<eng::Object>& prefab, int layer);
  // Darkens and blocks the screen behind `go`; `action` runs when the dark area is tapped.
  void SetUIToMessageMask(const std::shared_ptr<eng::GameObject>& go, float alpha, std::function<void()> action);

  // `msg` is shown as it is; `title`, `confire`, `cancle` are keys of the built-in texts.
  void OpenOKDialog(const std::string& msg, std::function<void()> action, const std::string& title,
                    const std::string& confire, const std::string& cancle);
  void OpenConfirCancleDialog(const std::string& msg, std::function<void()> action, std::function<void()> canleAction,
                              const std::string& title, const std::string& confire, const std::string& cancle);
  void OpenWeiHuDialog(const std::string& msg, std::function<void()> action, std::function<void()> canleAction,
                       const std::string& title, const std::string& confire, const std::string& cancle);
  // Opens the maintenance notice when none is open, and refreshes it.
  void RefreshWeiHu(const AppConfiguration& conf, int64_t confTime);
  void CloseWeiHu();

  // What the layers above supply: reloading the publisher's configuration, opening an address in
  // the device's browser. Unset, a reload is only logged and the browser is the device's own.
  struct Hooks {
    std::function<void()> loadConfig;
    std::function<void(const std::string&)> openBrowser;
  };
  static void SetHooks(Hooks hooks);
  static const Hooks& hooks();
  // The product's social-media page, opened by the maintenance notice's second button.
  static inline std::string SocialPageUrl = "https://www.facebook.com/kynstories";

  // Drops the instance and the hooks (tests).
  static void ResetForTests();

 private:
  std::shared_ptr<eng::GameObject> OpenDialog(const char* templatePath, MsgData d);
};

}  // namespace ui
