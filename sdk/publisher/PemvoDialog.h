// The SDK's side of a dialog that the app supplies: the SDK attaches a PemvoDialogBehaviour to each
// dialog object it is given, shows and hides the object through it, fills its texts, and learns the
// player's answer from it. The dialog's buttons call Confirm (with a choice: the stars of a rating,
// an agreement's index...) or Cancel, directly or as the messages "OnConfirm" / "OnCancel"; a text
// entry sets `input` first. Life-cycle observers hear OnPrepared, OnShow and OnDismiss.
//
// Texts: the SDK puts the header, title and body into `header`, `title` and `content` (and the
// list of `items`); where the dialog has children named "Header", "Title", "Content" that carry a
// text component, `textSetter` (installed by the UI layer) writes them there too.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/object.h"

namespace pemvo {

class PemvoBehaviourLifeCycleInterface {
 public:
  virtual ~PemvoBehaviourLifeCycleInterface() = default;
  virtual void OnPrepared() = 0;
  virtual void OnShow() = 0;
  virtual void OnDismiss() = 0;
};

class PemvoDialogBehaviour final : public eng::Behaviour {
 public:
  using Answer = std::function<void(bool confirmed, int choice, const std::string& input)>;

  explicit PemvoDialogBehaviour(std::string role = {}) : role_(std::move(role)) { SetFrameCallbacks(0); }
  std::string_view TypeName() const override { return "PemvoDialogBehaviour"; }
  const std::string& role() const { return role_; }

  void AddLifeCycle(std::shared_ptr<PemvoBehaviourLifeCycleInterface> observer);
  void NotifyPrepared();

  // Shows the dialog object with its texts; `answer` runs once, at the player's answer.
  void Show(std::string title, std::string content, std::vector<std::string> items, Answer answer);
  void Dismiss();
  bool isShowing() const { return showing_; }

  // The player's answer (the dialog's buttons).
  void Confirm(int choice = 0);
  void Cancel();
  bool OnMessage(std::string_view method, const eng::Value& arg) override;

  std::string header, title, content, input;
  std::vector<std::string> items;
  // The address of each item where it has one (an agreement's page), else empty; set before Show.
  std::vector<std::string> links;

  // Writes a text into a child of the dialog (installed by the UI layer; none: texts stay here).
  using TextSetter = std::function<void(eng::GameObject& dialog, const std::string& child, const std::string& text)>;
  static void SetTextSetter(TextSetter setter);

 private:
  void Answered(bool confirmed, int choice);
  std::string role_;
  bool showing_ = false;
  Answer answer_;
  std::vector<std::shared_ptr<PemvoBehaviourLifeCycleInterface>> observers_;
};

// Attaches (or finds) the SDK's behaviour on a dialog object; null for a null or dead object.
std::shared_ptr<PemvoDialogBehaviour> AttachDialog(const std::shared_ptr<eng::GameObject>& dialog, const std::string& role);

}  // namespace pemvo
