#include "publisher/AgreementSigningBehaviour.h"

#include "engine/log.h"
#include "publisher/PemvoDialogs.h"
#include "publisher/PemvoSDKMgr.h"

namespace app {
namespace {
using V = pemvo::PemvoAgreementSigningStatusValue;

void LogStatus(const pemvo::PemvoErrorPtr& error, const pemvo::StatusPtr& status) {
  eng::Log::Info("status.Value:" + (status ? status->ToString() : std::string("null")));
  if (!pemvo::Failed(error) && status) eng::Log::Info(std::string("status.Value:") + pemvo::StatusName(status->Value));
}
}  // namespace

void AgreementSigningBehaviour::LifeCycle::OnPrepared() { eng::Log::Info(label_ + " OnPrepared"); }
void AgreementSigningBehaviour::LifeCycle::OnShow() { eng::Log::Info(label_ + " OnShow"); }
void AgreementSigningBehaviour::LifeCycle::OnDismiss() { eng::Log::Info(label_ + " OnDismiss"); }

void AgreementSigningBehaviour::CreateObj() {
  agreementSigningEasyDialog = PemvoDialogs::Build(kInformingTemplate);
  agreementsDialog = PemvoDialogs::Build(kListTemplate);
  agreementsDisagreeDialog = PemvoDialogs::Build(kDisagreeTemplate);
  agreementsDisagreeConfirmDialog = PemvoDialogs::Build(kConfirmTemplate);
}

void AgreementSigningBehaviour::DismissAllDialogAtLoad() {
  for (auto* d : {&agreementSigningEasyDialog, &agreementsDialog, &agreementsDisagreeDialog, &agreementsDisagreeConfirmDialog})
    if (!eng::IsNull(*d)) (*d)->SetActive(false);
}

void AgreementSigningBehaviour::InitView() {
  auto tavrin = PemvoSDKMgr::Instance()->GetTavrin();
  if (!agreementSigning) agreementSigning = tavrin->GetPreparedAgreementSigning();
  if (isInit) return;
  isInit = true;
  ++prepared_;
  auto self = std::static_pointer_cast<AgreementSigningBehaviour>(shared_from_this());
  tavrin->PrepareAgreementSigningUI(self, self, [](pemvo::PemvoErrorPtr) {});
}

void AgreementSigningBehaviour::DidSetUpInformingObject(std::shared_ptr<pemvo::PemvoDialogBehaviour> b) {
  b->AddLifeCycle(std::make_shared<AgreementSigningDialogLifeCycle>());
}
void AgreementSigningBehaviour::DidSetUpSignedAgreementsObject(std::shared_ptr<pemvo::PemvoDialogBehaviour> b) {
  b->AddLifeCycle(std::make_shared<AgreementSigningListDialogLifeCycle>());
}
void AgreementSigningBehaviour::DidSetUpTerminationObject(std::shared_ptr<pemvo::PemvoDialogBehaviour> b) {
  b->AddLifeCycle(std::make_shared<AgreementsDisagreeDialogLifeCycle>());
}
void AgreementSigningBehaviour::DidSetUpTerminationConfirmingObject(std::shared_ptr<pemvo::PemvoDialogBehaviour> b) {
  b->AddLifeCycle(std::make_shared<AgreementSignedDisagreeConfirmDialogLifeCycle>());
}

AgreementSigningBehaviour::StatusCallback AgreementSigningBehaviour::LoggingCallback() {
  if (!logStatus_) logStatus_ = &LogStatus;
  return logStatus_;
}

void AgreementSigningBehaviour::OnRequestStatusCustomClick() {
  PemvoSDKMgr::Instance()->GetTavrin()->GetPreparedAgreementSigningUI()->InformIfMatch("asap", LoggingCallback());
}

void AgreementSigningBehaviour::OnRequestStatusAsapClick() {
  PemvoSDKMgr::Instance()->GetTavrin()->GetPreparedAgreementSigningUI()->InformAsap(LoggingCallback());
}

void AgreementSigningBehaviour::OnRequestStatusKindlyClick() {
  isAgreeing = false;
  std::weak_ptr<AgreementSigningBehaviour> self = std::static_pointer_cast<AgreementSigningBehaviour>(shared_from_this());
  PemvoSDKMgr::Instance()->GetTavrin()->GetPreparedAgreementSigningUI()->InformKindly(
      [self](pemvo::PemvoErrorPtr error, pemvo::StatusPtr status) {
        auto me = self.lock();
        if (!me || eng::IsNull(me)) return;
        if (!pemvo::Failed(error) && status && status->Value == V::ShouldRenew && !me->isAgreeing) me->isAgreeing = true;
        else eng::Log::Info("进游戏");
        LogStatus(error, status);
      });
}

void AgreementSigningBehaviour::OnRequestAgreementSettingClick() {
  if (!ignore_) ignore_ = [](pemvo::PemvoErrorPtr, pemvo::StatusPtr) {};
  PemvoSDKMgr::Instance()->GetTavrin()->GetPreparedAgreementSigningUI()->ShowAssignedAgreements(ignore_);
}

void AgreementSigningBehaviour::OnRequestAgreements() {
  if (!ignoreAgreements_) ignoreAgreements_ = [](pemvo::PemvoErrorPtr, pemvo::AgreementList) {};
  PemvoSDKMgr::Instance()->GetTavrin()->GetPreparedAgreementSigningUI()->RequestAssignedAgreements(ignoreAgreements_);
}

void AgreementSigningBehaviour::OnRequestAgreementSignedClick() {
  if (!quitOnWithdraw_) {
    quitOnWithdraw_ = [](pemvo::PemvoErrorPtr error, pemvo::StatusPtr status) {
      if (!pemvo::Failed(error) && status && status->Value == V::HasDisagreed) pemvo::Tavrin::QuitApplication();
    };
  }
  PemvoSDKMgr::Instance()->GetTavrin()->GetPreparedAgreementSigningUI()->IntendToTerminate(quitOnWithdraw_);
}

}  // namespace app
