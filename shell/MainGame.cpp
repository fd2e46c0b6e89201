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
#include "engine/settings_store.h"
#include "engine/time.h"
#include "engine/web/web_request.h"
#include "content/BookResDownLoadManager.h"
#include "publisher/AgreementSigningBehaviour.h"
#include "publisher/AppRatingBehaviour.h"
#include "publisher/EventCollection.h"
#include "publisher/PemvoSDKListener.h"
#include "sdk/publisher/PemvoSDKRunningTimeConfig.h"
#include "sdk/publisher/PemvoTypes.h"
#include "shell/RemoteConfig.h"
#include "update/ResUpdateManager.h"
#include "ui/CSUIManager.h"
#include "ui/MessageDialog.h"
#include "web/WebRequestManager.h"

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

namespace {

// The configuration as the maintenance notice reads it.
ui::AppConfiguration ToUiConfiguration(const pemvo::PemvoPrimaryAppConf& conf) {
  ui::AppConfiguration c;
  c.rawJson = conf.GetRawString();
  if (auto m = conf.GetMaintenance()) {
    c.gameMaintenance.state = m->State;
    if (m->TimePeriod && m->TimePeriod->StartAt)
      c.gameMaintenance.start = ui::MaintenanceTime{m->TimePeriod->StartAt->Timestamp, m->TimePeriod->StartAt->ToString()};
    if (m->TimePeriod && m->TimePeriod->EndAt)
      c.gameMaintenance.end = ui::MaintenanceTime{m->TimePeriod->EndAt->Timestamp, m->TimePeriod->EndAt->ToString()};
  }
  return c;
}

std::string Clip(const std::string& text) {
  constexpr size_t kMax = 4096;
  return text.size() <= kMax ? text : text.substr(0, kMax) + "... (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace

void MainGame::ConfigFailed(const eng::ValueArray& args) { HandleConfig(args, false); }

void MainGame::ConfigSucc(const eng::ValueArray& args) { HandleConfig(args, true); }

void MainGame::HandleConfig(const eng::ValueArray& args, bool fresh) {
  PemvoSDKConfig::InitEndTime = static_cast<float>(eng::Time::realtimeSinceStartup());
  eng::Log::Info(std::string("MainGame: the remote configuration ") + (fresh ? "arrived" : "failed; the cached copy is used") +
                 " after " + std::to_string(PemvoSDKConfig::InitEndTime - PemvoSDKConfig::InitStartTime) + " s");
  pemvo::AppConfPtr conf;
  if (fresh) {
    conf = std::dynamic_pointer_cast<pemvo::PemvoPrimaryAppConf>(args.empty() ? nullptr : args[0].AsObject());
  } else if (auto backup = std::dynamic_pointer_cast<pemvo::PemvoPrimaryAppConfBackup>(args.empty() ? nullptr : args[0].AsObject())) {
    conf = backup->appconf;
  }
  const auto time = std::dynamic_pointer_cast<pemvo::PemvoEasternStandardTime>(args.size() > 1 ? args[1].AsObject() : nullptr);
  const int64_t now = time ? time->Timestamp : pemvo::PemvoSDKRunningTimeConfig::ClientNow();
  if (!conf) {
    // No usable configuration: nothing is read and no dialog is touched.
    if (fresh) eng::Log::Error("MainGame.ConfigSucc: the event carries no configuration; the login address is asked for as it is");
    RequestAddress();
    InitSdkViews();
    return;
  }

  const std::string lastLogin = eng::PlayerPrefs::GetString(std::string(AppConfig::AppPrefix) + "PemvoSDKLastLoginId");
  const bool whiteListed = ApplyRemoteConfig(conf->GetRawString(), now, lastLogin);
  GameConfig::LoginURL = ChooseLoginServer(eng::Application::version());

  const auto maintenance = conf->GetMaintenance();
  std::optional<int64_t> startAt, endAt;
  if (maintenance && maintenance->TimePeriod) {
    if (maintenance->TimePeriod->StartAt) startAt = maintenance->TimePeriod->StartAt->Timestamp;
    if (maintenance->TimePeriod->EndAt) endAt = maintenance->TimePeriod->EndAt->Timestamp;
  }
  const std::string state = maintenance ? maintenance->State : std::string();
  if (InMaintenance(state, startAt, endAt, whiteListed, now)) {
    eng::Log::Info("MainGame: maintenance; the login address waits for its end");
    if (const auto& ui = GameManager::Instance()->uiMar(); !eng::IsNull(ui)) ui->RefreshWeiHu(ToUiConfiguration(*conf), now);
    else eng::Log::Error("MainGame: no UI manager to show the maintenance notice");
    InitSdkViews();
    return;
  }
  if (fresh || state == "1") {
    if (const auto& ui = GameManager::Instance()->uiMar(); !eng::IsNull(ui)) ui->CloseWeiHu();
  }
  RequestAddress();
  InitSdkViews();
}

void MainGame::InitSdkViews() {
  GameManager* hub = GameManager::Instance();
  if (const auto& agreements = hub->AgreementCompt(); !eng::IsNull(agreements)) agreements->InitView();
  if (const auto& rating = hub->AppRatingCompt(); !eng::IsNull(rating)) rating->InitView();
  PemvoSDKMgr::Instance()->SDKInitVusk();
}

void MainGame::Weihufinish(const eng::ValueArray&) { RequestAddress(); }

void MainGame::RequestAddress() {
  if (requestInFlight_) {
    eng::Log::Info("MainGame: a login-address request is on its way already");
    return;
  }
  web::WebRequestManager* requests = web::WebRequestManager::Instance();
  if (!requests) {
    FailedAddress("there is no WebRequestManager");
    return;
  }
  requestInFlight_ = true;
  std::weak_ptr<eng::Object> self = shared_from_this();
  requests->Get(GameConfig::requstUrl(), [this, self](std::shared_ptr<eng::WebRequest> uwr) {
    if (auto alive = self.lock(); alive && alive->IsAlive()) HttpPostRequest(uwr);
  });
}

void MainGame::FailedAddress(const std::string& why) {
  StartCoroutine(Itor_RequestAddress());
  eng::Log::Warning("Error HttpPost: " + why);
  ui::SysPrompt::ShowSysPrompt("Network error");
}

void MainGame::HttpPostRequest(const std::shared_ptr<eng::WebRequest>& uwr) {
  requestInFlight_ = false;
  const auto& handler = uwr ? uwr->downloadHandler() : nullptr;
  if (!uwr || uwr->isNetworkError() || uwr->isHttpError()) {
    FailedAddress(handler ? Clip(handler->text()) : (uwr ? uwr->error() : std::string("no request")));
    return;
  }
  if (!handler || handler->data().size() > maxAnswerBytes) {
    FailedAddress("the answer is " + (handler ? "bigger than " + std::to_string(maxAnswerBytes) + " bytes" : std::string("missing")));
    return;
  }
  const std::string text = handler->text();
  eng::Log::Info(Clip(text));
  std::string error;
  const auto answer = ReadLoginAddress(text, AppConfig::OsDir(), eng::Application::version(), &error);
  if (!answer) {
    FailedAddress(error);
    return;
  }
  ApplyLoginAddress(*answer, netType);
  content::BookResDownLoadManager::Instance()->SetBaseURL(GameConfig::CdnResUrl);
  EventCollectionHelper::Instance()->Init();
  ExperimentalEventCollectionHelper::Instance()->Init();
  PemvoSDKMgr::Instance()->GetTavrin()->QuickLogin(PemvoSDKListener::Instance());
  if (const auto& flow = GameManager::Instance()->resMar(); !eng::IsNull(flow)) flow->Init();
  else eng::Log::Error("MainGame: the hub has no ResUpdateManager; the update flow does not start");
}

eng::Routine MainGame::Itor_RequestAddress() {
  co_await eng::WaitForSeconds(waitRequestTime);
  RequestAddress();
}

}  // namespace app
