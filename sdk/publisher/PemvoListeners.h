// What the SDK calls back into the app. The app hands the SDK objects implementing these; the SDK
// keeps plain pointers to the listeners (the app's listener lives for the whole process) and calls
// every one on the main thread, from the hosting component's start and per-frame steps.
#pragma once

#include <memory>
#include <vector>

#include "sdk/publisher/PemvoTypes.h"

namespace pemvo {

class PemvoAccountManagementGuideline;

class PemvoGameDelegate {
 public:
  virtual ~PemvoGameDelegate() = default;
  virtual std::shared_ptr<PemvoGameCharacter> GetGameCharacter() = 0;
  virtual std::shared_ptr<PemvoGameServer> GetGameServer() = 0;
};

class PemvoInitializationListener {
 public:
  virtual ~PemvoInitializationListener() = default;
  virtual void OnInitialized(AppConfPtr primaryConfig, TimePtr serverTime) = 0;
  virtual void OnFailback(BackupPtr primaryConfig, TimePtr clientDatetime) = 0;
};

// What the player is offered when a login failed (the app may ignore it).
class PemvoAlertAction final : public eng::Object {
 public:
  std::string_view TypeName() const override { return "PemvoAlertAction"; }
  std::string Title;
};

class PemvoQuickLoginListener {
 public:
  virtual ~PemvoQuickLoginListener() = default;
  virtual void OnLoggedIn(SessionPtr session) = 0;
  virtual void OnError(PemvoErrorPtr error, std::shared_ptr<PemvoAlertAction> alertAction) = 0;
};

class PemvoSessionErrorListener {
 public:
  virtual ~PemvoSessionErrorListener() = default;
  virtual void OnSessionInvalidated(PemvoErrorPtr error, std::shared_ptr<PemvoAccountManagementGuideline> guideline,
                                    SessionPtr previousSession, bool showReLoginPanel) = 0;
  virtual void OnBanned(std::shared_ptr<PemvoAccountManagementGuideline> guideline, SessionPtr previousSession) = 0;
};

class PemvoAdvertisingListener {
 public:
  virtual ~PemvoAdvertisingListener() = default;
  virtual void ShouldInitialize() = 0;
  virtual void OnLaunch(SessionPtr session) = 0;
  virtual bool OnInstall() = 0;
  virtual bool OnSignUp(SessionPtr session) = 0;
  virtual bool OnDayTwoRetension(SessionPtr session) = 0;
};

// Tells the account guideline the current session and the login types the app offers.
class PemvoAccountManagerGuidelineCompatProxy {
 public:
  virtual ~PemvoAccountManagerGuidelineCompatProxy() = default;
  virtual SessionPtr GetPemvoSession() = 0;
  virtual std::vector<PemvoLoginType> GetSupportedLoginTypes() = 0;
};

class PemvoAccountManagementGuidelineDelegate {
 public:
  virtual ~PemvoAccountManagementGuidelineDelegate() = default;
  virtual void OnSessionExpired(SessionPtr expiredSession) = 0;
};

}  // namespace pemvo
