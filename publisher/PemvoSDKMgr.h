// The publisher SDK manager: owns the SDK facade (created lazily, re-created by every InitSDK),
// starts it with the game id of the stored language and the configuration name, reloads the
// primary configuration on request (events 20002 / 20001), arms and opens the customer-support
// panel, runs the bound-account check, and starts the Facebook SDK. Main thread.
#pragma once

#include <memory>
#include <string>

#include "core/Singleton.h"
#include "sdk/publisher/PemvoAppConf.h"
#include "sdk/publisher/Tavrin.h"

namespace app {

class PemvoSDKMgr : public Singleton<PemvoSDKMgr> {
 public:
  void InitSDK();
  std::shared_ptr<pemvo::Tavrin> GetTavrin();
  void ResetTavrin(const std::string& newgameId);
  void SetConfigurationProvider(std::shared_ptr<pemvo::PemvoConfigurationProvider> prov);
  void LoadConfig();
  void SDKInitVusk();
  void SDKShowVusk();
  void CheckCandidateByPemvoAccount();
  void InitFaceBook();

  std::shared_ptr<pemvo::PemvoConfigurationProvider> provider;
  std::shared_ptr<pemvo::Tavrin> tavrin;

  // The two callbacks of LoadConfig, made once and reused (identity checks in tests).
  const pemvo::PemvoAppConfLoader::AppConfDelegate& appConfDelegate() const { return appConfDelegate_; }
  const pemvo::PemvoAppConfLoader::BackupAppConfDelegate& backupAppConfDelegate() const { return backupDelegate_; }

  static void ResetForTests() { DestroyInstance(); }

 private:
  friend class Singleton<PemvoSDKMgr>;
  PemvoSDKMgr();
  ~PemvoSDKMgr();
  pemvo::PemvoAppConfLoader::AppConfDelegate appConfDelegate_;
  pemvo::PemvoAppConfLoader::BackupAppConfDelegate backupDelegate_;
};

}  // namespace app
