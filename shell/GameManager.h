// The manager hub: owns the persistent scene object "GameManager" and the long-lived manager
// components on it; the rest of the shell and the scripts reach the managers through its
// read-only properties. Main thread (Instance() itself may be called from any thread).
//
// Managers whose subsystems have not landed yet keep their field and property here with a forward
// declaration; GameManager.cpp marks their slot in Init / InitPemvoSDK / StartGame. A subsystem
// lands its manager by replacing the slot comment with its line (plus its header and its library
// in app_shell's DEPS); if its namespace differs from the one guessed below, it fixes the forward
// declaration too.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "core/Singleton.h"
#include "engine/object.h"
#include "engine/value.h"

namespace ui { class CSUIManager; }
namespace script { class LuaManager; }
namespace content { class BookUpdateManager; }
namespace update { class ResUpdateManager; }
namespace net { class NetComponent; }
namespace web { class AsyncImageDownload; }
namespace ads { class GoogleAdMobController; }

namespace app {

class PemvoSDKComponent;
class AgreementSigningBehaviour;
class AppRatingBehaviour;
class GameLog;

class GameManager : public Singleton<GameManager> {
 public:
  using OnInitComplete = std::function<void()>;
  static constexpr std::string_view gameMarName = "GameManager";

  ~GameManager();

  // Adds the core managers to the hub object, in their fixed order.
  void Init();
  // Adds the SDK-side components and arms the completion callback (see GameManager.cpp).
  void InitPemvoSDK(OnInitComplete initDelegate);
  // Starts the network manager, then the script environment (the first call into the scripts).
  void StartGame();
  // Finds the scene object `marName`, or creates it and keeps it across scene loads; nothing
  // happens while objMar is set (and alive).
  void InitManager(std::string_view marName, std::shared_ptr<eng::GameObject>& objMar);
  // Adds one T to the hub object and returns it; none (nothing added) when it already has a T.
  template <class T>
  std::shared_ptr<T> AddOnecComponent() {
    InitManager(gameMarName, _gameMar);
    if (_gameMar->GetComponent<T>()) return nullptr;
    return _gameMar->AddComponent<T>();
  }

  // The hub object, found or made again first when it is gone (InitManager).
  const std::shared_ptr<eng::GameObject>& HubObject() {
    InitManager(gameMarName, _gameMar);
    return _gameMar;
  }

  // Read-only properties.
  const std::shared_ptr<eng::GameObject>& gameManager() const { return _gameMar; }
  const std::shared_ptr<update::ResUpdateManager>& resMar() const { return _resMar; }
  const std::shared_ptr<content::BookUpdateManager>& bookMar() const { return _bookMar; }
  const std::shared_ptr<script::LuaManager>& luaMar() const { return _luaMar; }
  const std::shared_ptr<net::NetComponent>& netCompt() const { return _netCompt; }
  const std::shared_ptr<ui::CSUIManager>& uiMar() const { return _uiMar; }
  const std::shared_ptr<PemvoSDKComponent>& sdkCompt() const { return _sdkCompt; }
  const std::shared_ptr<AgreementSigningBehaviour>& AgreementCompt() const { return _agreementCompt; }
  const std::shared_ptr<AppRatingBehaviour>& AppRatingCompt() const { return _appRatingCompt; }
  const std::shared_ptr<ads::GoogleAdMobController>& AdMobController() const { return _adMobController; }
  const std::shared_ptr<web::AsyncImageDownload>& AsyncImage() const { return _asyncImage; }
  const std::shared_ptr<::app::GameLog>& GameLog() const { return _gameLog; }

  // Public fields the scripts read and write.
  std::shared_ptr<eng::ScriptRef> MInitLuaTable;  // set and released by the module loader
  std::shared_ptr<eng::ScriptRef> MInitGcAction;  // kept for the scripts; the shell never touches it
  bool sHasInit = false;                          // the publisher SDK start has completed
  OnInitComplete sInitDelegate;                   // the pending SDK completion callback

  // The script host sits above app/, so the top layer (the player, luarun) installs how the hub
  // attaches it and starts it. Without hooks Init attaches no LuaManager and StartGame only logs.
  struct ScriptHostHooks {
    // Adds the LuaManager to the hub object (AddOnecComponent); the result goes to luaMar.
    std::shared_ptr<script::LuaManager> (*attach)(GameManager& hub) = nullptr;
    // Starts the script environment of luaMar (InitLuaEnv).
    void (*start)(GameManager& hub) = nullptr;
  };
  static void SetScriptHostHooks(ScriptHostHooks hooks) { scriptHostHooks = hooks; }
  static bool HasScriptHostHooks() { return scriptHostHooks.attach && scriptHostHooks.start; }

  // Drops the instance, so the next Instance() builds a fresh hub (tests: one per eng::Engine).
  static void ResetForTests() { DestroyInstance(); }

 private:
  friend class Singleton<GameManager>;
  GameManager();
  static ScriptHostHooks scriptHostHooks;

  std::shared_ptr<eng::GameObject> _gameMar;
  std::shared_ptr<update::ResUpdateManager> _resMar;
  std::shared_ptr<content::BookUpdateManager> _bookMar;
  std::shared_ptr<script::LuaManager> _luaMar;
  std::shared_ptr<net::NetComponent> _netCompt;
  std::shared_ptr<ui::CSUIManager> _uiMar;
  std::shared_ptr<PemvoSDKComponent> _sdkCompt;
  std::shared_ptr<AgreementSigningBehaviour> _agreementCompt;
  std::shared_ptr<AppRatingBehaviour> _appRatingCompt;
  std::shared_ptr<ads::GoogleAdMobController> _adMobController;
  std::shared_ptr<web::AsyncImageDownload> _asyncImage;
  std::shared_ptr<::app::GameLog> _gameLog;
  bool gameStarted_ = false;  // StartGame ran
};

}  // namespace app
