// The app-rating dialogs handed to the publisher SDK: six dialogs built from templates at creation
// and hidden before the first frame; InitView prepares the SDK's rating UI once with the language
// table; the mode reactions are for the scripts' review request. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/object.h"
#include "sdk/publisher/PemvoAppRating.h"

namespace app {

class AppRatingBehaviour final : public eng::Behaviour,
                                 public pemvo::PemvoAppRatingUIDelegate,
                                 public pemvo::PemvoAppRatingUIBehaviourDelegate {
 public:
  static constexpr const char* kTemplates[6] = {
      "Export/AppRating/AppRatingMinimizedDialogYellowG",
      "Export/AppRating/AppRatingStandardDialogYellowG",
      "Export/AppRating/AppRatingStandardPraiseDialogYellowG",
      "Export/AppRating/AppRatingStandardNegativeDialogYellowG",
      "Export/AppRating/AppRatingStandardNegativeSubmitDialogYellowG",
      "Export/AppRating/AppRatingStandardNegativeSubmitSuccessDialogYellowG",
  };

  // Forwards the SDK's review-request answers to the callbacks given (those that are set).
  class AppRatingRequestReviewDemoListener final : public pemvo::IPemvoRequestReviewListener {
   public:
    using Standard = std::function<void(std::shared_ptr<pemvo::PemvoStandardAppRating>)>;
    using Minimized = std::function<void(std::shared_ptr<pemvo::PemvoMinimizedAppRating>)>;
    using Disabled = std::function<void(std::shared_ptr<pemvo::PemvoAppRatingStatus>)>;
    using Error = std::function<void(pemvo::PemvoErrorPtr)>;
    AppRatingRequestReviewDemoListener(Standard s, Minimized m, Disabled d, Error e)
        : onStandard(std::move(s)), onMinimized(std::move(m)), onDisabled(std::move(d)), onError(std::move(e)) {}
    void OnStandardModeEnabled(std::shared_ptr<pemvo::PemvoStandardAppRating> r) override { if (onStandard) onStandard(r); }
    void OnMinimizedModeEnabled(std::shared_ptr<pemvo::PemvoMinimizedAppRating> r) override { if (onMinimized) onMinimized(r); }
    void OnDisabled(std::shared_ptr<pemvo::PemvoAppRatingStatus> s) override { if (onDisabled) onDisabled(s); }
    void OnError(pemvo::PemvoErrorPtr e) override { if (onError) onError(e); }
    Standard onStandard;
    Minimized onMinimized;
    Disabled onDisabled;
    Error onError;
  };

  AppRatingBehaviour() { SetFrameCallbacks(0); }
  std::string_view TypeName() const override { return "AppRatingBehaviour"; }

  void Awake() override { CreateObj(); }
  void Start() override { OnBindUI(); }

  void CreateObj();
  void OnBindUI();
  void InitView();
  void InitI18N() { InitI18NForAndroid(); }
  void InitI18NForAndroid();
  void InitI18NForEditor();
  void InitI18NForIOS();

  // Mode reactions.
  void OnStandardModeEnabledImpl(std::shared_ptr<pemvo::PemvoStandardAppRating> /*standardAppRating*/) {}
  void OnMinimizedModeEnabledImpl(std::shared_ptr<pemvo::PemvoMinimizedAppRating> minimizedAppRating);
  void OnDisabledImpl(std::shared_ptr<pemvo::PemvoAppRatingStatus> appRatingStatus);
  void OnErrorImpl(pemvo::PemvoErrorPtr error);
  // A listener whose answers go to the four mode reactions of this component.
  std::shared_ptr<AppRatingRequestReviewDemoListener> MakeRequestReviewListener();

  // The SDK's delegates.
  std::string GetHeaderTitle() override { return "游戏评分"; }
  std::shared_ptr<eng::GameObject> WillSetUpMinimizedRatingObject() override { return appRatingMinimizedDialog; }
  std::shared_ptr<eng::GameObject> WillSetUpStandardRatingObject() override { return appRatingStandardDialog; }
  std::shared_ptr<eng::GameObject> WillSetUpStandardPraiseRatingObject() override { return appRatingStandardPraiseDialog; }
  std::shared_ptr<eng::GameObject> WillSetUpStandardNegativeRatingObject() override { return appRatingStandardNegativeDialog; }
  std::shared_ptr<eng::GameObject> WillSetUpStandardNegativeSubmitRatingObject() override {
    return appRatingStandardNegativeSubmitDialog;
  }
  std::shared_ptr<eng::GameObject> WillSetUpStandardNegativeSubmitSuccessRatingObject() override {
    return appRatingStandardNegativeSubmitSuccessDialog;
  }
  void DidSetUpMinimizedRatingObject(std::shared_ptr<pemvo::PemvoDialogBehaviour>) override {}
  void DidSetUpStandardRatingObject(std::shared_ptr<pemvo::PemvoDialogBehaviour>) override {}
  void DidSetUpStandardPraiseRatingObject(std::shared_ptr<pemvo::PemvoDialogBehaviour>) override {}
  void DidSetUpStandardNegativeRatingObject(std::shared_ptr<pemvo::PemvoDialogBehaviour>) override {}
  void DidSetUpStandardNegativeSubmitRatingObject(std::shared_ptr<pemvo::PemvoDialogBehaviour>) override {}
  void DidSetUpStandardNegativeSubmitSuccessRatingObject(std::shared_ptr<pemvo::PemvoDialogBehaviour>) override {}

  std::shared_ptr<eng::GameObject> appRatingMinimizedDialog;
  std::shared_ptr<eng::GameObject> appRatingStandardDialog;
  std::shared_ptr<eng::GameObject> appRatingStandardPraiseDialog;
  std::shared_ptr<eng::GameObject> appRatingStandardNegativeDialog;
  std::shared_ptr<eng::GameObject> appRatingStandardNegativeSubmitDialog;
  std::shared_ptr<eng::GameObject> appRatingStandardNegativeSubmitSuccessDialog;
  std::shared_ptr<pemvo::PemvoAppRating> appRating;
  std::shared_ptr<pemvo::PemvoAppRatingUI> appRatingUI;
  bool isInit = false;

 private:
  void AddI18N(const char* const (&entries)[3][2]);
  pemvo::PemvoMinimizedAppRating::Result minimizedResult_;  // made once, reused
};

}  // namespace app
