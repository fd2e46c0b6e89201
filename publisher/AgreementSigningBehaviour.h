// The agreement-signing dialogs handed to the publisher SDK: four dialogs built from templates at
// creation and hidden before the first frame; InitView prepares the SDK's agreement UI once; the
// request operations ask the SDK to inform the player or show the agreements. Main thread.
#pragma once

#include <memory>
#include <string>

#include "engine/object.h"
#include "sdk/publisher/PemvoAgreementSigning.h"

namespace app {

class AgreementSigningBehaviour final : public eng::Behaviour,
                                        public pemvo::PemvoAgreementSigningUIDelegate,
                                        public pemvo::PemvoAgreementSigningUIBehaviourDelegate {
 public:
  static constexpr const char* kInformingTemplate = "Export/AgreementSigning/AgreementSigningDialogYellowG";
  static constexpr const char* kListTemplate = "Export/AgreementSigning/AgreementSignListDialogYellowG";
  static constexpr const char* kDisagreeTemplate = "Export/AgreementSigning/AgreementSignedDialogYellowG";
  static constexpr const char* kConfirmTemplate = "Export/AgreementSigning/AgreementSignedConfirmDialogYellowG";

  // Writes "<label> OnPrepared" / " OnShow" / " OnDismiss" to the device log.
  class LifeCycle : public pemvo::PemvoBehaviourLifeCycleInterface {
   public:
    explicit LifeCycle(std::string label) : label_(std::move(label)) {}
    void OnPrepared() override;
    void OnShow() override;
    void OnDismiss() override;

   private:
    std::string label_;
  };
  struct AgreementSigningDialogLifeCycle : LifeCycle {
    AgreementSigningDialogLifeCycle() : LifeCycle("CustomAgreementSigningAgreeDialog") {}
  };
  struct AgreementSigningListDialogLifeCycle : LifeCycle {
    AgreementSigningListDialogLifeCycle() : LifeCycle("CustomAgreementSigningListDialog") {}
  };
  struct AgreementsDisagreeDialogLifeCycle : LifeCycle {
    AgreementsDisagreeDialogLifeCycle() : LifeCycle("CustomAgreementSignedDisagreeDialog") {}
  };
  struct AgreementSignedDisagreeConfirmDialogLifeCycle : LifeCycle {
    AgreementSignedDisagreeConfirmDialogLifeCycle() : LifeCycle("CustomAgreementSignedDisagreeConfirmDialog") {}
  };

  AgreementSigningBehaviour() { SetFrameCallbacks(0); }
  std::string_view TypeName() const override { return "AgreementSigningBehaviour"; }

  void Awake() override { CreateObj(); }
  void Start() override { DismissAllDialogAtLoad(); }

  void CreateObj();
  void DismissAllDialogAtLoad();
  void OnBindUI() { DismissAllDialogAtLoad(); }
  void InitView();

  void OnRequestStatusCustomClick();
  void OnRequestStatusAsapClick();
  void OnRequestStatusKindlyClick();
  void OnRequestAgreementSettingClick();
  void OnRequestAgreements();
  void OnRequestAgreementSignedClick();

  // The SDK's delegates.
  std::string GetHeaderTitle() override { return "AgreementSigning"; }
  std::shared_ptr<eng::GameObject> WillSetUpInformingObject() override { return agreementSigningEasyDialog; }
  std::shared_ptr<eng::GameObject> WillSetUpSignedAgreementsObject() override { return agreementsDialog; }
  std::shared_ptr<eng::GameObject> WillSetUpTerminationObject() override { return agreementsDisagreeDialog; }
  std::shared_ptr<eng::GameObject> WillSetUpTerminationConfirmingObject() override { return agreementsDisagreeConfirmDialog; }
  void DidSetUpInformingObject(std::shared_ptr<pemvo::PemvoDialogBehaviour> behaviour) override;
  void DidSetUpSignedAgreementsObject(std::shared_ptr<pemvo::PemvoDialogBehaviour> behaviour) override;
  void DidSetUpTerminationObject(std::shared_ptr<pemvo::PemvoDialogBehaviour> behaviour) override;
  void DidSetUpTerminationConfirmingObject(std::shared_ptr<pemvo::PemvoDialogBehaviour> behaviour) override;

  std::shared_ptr<pemvo::PemvoAgreementSigning> agreementSigning;
  std::shared_ptr<eng::GameObject> agreementSigningEasyDialog;
  std::shared_ptr<eng::GameObject> agreementsDialog;
  std::shared_ptr<eng::GameObject> agreementsDisagreeDialog;
  std::shared_ptr<eng::GameObject> agreementsDisagreeConfirmDialog;
  bool isInit = false;
  bool isAgreeing = false;

  // How many times the SDK's agreement UI was prepared (tests).
  int preparedCount() const { return prepared_; }

 private:
  using StatusCallback = pemvo::PemvoAgreementSigningUI::StatusCallback;
  StatusCallback LoggingCallback();
  int prepared_ = 0;
  StatusCallback logStatus_;      // made once, reused
  StatusCallback quitOnWithdraw_;
  StatusCallback ignore_;
  pemvo::PemvoAgreementSigningUI::AgreementsCallback ignoreAgreements_;
};

}  // namespace app
