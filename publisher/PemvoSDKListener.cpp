#include "publisher/PemvoSDKListener.h"

#include "core/GameEvent.h"
#include "core/PemvoSDKConfig.h"
#include "engine/log.h"
#include "sdk/publisher/PemvoAccount.h"

namespace app {

std::shared_ptr<pemvo::PemvoGameCharacter> PemvoSDKListener::GetGameCharacter() {
  return std::make_shared<pemvo::PemvoGameCharacter>("mock charId", "mock charName", "mock charlevel");
}

std::shared_ptr<pemvo::PemvoGameServer> PemvoSDKListener::GetGameServer() {
  return std::make_shared<pemvo::PemvoGameServer>(0, "mock lineId");
}

void PemvoSDKListener::OnInitialized(pemvo::AppConfPtr primaryConfig, pemvo::TimePtr serverTime) {
  GameEvent::SendEvent(GameEventType::SDKInit_ConfigSucc, {eng::Value(primaryConfig), eng::Value(serverTime)});
}

void PemvoSDKListener::OnFailback(pemvo::BackupPtr primaryConfig, pemvo::TimePtr clientDatetime) {
  GameEvent::SendEvent(GameEventType::SDKInit_ConfigFailed, {eng::Value(primaryConfig), eng::Value(clientDatetime)});
}

void PemvoSDKListener::OnLoggedIn(pemvo::SessionPtr session) {
  GameEvent::SendEvent(GameEventType::SDKLogin_AutoLoginSucc, {eng::Value(session)});
  GameEvent::SendEvent(GameEventType::Vusk_LoadingShow, {eng::Value(session)});
  PemvoSDKConfig::QuickLoginSuc = true;
}

void PemvoSDKListener::OnError(pemvo::PemvoErrorPtr error, std::shared_ptr<pemvo::PemvoAlertAction>) {
  GameEvent::SendEvent(GameEventType::SDKLogin_AutoLoginFailed, {eng::Value(error)});
  PemvoSDKConfig::QuickLoginSuc = false;
}

void PemvoSDKListener::OnSessionInvalidated(pemvo::PemvoErrorPtr, std::shared_ptr<pemvo::PemvoAccountManagementGuideline>,
                                            pemvo::SessionPtr previousSession, bool) {
  PemvoSDKConfig::sesionError = true;
  GameEvent::SendEvent(GameEventType::SDKInit_SessionExpired, {eng::Value(previousSession)});
}

void PemvoSDKListener::OnBanned(std::shared_ptr<pemvo::PemvoAccountManagementGuideline>, pemvo::SessionPtr previousSession) {
  PemvoSDKConfig::Banned = true;
  GameEvent::SendEvent(GameEventType::SDKInit_AccountNotAllow, {eng::Value(previousSession)});
}

void PemvoSDKListener::ShouldInitialize() { eng::Log::Info("AD-ShouldInitialize"); }
void PemvoSDKListener::OnLaunch(pemvo::SessionPtr) { eng::Log::Info("AD-OnLaunch"); }
bool PemvoSDKListener::OnInstall() {
  eng::Log::Info("AD-OnInstall");
  return true;
}
bool PemvoSDKListener::OnSignUp(pemvo::SessionPtr) { return true; }
bool PemvoSDKListener::OnDayTwoRetension(pemvo::SessionPtr) { return true; }

pemvo::SessionPtr QorAccountManagerGuidelineCompatProxy::GetPemvoSession() { return pemvo::PemvoSession::Current(); }

std::vector<pemvo::PemvoLoginType> QorAccountManagerGuidelineCompatProxy::GetSupportedLoginTypes() {
  using T = pemvo::PemvoLoginType;
  return {T::Guest, T::Facebook, T::PemvoAccount, T::GooglePlus};
}

}  // namespace app
