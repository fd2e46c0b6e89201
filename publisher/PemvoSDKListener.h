// The one object that hears the publisher SDK for the app: each SDK callback becomes an event on
// the bus (the start-up handlers, the loading screen and the scripts react), the account state goes
// into PemvoSDKConfig's flags, and the SDK's questions about the player get placeholder answers.
// Main thread (the SDK calls it there).
#pragma once

#include <vector>

#include "core/Singleton.h"
#include "sdk/publisher/PemvoListeners.h"

namespace app {

class PemvoSDKListener final : public Singleton<PemvoSDKListener>,
                               public pemvo::PemvoGameDelegate,
                               public pemvo::PemvoInitializationListener,
                               public pemvo::PemvoQuickLoginListener,
                               public pemvo::PemvoSessionErrorListener,
                               public pemvo::PemvoAdvertisingListener {
 public:
  std::shared_ptr<pemvo::PemvoGameCharacter> GetGameCharacter() override;
  std::shared_ptr<pemvo::PemvoGameServer> GetGameServer() override;
  void OnInitialized(pemvo::AppConfPtr primaryConfig, pemvo::TimePtr serverTime) override;
  void OnFailback(pemvo::BackupPtr primaryConfig, pemvo::TimePtr clientDatetime) override;
  void OnLoggedIn(pemvo::SessionPtr session) override;
  void OnError(pemvo::PemvoErrorPtr error, std::shared_ptr<pemvo::PemvoAlertAction> alertAction) override;
  void OnSessionInvalidated(pemvo::PemvoErrorPtr error, std::shared_ptr<pemvo::PemvoAccountManagementGuideline> guideline,
                            pemvo::SessionPtr previousSession, bool showReLoginPanel) override;
  void OnBanned(std::shared_ptr<pemvo::PemvoAccountManagementGuideline> guideline, pemvo::SessionPtr previousSession) override;
  void ShouldInitialize() override;
  void OnLaunch(pemvo::SessionPtr session) override;
  bool OnInstall() override;
  bool OnSignUp(pemvo::SessionPtr session) override;
  bool OnDayTwoRetension(pemvo::SessionPtr session) override;

  static void ResetForTests() { DestroyInstance(); }

 private:
  friend class Singleton<PemvoSDKListener>;
  PemvoSDKListener() = default;
};

// Tells the SDK's account guideline the current session and the login types the app offers. The
// scripts create it and hand it to the SDK modules that ask for one.
class QorAccountManagerGuidelineCompatProxy final : public pemvo::PemvoAccountManagerGuidelineCompatProxy {
 public:
  pemvo::SessionPtr GetPemvoSession() override;
  // A new list on every call: Guest, Facebook, PemvoAccount, GooglePlus.
  std::vector<pemvo::PemvoLoginType> GetSupportedLoginTypes() override;
};

}  // namespace app
