// Agreements: the service decides which agreements apply and whether this player signed their
// current versions; the SDK shows the app's four dialogs to inform, list, terminate and confirm.
//
// Service status (GET /sdk/agreements): "Signed", "ShouldRenew", "HasDisagreed" or "NoConfiguration",
// with "inform" ("asap" or "kindly": the inform type the service wants), "postponed" (a kindly
// inform may wait) and "agreements" [{"id", "title", "version", "url", "text"}].
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sdk/publisher/PemvoDialog.h"
#include "sdk/publisher/PemvoTypes.h"

namespace pemvo {

enum class PemvoAgreementSigningStatusValue : int32_t {
  Signed = 1,
  ShouldRenew = 2,
  ShouldRenewButPostponed = 3,
  NotNeedRequest = 4,
  HasDisagreed = 5,
  NoConfiguration = 6,
};
const char* StatusName(PemvoAgreementSigningStatusValue v);

class PemvoAgreementSigningStatus final : public eng::Object {
 public:
  explicit PemvoAgreementSigningStatus(PemvoAgreementSigningStatusValue v) : Value(v) {}
  std::string_view TypeName() const override { return "PemvoAgreementSigningStatus"; }
  PemvoAgreementSigningStatusValue Value;
  std::string ToString() const { return std::string("PemvoAgreementSigningStatus(") + StatusName(Value) + ")"; }
};
using StatusPtr = std::shared_ptr<PemvoAgreementSigningStatus>;

class PemvoAgreement final : public eng::Object {
 public:
  std::string_view TypeName() const override { return "PemvoAgreement"; }
  std::string Id, Title, Url, Text;
  int32_t Version = 0;
};
using AgreementList = std::vector<std::shared_ptr<PemvoAgreement>>;

class PemvoAgreementSigningUIDelegate {
 public:
  virtual ~PemvoAgreementSigningUIDelegate() = default;
  virtual std::string GetHeaderTitle() = 0;
};

class PemvoAgreementSigningUIBehaviourDelegate {
 public:
  virtual ~PemvoAgreementSigningUIBehaviourDelegate() = default;
  virtual std::shared_ptr<eng::GameObject> WillSetUpInformingObject() = 0;
  virtual std::shared_ptr<eng::GameObject> WillSetUpSignedAgreementsObject() = 0;
  virtual std::shared_ptr<eng::GameObject> WillSetUpTerminationObject() = 0;
  virtual std::shared_ptr<eng::GameObject> WillSetUpTerminationConfirmingObject() = 0;
  virtual void DidSetUpInformingObject(std::shared_ptr<PemvoDialogBehaviour> behaviour) = 0;
  virtual void DidSetUpSignedAgreementsObject(std::shared_ptr<PemvoDialogBehaviour> behaviour) = 0;
  virtual void DidSetUpTerminationObject(std::shared_ptr<PemvoDialogBehaviour> behaviour) = 0;
  virtual void DidSetUpTerminationConfirmingObject(std::shared_ptr<PemvoDialogBehaviour> behaviour) = 0;
};

// The agreement-signing module: the status as the service tells it.
class PemvoAgreementSigning final : public eng::Object {
 public:
  using StatusCallback = std::function<void(PemvoErrorPtr error, StatusPtr status)>;
  std::string_view TypeName() const override { return "PemvoAgreementSigning"; }
  void RequestStatus(StatusCallback callback);
};

// The agreement-signing UI module.
class PemvoAgreementSigningUI final : public eng::Object {
 public:
  using StatusCallback = std::function<void(PemvoErrorPtr error, StatusPtr status)>;
  using AgreementsCallback = std::function<void(PemvoErrorPtr error, AgreementList agreements)>;
  std::string_view TypeName() const override { return "PemvoAgreementSigningUI"; }

  // Informs (as InformAsap or InformKindly) when `informType` is the type the service wants;
  // otherwise answers NotNeedRequest.
  void InformIfMatch(const std::string& informType, StatusCallback callback);
  // Shows the informing dialog when the agreements should be renewed; answers Signed when the
  // player agrees, ShouldRenew when the dialog is closed without agreeing, and the service's
  // status when there is nothing to sign.
  void InformAsap(StatusCallback callback);
  // The same, but answers ShouldRenew as soon as the dialog is shown (the renewal then goes on in
  // the dialog), and ShouldRenewButPostponed without a dialog when the service lets it wait.
  void InformKindly(StatusCallback callback);
  // Shows the list of assigned agreements; answers when the list is closed.
  void ShowAssignedAgreements(StatusCallback callback);
  void RequestAssignedAgreements(AgreementsCallback callback);
  // The withdrawal: the termination dialog, then its confirmation; answers HasDisagreed when the
  // player withdrew (the service records it), else the status unchanged.
  void IntendToTerminate(StatusCallback callback);

  // Filled by PrepareAgreementSigningUI.
  std::shared_ptr<PemvoDialogBehaviour> informing, signedList, termination, terminationConfirming;
  std::string headerTitle;

 private:
  void Inform(bool kindly, StatusCallback callback);
};

}  // namespace pemvo
