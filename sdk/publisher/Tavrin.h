// The publisher SDK's facade: one object through which the app reaches the SDK's modules.
//
//   auto tavrin = std::make_shared<pemvo::Tavrin>(provider);
//   tavrin->SetSessionErrorListener(&listener);
//   tavrin->Initialize("server_config", &listener);   // OnInitialized or OnFailback, later
//   tavrin->QuickLogin(&listener);                     // OnLoggedIn or OnError, later
//
// Every answer arrives on the main thread from the hosting component's steps (the provider's
// SceneComponent). After Uninitialize the facade answers nothing more. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "sdk/publisher/PemvoAccount.h"
#include "sdk/publisher/PemvoAgreementSigning.h"
#include "sdk/publisher/PemvoAppConf.h"
#include "sdk/publisher/PemvoAppRating.h"
#include "sdk/publisher/PemvoConfigurationProvider.h"
#include "sdk/publisher/PemvoEventCollection.h"
#include "sdk/publisher/PemvoListeners.h"
#include "sdk/publisher/PemvoVuskybrid.h"

namespace pemvo {

class Tavrin final : public eng::Object {
 public:
  using OnPrepared = std::function<void(PemvoErrorPtr error)>;

  explicit Tavrin(std::shared_ptr<PemvoConfigurationProvider> provider);
  ~Tavrin() override;
  std::string_view TypeName() const override { return "Tavrin"; }

  const std::shared_ptr<PemvoConfigurationProvider>& provider() const { return provider_; }
  std::string GameId() const;
  bool isInitialized() const { return initialized_; }
  bool isUninitialized() const { return uninitialized_; }

  void SetSessionErrorListener(PemvoSessionErrorListener* l) { sessionError_ = l; }
  void SetAdvertisingListener(PemvoAdvertisingListener* l) { advertising_ = l; }
  PemvoSessionErrorListener* sessionErrorListener() const { return sessionError_; }
  PemvoAdvertisingListener* advertisingListener() const { return advertising_; }

  // Loads the primary configuration `name`; answered once on `listener`.
  void Initialize(const std::string& primaryAppConfName, PemvoInitializationListener* initializationListener);
  // Stops the facade for a restart under `newGameId`: nothing pending is answered any more.
  void Uninitialize(const std::string& newGameId);
  // Signs in with the remembered account, or a new guest account; answered on `listener`.
  void QuickLogin(PemvoQuickLoginListener* sessionChangeListener);

  std::shared_ptr<PemvoAppConfLoader> GetPreparedAppConfLoader();
  std::shared_ptr<PemvoVuskybrid> GetPreparedVuskybrid();
  std::shared_ptr<PemvoAccountManagementGuideline> GetPreparedAccountManagementGuideline();

  std::shared_ptr<PemvoAgreementSigning> GetPreparedAgreementSigning();
  void PrepareAgreementSigningUI(std::shared_ptr<PemvoAgreementSigningUIDelegate> uiDelegate,
                                 std::shared_ptr<PemvoAgreementSigningUIBehaviourDelegate> uiBehaviourDelegate,
                                 OnPrepared onPrepared);
  std::shared_ptr<PemvoAgreementSigningUI> GetPreparedAgreementSigningUI();

  std::shared_ptr<PemvoAppRating> GetPreparedAppRating();
  std::shared_ptr<PemvoI18N> GetPreparedI18N();
  void PrepareAppRatingUI(std::shared_ptr<PemvoI18N> i18n, std::shared_ptr<PemvoAppRatingUIDelegate> uiDelegate,
                          std::shared_ptr<PemvoAppRatingUIBehaviourDelegate> uiBehaviourDelegate, OnPrepared onPrepared);
  std::shared_ptr<PemvoAppRatingUI> GetPreparedAppRatingUI();

  void PrepareEventCollection(OnPrepared onPrepared);
  std::shared_ptr<PemvoEventCollection> GetPreparedEventCollection();
  void PrepareExperimentalEventCollection(OnPrepared onPrepared);
  std::shared_ptr<PemvoExperimentalEventCollection> GetPreparedExperimentalEventCollection();

  // The SDK's way of closing the app (after a withdrawal from the agreements).
  static void QuitApplication();

  // The facade that the SDK's modules report through (the newest live one).
  static Tavrin* Active();

 private:
  // Runs `fn` at a later tick unless the facade was uninitialised or destroyed by then.
  void Later(std::function<void()> fn);
  void LoginWith(SessionPtr remembered, PemvoQuickLoginListener* listener);
  std::shared_ptr<EventUploader> Uploader(const char* endpoint, const char* file);

  std::shared_ptr<PemvoConfigurationProvider> provider_;
  PemvoSessionErrorListener* sessionError_ = nullptr;
  PemvoAdvertisingListener* advertising_ = nullptr;
  bool initialized_ = false;
  bool uninitialized_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  std::shared_ptr<PemvoAppConfLoader> confLoader_;
  std::shared_ptr<PemvoVuskybrid> vusk_;
  std::shared_ptr<PemvoAccountManagementGuideline> guideline_;
  std::shared_ptr<PemvoAgreementSigning> agreementSigning_;
  std::shared_ptr<PemvoAgreementSigningUI> agreementUI_;
  std::shared_ptr<PemvoAppRating> appRating_;
  std::shared_ptr<PemvoI18N> i18n_;
  std::shared_ptr<PemvoAppRatingUI> ratingUI_;
  std::shared_ptr<PemvoEventCollection> events_;
  std::shared_ptr<PemvoExperimentalEventCollection> experimental_;
};

}  // namespace pemvo
