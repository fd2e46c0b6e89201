#include "sdk/publisher/PemvoDialog.h"

#include "sdk/publisher/PemvoRuntime.h"

namespace pemvo {
namespace {
PemvoDialogBehaviour::TextSetter gTextSetter;
}

void PemvoDialogBehaviour::SetTextSetter(TextSetter setter) { gTextSetter = std::move(setter); }

void PemvoDialogBehaviour::AddLifeCycle(std::shared_ptr<PemvoBehaviourLifeCycleInterface> observer) {
  if (observer) observers_.push_back(std::move(observer));
}

void PemvoDialogBehaviour::NotifyPrepared() {
  for (auto o : observers_) o->OnPrepared();
}

void PemvoDialogBehaviour::Show(std::string t, std::string c, std::vector<std::string> list, Answer answer) {
  title = std::move(t);
  content = std::move(c);
  items = std::move(list);
  input.clear();
  answer_ = std::move(answer);
  if (auto* go = gameObject()) {
    if (gTextSetter) {
      gTextSetter(*go, "Header", header);
      gTextSetter(*go, "Title", title);
      gTextSetter(*go, "Content", content);
    }
    go->SetActive(true);
  }
  showing_ = true;
  Runtime::Info("dialog " + role_ + " shown");
  for (auto o : observers_) o->OnShow();
}

void PemvoDialogBehaviour::Dismiss() {
  if (!showing_) return;
  showing_ = false;
  if (auto* go = gameObject()) go->SetActive(false);
  for (auto o : observers_) o->OnDismiss();
}

void PemvoDialogBehaviour::Answered(bool confirmed, int choice) {
  if (!showing_) return;  // an old click on a dialog that is gone
  Answer a = std::move(answer_);
  answer_ = nullptr;
  const std::string text = input;
  Dismiss();
  if (a) a(confirmed, choice, text);
}

void PemvoDialogBehaviour::Confirm(int choice) { Answered(true, choice); }
void PemvoDialogBehaviour::Cancel() { Answered(false, 0); }

bool PemvoDialogBehaviour::OnMessage(std::string_view method, const eng::Value& arg) {
  if (method == "OnConfirm") {
    Confirm(static_cast<int>(arg.AsInt()));
    return true;
  }
  if (method == "OnCancel") {
    Cancel();
    return true;
  }
  return false;
}

std::shared_ptr<PemvoDialogBehaviour> AttachDialog(const std::shared_ptr<eng::GameObject>& dialog, const std::string& role) {
  if (eng::IsNull(dialog)) return nullptr;
  if (auto existing = dialog->GetComponent<PemvoDialogBehaviour>()) return existing;
  return dialog->AddComponent<PemvoDialogBehaviour>(role);
}

}  // namespace pemvo
