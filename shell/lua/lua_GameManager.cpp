// GameManager for scripts: GameManager.Instance, the hub object and the landed managers, the
// start-up steps, and the fields the module loader and the scripts use. The generic and by-ref
// members take the forms scripts can call:
//   hub:AddOnecComponent("LuaComponent")     the new component, or nil when the hub has one
//   obj = hub:InitManager("Name", obj)       the object found or made (obj when it is alive)
// A subsystem that lands a manager of the hub adds its property here (and its row in the
// exposure table of tests/host).
#include "shell/GameManager.h"

#include <functional>
#include <optional>
#include <string>

#include "ads/GoogleAdMobController.h"
#include "content/BookUpdateManager.h"
#include "publisher/AgreementSigningBehaviour.h"
#include "publisher/AppRatingBehaviour.h"
#include "publisher/EventCollection.h"
#include "publisher/PemvoSDKComponent.h"
#include "net/NetComponent.h"
#include "lua/binder/binder.h"
#include "lua/engine/lua_engine.h"
#include "host/LuaManager.h"
#include "shell/lua/ShellBindings.h"
#include "web/AsyncImageDownload.h"
#include "ui/CSUIManager.h"
#include "update/ResUpdateManager.h"

namespace shell_lua {

namespace {
using app::GameManager;

std::shared_ptr<eng::Component> AddOnecComponent(GameManager& g, const std::string& type) {
  const std::shared_ptr<eng::GameObject>& hub = g.HubObject();
  if (hub->GetComponentByTypeName(type)) return nullptr;
  return lua::AddComponentByName(*hub, type);
}

std::shared_ptr<eng::GameObject> InitManager(GameManager& g, const std::string& marName,
                                             std::shared_ptr<eng::GameObject> objMar) {
  g.InitManager(marName, objMar);
  return objMar;
}
}  // namespace

void OpenGameManager(lua::Binder& binder) {
  binder.Class<GameManager>("GameManager")
      .StaticProperty<[] { return GameManager::Instance(); }>("Instance")
      .Constant("gameMarName", std::string(GameManager::gameMarName))
      .Method<&GameManager::Init>("Init")
      .Method<[](GameManager& g, std::optional<std::function<void()>> done) {
        g.InitPemvoSDK(done ? std::move(*done) : GameManager::OnInitComplete());
      }>("InitPemvoSDK")
      .Method<&GameManager::StartGame>("StartGame")
      .Method<&InitManager>("InitManager")
      .Method<&AddOnecComponent>("AddOnecComponent")
      .Property<[](GameManager& g) { return g.gameManager(); }>("gameManager")
      .Property<[](GameManager& g) { return g.luaMar(); }>("luaMar")
      .Property<[](GameManager& g) { return g.bookMar(); }>("bookMar")
      .Property<[](GameManager& g) { return g.uiMar(); }>("uiMar")
      .Property<[](GameManager& g) { return g.resMar(); }>("resMar")
      .Property<[](GameManager& g) { return g.netCompt(); }>("netCompt")
      .Property<[](GameManager& g) { return g.sdkCompt(); }>("sdkCompt")
      .Property<[](GameManager& g) { return g.AsyncImage(); }>("AsyncImage")
      .Property<[](GameManager& g) { return g.AgreementCompt(); }>("AgreementCompt")
      .Property<[](GameManager& g) { return g.AppRatingCompt(); }>("AppRatingCompt")
      .Property<[](GameManager& g) { return g.GameLog(); }>("GameLog")
      .Property<[](GameManager& g) { return g.AdMobController(); }>("AdMobController")
      .Property<&GameManager::MInitLuaTable>("MInitLuaTable")
      .Property<&GameManager::MInitGcAction>("MInitGcAction")
      .Property<&GameManager::sHasInit>("sHasInit")
      .Property<[](GameManager& g) {
                  std::optional<std::function<void()>> fn;
                  if (g.sInitDelegate) fn = g.sInitDelegate;
                  return fn;
                },
                [](GameManager& g, std::optional<std::function<void()>> fn) {
                  g.sInitDelegate = fn ? std::move(*fn) : GameManager::OnInitComplete();
                }>("sInitDelegate");
}

}  // namespace shell_lua
