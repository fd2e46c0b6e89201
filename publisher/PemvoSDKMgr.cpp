#include "publisher/PemvoSDKMgr.h"

#include <string>

#include "core/GameEvent.h"
#include "core/PemvoSDKConfig.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/settings_store.h"
#include "engine/time.h"
#include "publisher/PemvoSDKComponent.h"
#include "publisher/PemvoSDKListener.h"
#include "publisher/QorConfigurationProvider.h"
#include "sdk/facebook/FB.h"

namespace app {

PemvoSDKMgr::PemvoSDKMgr()
    : appConfDelegate_([](pemvo::AppConfPtr conf, pemvo::TimePtr serverTime) {
        GameEvent::SendEvent(GameEventType::SDKInit_ConfigSucc, {eng::Value(conf), eng::Value(serverTime)});
      }),
      backupDelegate_([](pemvo::BackupPtr backup, pemvo::TimePtr clientTime, pemvo::PemvoErrorPtr) {
        GameEvent::SendEvent(GameEventType::SDKInit_ConfigFailed, {eng::Value(backup), eng::Value(clientTime)});
      }) {}

PemvoSDKMgr::~PemvoSDKMgr() = default;

void PemvoSDKMgr::InitSDK() {
  const std::string language = eng::PlayerPrefs::GetString("Language");
  PemvoSDKConfig::GameId = PemvoSDKConfig::Android_EN_GH;
  if (eng::Application::platform() == eng::RuntimePlatform::IPhonePlayer)
    PemvoSDKConfig::GameId = language == "cn" ? PemvoSDKConfig::IOS_CN_GH : PemvoSDKConfig::IOS_EN_GH;
  else
    PemvoSDKConfig::GameId = language == "cn" ? PemvoSDKConfig::Android_CN_GH : PemvoSDKConfig::Android_EN_GH;
  eng::Log::Info("1.初始化 PemvoSDK");
  ResetTavrin(PemvoSDKConfig::GameId);
  provider = std::make_shared<QorConfigurationProvider>(PemvoSDKConfig::GameId, PemvoSDKComponent::Current(),
                                                        PemvoSDKListener::Instance());
  auto t = GetTavrin();
  t->SetSessionErrorListener(PemvoSDKListener::Instance());
  t->SetAdvertisingListener(PemvoSDKListener::Instance());
  t->Initialize(PemvoSDKConfig::ConfName(), PemvoSDKListener::Instance());
}

std::shared_ptr<pemvo::Tavrin> PemvoSDKMgr::GetTavrin() {
  if (!tavrin) tavrin = std::make_shared<pemvo::Tavrin>(provider);
  return tavrin;
}

void PemvoSDKMgr::ResetTavrin(const std::string& newgameId) {
  if (!tavrin) return;
  tavrin->Uninitialize(newgameId);
  tavrin.reset();
}

void PemvoSDKMgr::SetConfigurationProvider(std::shared_ptr<pemvo::PemvoConfigurationProvider> prov) {
  provider = std::move(prov);
}

void PemvoSDKMgr::LoadConfig() {
  GetTavrin()->GetPreparedAppConfLoader()->LoadPrimaryConfig(PemvoSDKConfig::ConfName(), appConfDelegate_,
                                                             backupDelegate_);
}

void PemvoSDKMgr::SDKInitVusk() {
  pemvo::PemvoImageLoaderHelper::InitImageLoader();
  auto vusk = GetTavrin()->GetPreparedVuskybrid();
  vusk->SetUnreadMessageCountDelegate(
      [](int32_t n) { GameEvent::SendEvent(GameEventType::Vusk_NewMessage, {eng::Value(n)}); });
  vusk->SetNotificationsEnabledInGame(true);
}

void PemvoSDKMgr::SDKShowVusk() {
  GetTavrin()->GetPreparedVuskybrid()->ShowPanel([](pemvo::PemvoErrorPtr error) {
    if (pemvo::Failed(error)) eng::Log::Info(std::string(43, '^') + error->GetCode());
  });
}

void PemvoSDKMgr::CheckCandidateByPemvoAccount() {
  auto scene = GetTavrin()->GetPreparedAccountManagementGuideline()->GetAccountLoginScene()->GetPemvoAccountLoginScene();
  scene->SetBehavior(pemvo::PemvoAccountLoginBehavior::Browser);
  scene->CheckCandidate([](pemvo::PemvoErrorPtr error, std::shared_ptr<pemvo::PemvoAccountLoginResult> result) {
    if (pemvo::Failed(error) || !result) eng::Log::Info("检测出错，直接当做登录失败。");
    else if (result->HasBound()) eng::Log::Info("已绑定,直接登录。");
    else eng::Log::Info("未绑定。");
  });
}

void PemvoSDKMgr::InitFaceBook() {
  if (facebook::FB::IsInitialized()) {
    facebook::FB::ActivateApp();
    return;
  }
  eng::Log::Info("facebook Init");
  facebook::FB::Init(
      [] {
        if (facebook::FB::IsInitialized()) {
          facebook::FB::ActivateApp();
          eng::Log::Info("facebook ActivateApp");
        } else {
          eng::Log::Error("Failed to Initialize the Facebook SDK");
        }
      },
      [](bool isGameShown) {
        eng::Log::Info(isGameShown ? "facebook: the app is shown" : "facebook: the app is covered");
        eng::Time::SetTimeScale(isGameShown ? 1 : 0);
      });
}

}  // namespace app
