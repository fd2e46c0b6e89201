#include "shell/MainGame.h"

#include "ui/Multiple.h"

#include "core/AppConfig.h"
#include "core/GameConfig.h"
#include "core/GameEvent.h"
#include "shell/GameManager.h"
#include "core/HttpClientSettings.h"
#include "core/PemvoSDKConfig.h"
#include "publisher/PemvoSDKMgr.h"
#include "publisher/PemvoSDKRunningTimeConfig.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/time.h"

namespace app {

void MainGame::Awake() {
  // 1. The download workers' HTTP stack may open up to 100 connections per server.
  HttpClientSettings::SetDefaultConnectionLimit(100);
  // 2. Environment and content modes.
  GameConfig::serverNetType = netType;
  AppConfig::LuaBundleMode = useLuaABMode;
  AppConfig::ResBundleMode = useResABMode;
  // 3. The screen never dims or sleeps.
  eng::Application::SetNeverSleep(true);
  // 4. Publisher SDK switches.
  PemvoSDKConfig::USETESTCONF = PemvoSDK_USETESTCONF;
  PemvoSDKRunningTimeConfig::ENABLE_LOG = OpenPemvoLog;
  // 5. Frame rate.
  eng::Application::SetTargetFrameRate(AppConfig::GameFrameRate);
  // 6. Built-in texts.
  ui::Multiple::InitValueDic();
  // 7. The manager hub.
  GameManager::Instance()->Init();
  // 8. Configuration events.
  GameEvent::RegisterEvent(kBusOwner, GameEventType::SDKInit_ConfigFailed,
                           [this](const eng::ValueArray& args) { ConfigFailed(args); });
  GameEvent::RegisterEvent(kBusOwner, GameEventType::SDKInit_ConfigSucc,
                           [this](const eng::ValueArray& args) { ConfigSucc(args); });
  GameEvent::RegisterEvent(kBusOwner, GameEventType::Weihu_finish,
                           [this](const eng::ValueArray& args) { Weihufinish(args); });
}

void MainGame::Start() { StartCoroutine(SDKStartRoutine()); }

eng::Routine MainGame::SDKStartRoutine() {
  co_await eng::WaitForEndOfFrame{};
  PemvoSDKConfig::InitStartTime = static_cast<float>(eng::Time::realtimeSinceStartup());
  GameManager::Instance()->InitPemvoSDK([] { PemvoSDKMgr::Instance()->InitSDK(); });
  co_await eng::WaitForEndOfFrame{};
  PemvoSDKMgr::Instance()->InitFaceBook();
}

void MainGame::OnDestroy() { GameEvent::RemoveEvent(kBusOwner); }

// The remote-configuration handling (server choice, maintenance, login-address request) is
// built on top of the request manager and the dialogs; until then the handlers only report.
void MainGame::ConfigFailed(const eng::ValueArray& args) {
  eng::Log::Warning("MainGame.ConfigFailed: " + std::to_string(args.size()) +
                    " arguments; remote configuration handling is not built in yet");
}

void MainGame::ConfigSucc(const eng::ValueArray& args) {
  eng::Log::Warning("MainGame.ConfigSucc: " + std::to_string(args.size()) +
                    " arguments; remote configuration handling is not built in yet");
}

void MainGame::Weihufinish(const eng::ValueArray& args) {
  eng::Log::Warning("MainGame.Weihufinish: the login-address request is not built in yet");
}

}  // namespace app
