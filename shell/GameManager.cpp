#include "shell/GameManager.h"

#include "ads/GoogleAdMobController.h"
#include "content/BookUpdateManager.h"
#include "content/TransientPrompt.h"
#include "device/DesktopActivity.h"
#include "device/DeviceInteract.h"
#include "publisher/AgreementSigningBehaviour.h"
#include "publisher/AppRatingBehaviour.h"
#include "publisher/EventCollection.h"
#include "publisher/PemvoSDKComponent.h"
#include "net/NetComponent.h"
#include "net/NetWorkManager.h"
#include "web/AsyncImageDownload.h"
#include "web/WebRequestManager.h"
#include "publisher/PemvoSDKMgr.h"
#include "ui/CSUIManager.h"
#include "ui/MessageDialog.h"
#include "update/MoudleManager.h"
#include "update/ResUpdateManager.h"
#include "engine/log.h"

namespace app {

GameManager::ScriptHostHooks GameManager::scriptHostHooks;

GameManager::GameManager() {
  InitManager(gameMarName, _gameMar);
  // The module loader keeps the module-init object in MInitLuaTable, and the update flow starts
  // the game through the hub.
  update::MoudleManager::SetInitSlot(&MInitLuaTable);
  update::ResUpdateManager::SetStartGameHook([] { GameManager::Instance()->StartGame(); });
  // The content classes' transient prompt is the UI shell's SysPrompt.
  content::TransientPrompt::show = [](const std::string& text) { ui::SysPrompt::ShowSysPrompt(text); };
  content::TransientPrompt::hide = [] { ui::SysPrompt::HideSysPrompt(); };
  // A toast of the device bridge is that prompt too (its log line stays).
  device::DesktopNativeUtils::toastShown = [](const std::string& text) { ui::SysPrompt::ShowSysPrompt(text); };
}

// The hub object belongs to the scene for the whole process; the hub never destroys it.
GameManager::~GameManager() {
  update::MoudleManager::SetInitSlot(nullptr);
  update::ResUpdateManager::SetStartGameHook(nullptr);
  content::TransientPrompt::show = nullptr;
  content::TransientPrompt::hide = nullptr;
  device::DesktopNativeUtils::toastShown = nullptr;
}

void GameManager::InitManager(std::string_view marName, std::shared_ptr<eng::GameObject>& objMar) {
  if (!eng::IsNull(objMar)) return;
  if (auto found = eng::GameObject::Find(marName)) {
    objMar = std::move(found);  // used as it is, not moved out of its scene
    return;
  }
  objMar = eng::GameObject::Create(std::string(marName));
  eng::GameObject::DontDestroyOnLoad(objMar);
}

void GameManager::Init() {
  // The core managers in their fixed order; each runs its own creation steps as it is added.
  // A second Init adds nothing (AddOnecComponent gives none) and keeps the managers it has:
  // store each one with keep(field, AddOnecComponent<T>()).
  auto keep = [](auto& field, auto added) {
    if (added) field = std::move(added);
  };
  // The maintenance notice reloads the remote configuration through the publisher SDK.
  ui::CSUIManager::SetHooks({[] { PemvoSDKMgr::Instance()->LoadConfig(); }, nullptr});
  keep(_uiMar, AddOnecComponent<ui::CSUIManager>());             // UI manager (ui/)
  // The script host is attached by the layer above (host/), which installs the hook:
  if (scriptHostHooks.attach) keep(_luaMar, scriptHostHooks.attach(*this));  // script host (script/)
  keep(_resMar, AddOnecComponent<update::ResUpdateManager>());    // resource update flow (update/)
  keep(_bookMar, AddOnecComponent<content::BookUpdateManager>());  // book catalogue loader (content/)
  // The book catalogue hands over to the update flow once both of its files are stored.
  if (_bookMar) _bookMar->startResourceUpdate = [this] {
    if (!eng::IsNull(_resMar)) _resMar->Init();
  };
  keep(_netCompt, AddOnecComponent<net::NetComponent>());         // network component (net/)
  keep(_asyncImage, AddOnecComponent<web::AsyncImageDownload>()); // image download and cache (web/)
  AddOnecComponent<device::DeviceInteract>();                   // device bridge (device/)
  AddOnecComponent<web::WebRequestManager>();                   // HTTP request manager (web/)
  _gameLog = AddOnecComponent<::app::GameLog>();                   // log capture (publisher/)
  InitManager(gameMarName, _gameMar);
}

void GameManager::InitPemvoSDK(OnInitComplete initDelegate) {
  eng::Log::Info("PemvoSDKMain init.");
  if (sHasInit) {
    eng::Log::Info("PemvoSDKMain has inited.");
    if (initDelegate) initDelegate();
    return;
  }
  if (sInitDelegate) {
    // A second call while the first is still pending: both callbacks run at completion, and the
    // components are not added twice.
    sInitDelegate = [first = std::move(sInitDelegate), second = std::move(initDelegate)] {
      first();
      if (second) second();
    };
    return;
  }
  sInitDelegate = [this, initDelegate = std::move(initDelegate)] {
    eng::Log::Info("PemvoSDKMain InitDelegate");
    sHasInit = true;
    if (initDelegate) initDelegate();
  };
  _sdkCompt = AddOnecComponent<PemvoSDKComponent>();
  if (_sdkCompt) _sdkCompt->startCallback = [this] {
    if (auto callback = sInitDelegate) callback();  // a copy: the callback may re-arm the field
  };
  eng::Log::Info("PemvoSDKMain init finished.");
  _agreementCompt = AddOnecComponent<AgreementSigningBehaviour>();  // agreements (publisher/)
  _appRatingCompt = AddOnecComponent<AppRatingBehaviour>();         // app rating (publisher/)
  _adMobController = AddOnecComponent<ads::GoogleAdMobController>();  // rewarded ads (ads/)
}

void GameManager::StartGame() {
  // Once per process: a later update run (the book catalogue ends with one) loads module 1 again,
  // and starting the network manager again would drop the live game-server connection.
  if (gameStarted_) {
    eng::Log::Info("GameManager.StartGame: the game runs already");
    return;
  }
  gameStarted_ = true;
  net::NetWorkManager::Instance()->OnStart();  // network manager (net/)
  // The script host (script/), the first call into the scripts: luaMar.InitLuaEnv().
  if (scriptHostHooks.start) scriptHostHooks.start(*this);
  else eng::Log::Warning("GameManager.StartGame: no script host is built in yet");
}

}  // namespace app
