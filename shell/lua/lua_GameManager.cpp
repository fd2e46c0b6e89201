// GameManager for scripts: GameManager.Instance, the hub object and the landed managers, the
// start-up steps, and the fields the module loader and the scripts use.
#include "shell/GameManager.h"

#include "publisher/PemvoSDKComponent.h"
#include "net/NetComponent.h"
#include "lua/binder/binder.h"
#include "host/LuaManager.h"
#include "shell/lua/ShellBindings.h"
#include "web/AsyncImageDownload.h"

namespace shell_lua {

void OpenGameManager(lua::Binder& binder) {
  using app::GameManager;
  binder.Class<app::PemvoSDKComponent>("PemvoSDKComponent")
      .Base<eng::Behaviour>()
      .Method<[](app::PemvoSDKComponent& c, std::function<void()> action) { c.RunInMainThread(std::move(action)); }>(
          "RunInMainThread");

  binder.Class<GameManager>("GameManager")
      .StaticProperty<[] { return GameManager::Instance(); }>("Instance")
      .Constant("gameMarName", std::string(GameManager::gameMarName))
      .Method<&GameManager::Init>("Init")
      .Method<[](GameManager& g, std::optional<std::function<void()>> done) {
        g.InitPemvoSDK(done ? std::move(*done) : GameManager::OnInitComplete());
      }>("InitPemvoSDK")
      .Method<&GameManager::StartGame>("StartGame")
      .Property<[](GameManager& g) { return g.gameManager(); }>("gameManager")
      .Property<[](GameManager& g) { return g.luaMar(); }>("luaMar")
      .Property<[](GameManager& g) { return g.netCompt(); }>("netCompt")
      .Property<[](GameManager& g) { return g.sdkCompt(); }>("sdkCompt")
      .Property<[](GameManager& g) { return g.AsyncImage(); }>("AsyncImage")
      .Property<&GameManager::MInitLuaTable>("MInitLuaTable")
      .Property<&GameManager::MInitGcAction>("MInitGcAction")
      .Property<&GameManager::sHasInit>("sHasInit");
}

}  // namespace shell_lua
