// CSUIManager for scripts: CSUIManager.Instance, the four roots, the open screens, OpenUI, CloseUI,
// Itor_OpenUI (starts the routine), AddChild, SetUIToMessageMask, the dialogs, the maintenance
// notice (weihu, weihuObj, RefreshWeiHu, CloseWeiHu); and UIInfo.
#include "lua/binder/binder.h"
#include "lua/engine/lua_engine.h"
#include "ui/CSUIManager.h"
#include "ui/lua/UIBindings.h"

namespace shell_lua {
namespace {

using Action = std::optional<std::function<void()>>;
std::function<void()> Or(Action a) { return a ? std::move(*a) : nullptr; }
std::string Str(const std::optional<std::string>& s) { return s.value_or(""); }

}  // namespace

void OpenCSUIManager(lua::Binder& binder) {
  using ui::CSUIManager;
  using ui::UIInfo;
  binder.Class<UIInfo>("UIInfo")
      .Constructor<>()
      .Property<&UIInfo::UIname>("UIname")
      .Property<&UIInfo::Abname>("Abname")
      .Property<&UIInfo::UIparams>("UIparams")
      .Property<&UIInfo::UIobj>("UIobj");
  binder.Class<CSUIManager>("CSUIManager")
      .Base<eng::Behaviour>()
      .StaticProperty<&CSUIManager::Instance>("Instance")
      .StaticProperty<[] { return CSUIManager::SocialPageUrl; }, [](std::string url) { CSUIManager::SocialPageUrl = std::move(url); }>(
          "SocialPageUrl")
      .Property<&CSUIManager::UI_Root>("UI_Root")
      .Property<&CSUIManager::UI_RootUp>("UI_RootUp")
      .Property<&CSUIManager::UI_RootPemvo>("UI_RootPemvo")
      .Property<&CSUIManager::UI_Cam>("UI_Cam")
      .Property<&CSUIManager::ls_AllOpenUI>("ls_AllOpenUI")
      .Property<&CSUIManager::ls_StackOpenUI>("ls_StackOpenUI")
      .Property<&CSUIManager::weihu>("weihu")
      .Property<&CSUIManager::weihuObj>("weihuObj")
      .Method<[](CSUIManager& m, std::optional<std::string> uiname, std::optional<std::string> abname,
                 std::optional<eng::ValueArray> params) { m.OpenUI(Str(uiname), Str(abname), params.value_or(eng::ValueArray{})); }>(
          "OpenUI")
      .Method<[](CSUIManager& m, std::optional<std::string> uiname) { m.CloseUI(Str(uiname)); }>("CloseUI")
      .Method<[](CSUIManager& m) {
        if (m.gameObject() && m.gameObject()->activeInHierarchy()) m.StartCoroutine(m.Itor_OpenUI());
      }>("Itor_OpenUI")
      .Method<[](CSUIManager& m, std::shared_ptr<eng::GameObject> parent, std::shared_ptr<eng::Object> prefab,
                 std::optional<int> layer) { return m.AddChild(parent, prefab, layer.value_or(0)); }>("AddChild")
      .Method<[](CSUIManager& m, std::shared_ptr<eng::GameObject> go, std::optional<float> alpha, Action action) {
        m.SetUIToMessageMask(go, alpha.value_or(0.5f), Or(std::move(action)));
      }>("SetUIToMessageMask")
      .Method<[](CSUIManager& m, std::optional<std::string> msg, Action action, std::optional<std::string> title,
                 std::optional<std::string> confire, std::optional<std::string> cancle) {
        m.OpenOKDialog(Str(msg), Or(std::move(action)), Str(title), Str(confire), Str(cancle));
      }>("OpenOKDialog")
      .Method<[](CSUIManager& m, std::optional<std::string> msg, Action action, Action canleAction,
                 std::optional<std::string> title, std::optional<std::string> confire, std::optional<std::string> cancle) {
        m.OpenConfirCancleDialog(Str(msg), Or(std::move(action)), Or(std::move(canleAction)), Str(title), Str(confire), Str(cancle));
      }>("OpenConfirCancleDialog")
      .Method<[](CSUIManager& m, std::optional<std::string> msg, Action action, Action canleAction,
                 std::optional<std::string> title, std::optional<std::string> confire, std::optional<std::string> cancle) {
        m.OpenWeiHuDialog(Str(msg), Or(std::move(action)), Or(std::move(canleAction)), Str(title), Str(confire), Str(cancle));
      }>("OpenWeiHuDialog")
      .Method<[](CSUIManager& m, const ui::AppConfiguration& conf, int64_t confTime) { m.RefreshWeiHu(conf, confTime); }>(
          "RefreshWeiHu")
      .Method<&CSUIManager::CloseWeiHu>("CloseWeiHu");
  lua::RegisterComponentType("CSUIManager", [] { return std::make_shared<CSUIManager>(); });
}

}  // namespace shell_lua
