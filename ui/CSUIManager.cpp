#include "ui/CSUIManager.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>

#include "core/PemvoSDKConfig.h"
#include "device/PemvoNativeUtils.h"
#include "engine/log.h"
#include "engine/scene_document.h"
#include "engine/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "resources/ResouseManager.h"

namespace ui {
namespace {

std::weak_ptr<CSUIManager> gInstance;
CSUIManager::Hooks gHooks;

// The root object of `name`, found and kept across scene loads.
std::shared_ptr<eng::GameObject> FindRoot(std::string_view name) {
  auto go = eng::GameObject::Find(name);
  if (!go) return nullptr;
  eng::Transform* root = go->transform().root();
  if (root && root->gameObject()) eng::GameObject::DontDestroyOnLoad(root->gameObject()->self());
  return go;
}

// A dialog with a confirm and a cancel button (MsgType 2).
MsgData TwoButtonData(const std::string& msg, std::function<void()> action, std::function<void()> cancelAction,
                      const std::string& title, const std::string& confirm, const std::string& cancel) {
  MsgData d;
  d.titleKey = title;
  d.msgKey = msg;
  d.action = std::move(action);
  d.MsgType = 2;
  d.ConfireKey = confirm;
  d.CancleKey = cancel;
  d.cancleAction = std::move(cancelAction);
  return d;
}

}  // namespace

CSUIManager::CSUIManager() { SetFrameCallbacks(0); }
CSUIManager::~CSUIManager() = default;

std::shared_ptr<CSUIManager> CSUIManager::Instance() {
  auto i = gInstance.lock();
  return i && i->IsAlive() ? i : nullptr;
}

void CSUIManager::SetHooks(Hooks hooks) { gHooks = std::move(hooks); }
const CSUIManager::Hooks& CSUIManager::hooks() { return gHooks; }

void CSUIManager::ResetForTests() {
  gInstance.reset();
  gHooks = {};
}

void CSUIManager::Awake() {
  gInstance = std::static_pointer_cast<CSUIManager>(shared_from_this());
  ls_AllOpenUI.clear();
  ls_StackOpenUI.clear();
  if (auto es = eng::GameObject::Find("EventSystem")) {
    eng::Transform* root = es->transform().root();
    if (root && root->gameObject()) eng::GameObject::DontDestroyOnLoad(root->gameObject()->self());
  }
  auto rootOf = [](std::shared_ptr<eng::Transform>& slot, std::string_view name) {
    if (!eng::IsNull(slot)) return;
    if (auto go = FindRoot(name)) slot = go->transformPtr();
  };
  rootOf(UI_Root, "Canvas");
  rootOf(UI_RootUp, "CanvasSys");
  rootOf(UI_RootPemvo, "CanvasPemvoUI");
  if (eng::IsNull(UI_Cam))
    if (auto cam = FindRoot("UICamera")) UI_Cam = cam->GetComponentByTypeName("Camera");
}

void CSUIManager::OnDestroy() {
  if (gInstance.lock().get() == this) gInstance.reset();
}

// ---- screens ----

void CSUIManager::OpenUI(const std::string& uiname, const std::string& abname, eng::ValueArray uiObjParams) {
  if (uiname.empty()) return;
  for (const UIInfo& info : ls_AllOpenUI)
    if (info.UIname == uiname) return;
  ls_StackOpenUI.push_back({uiname, abname, std::move(uiObjParams), nullptr});
  if (IsAlive() && gameObject() && gameObject()->activeInHierarchy()) StartCoroutine(Itor_OpenUI());
}

eng::Routine CSUIManager::Itor_OpenUI() {
  // The requests of this frame are all made by its end.
  co_await eng::WaitForEndOfFrame{};
  while (!ls_StackOpenUI.empty()) {
    UIInfo info = std::move(ls_StackOpenUI.back());
    ls_StackOpenUI.pop_back();
    auto tmpl = script::ResouseManager::LoadTemplate(info.UIname, info.Abname);
    if (!std::dynamic_pointer_cast<eng::ObjectTemplate>(tmpl) && !std::dynamic_pointer_cast<eng::GameObject>(tmpl)) continue;
    auto parent = UI_Root && UI_Root->gameObject() ? UI_Root->gameObject()->self() : nullptr;
    info.UIobj = AddChild(parent, tmpl, 0);
    if (info.UIobj) ls_AllOpenUI.push_back(std::move(info));
  }
  co_await eng::NextFrame{};
}

void CSUIManager::CloseUI(std::string_view uiname) {
  auto it = std::find_if(ls_AllOpenUI.begin(), ls_AllOpenUI.end(), [&](const UIInfo& i) { return i.UIname == uiname; });
  if (it == ls_AllOpenUI.end()) return;
  auto obj = std::move(it->UIobj);
  ls_AllOpenUI.erase(it);
  eng::Object::Destroy(obj);
}

std::shared_ptr<eng::GameObject> CSUIManager::AddChild(const std::shared_ptr<eng::GameObject>& parent,
                                                       const std::shared_ptr<eng::Object>& prefab, int) {
  if (!prefab || !prefab->IsAlive()) return nullptr;
  eng::Transform* p = parent && parent->IsAlive() ? &parent->transform() : nullptr;
  std::shared_ptr<eng::GameObject> copy;
  if (auto tmpl = std::dynamic_pointer_cast<eng::ObjectTemplate>(prefab)) {
    copy = eng::Instantiate(tmpl, p);
  } else if (auto go = std::dynamic_pointer_cast<eng::GameObject>(prefab)) {
    copy = eng::Instantiate(go, p);
  }
  if (!copy) return nullptr;
  copy->SetName(prefab->name());
  if (p) {
    eng::Transform& t = copy->transform();
    t.SetLocalPosition({0, 0, 0});
    t.SetLocalRotation(eng::Quaternion::identity());
    t.SetLocalScale({1, 1, 1});
  }
  copy->SetActive(true);
  return copy;
}

void CSUIManager::SetUIToMessageMask(const std::shared_ptr<eng::GameObject>& go, float alpha, std::function<void()> action) {
  if (eng::IsNull(go)) return;
  auto image = go->GetComponent<eng::ui::Image>();
  std::shared_ptr<eng::GameObject> maskObj = go;
  if (!image) {
    maskObj = eng::ui::CreateUIObject("mask", &go->transform());
    image = maskObj->AddComponent<eng::ui::Image>();
    maskObj->transform().SetAsFirstSibling();
  }
  // The reference canvas size; a canvas taller or wider than it (a long phone) is covered whole,
  // so no part of the screen behind stays open to taps.
  eng::Vector2 size{1080, 1920};
  if (auto* canvas = eng::ui::CanvasOf(&go->transform()))
    if (auto* root = canvas->rootCanvas(); root && root->gameObject()) {
      root->UpdateRootRect();
      if (auto* rt = eng::ui::RectOf(*root->gameObject())) size = {std::max(size.x, rt->rect().width), std::max(size.y, rt->rect().height)};
    }
  if (auto* rt = eng::ui::RectOf(*maskObj)) rt->SetSizeDelta(size);
  image->SetColor({0, 0, 0, alpha});
  auto button = maskObj->GetComponent<eng::ui::Button>();
  if (!button) button = maskObj->AddComponent<eng::ui::Button>();
  button->transition = eng::ui::Selectable::Transition::None;  // the dark area does not light up
  if (action) button->onClick.AddListener(std::move(action));
}

// ---- dialogs ----

std::shared_ptr<eng::GameObject> CSUIManager::OpenDialog(const char* templatePath, MsgData d) {
  auto tmpl = script::ResouseManager::LoadFromRes(templatePath);
  if (!tmpl) return nullptr;
  auto parent = UI_RootUp && UI_RootUp->gameObject() ? UI_RootUp->gameObject()->self() : nullptr;
  auto obj = AddChild(parent, tmpl, 0);
  if (!obj) return nullptr;
  if (auto dialog = obj->GetComponent<MessageDialog>()) dialog->InitDialog(std::move(d));
  return obj;
}

void CSUIManager::OpenOKDialog(const std::string& msg, std::function<void()> action, const std::string& title,
                               const std::string& confire, const std::string&) {
  MsgData d;
  d.titleKey = title;
  d.msgKey = msg;
  d.action = std::move(action);
  d.MsgType = 1;
  d.OkKey = confire;
  OpenDialog("Prefab/MessageDialog", std::move(d));
}

void CSUIManager::OpenConfirCancleDialog(const std::string& msg, std::function<void()> action,
                                         std::function<void()> canleAction, const std::string& title,
                                         const std::string& confire, const std::string& cancle) {
  OpenDialog("Prefab/MessageDialog", TwoButtonData(msg, std::move(action), std::move(canleAction), title, confire, cancle));
}

void CSUIManager::OpenWeiHuDialog(const std::string& msg, std::function<void()> action, std::function<void()> canleAction,
                                  const std::string& title, const std::string& confire, const std::string& cancle) {
  auto obj = OpenDialog("Prefab/WeihuDialog", TwoButtonData(msg, std::move(action), std::move(canleAction), title, confire, cancle));
  if (!obj) return;
  weihuObj = obj;
  weihu = obj->GetComponent<WeiHuDialog>();
}

void CSUIManager::RefreshWeiHu(const AppConfiguration& conf, int64_t confTime) {
  if (eng::IsNull(weihuObj)) {
    weihuObj = nullptr;
    weihu = nullptr;
    const std::string message = WeiHuDialog::MessageFor(conf, conf.gameMaintenance);
    OpenWeiHuDialog(
        message,
        [] {
          if (gHooks.loadConfig) gHooks.loadConfig();
          else eng::Log::Warning("CSUIManager: no publisher SDK to load the configuration again");
        },
        [] {
          if (gHooks.openBrowser) gHooks.openBrowser(SocialPageUrl);
          else device::PemvoNativeUtils::ShareInstance()->OpenBrowser(SocialPageUrl);
          eng::Log::Info("open facebook");
        },
        "weihu_title", "weihu_confire", "weihu_cancle");
    if (eng::IsNull(weihuObj)) return;
  }
  if (weihu) weihu->Refresh(conf, confTime);
}

void CSUIManager::CloseWeiHu() {
  app::PemvoSDKConfig::WeihuEndTime = static_cast<float>(eng::Time::realtimeSinceStartup());
  if (weihuObj) {
    weihu = nullptr;
    auto obj = std::move(weihuObj);
    weihuObj = nullptr;
    eng::Object::DestroyImmediate(obj);
  }
}

}  // namespace ui
