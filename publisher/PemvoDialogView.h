// The drawn side of a publisher dialog template: the component on the template's root that wires
// its buttons to the SDK's dialog behaviour on the same object (PemvoDialogBehaviour, attached when
// the SDK prepares its UI) and lists the dialog's items. A tap on `confirm` answers Confirm(0), on
// the n-th of `stars` Confirm(n) (the stars given), on `cancel` Cancel. Each time the dialog is
// shown, `list` gets one copy of `linkRow` per item (its Text the item's title; a tap opens the
// item's address when it has one) and `inputText` shows the text entered so far or its placeholder.
// Texts named "Header", "Title" and "Content" are written by the SDK through the text setter that
// InstallTextSetter installs. Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace app {

class PemvoDialogView final : public eng::Behaviour {
 public:
  PemvoDialogView() { SetFrameCallbacks(0); }
  std::string_view TypeName() const override { return "PemvoDialogView"; }
  void Awake() override;
  void OnEnable() override;

  std::shared_ptr<eng::ui::Button> confirm, cancel;
  std::vector<std::shared_ptr<eng::ui::Button>> stars;
  std::shared_ptr<eng::GameObject> list, linkRow;
  std::shared_ptr<eng::ui::Text> inputText;
  std::string inputPlaceholder;

  // The rows shown in `list` now (tests).
  const std::vector<std::shared_ptr<eng::GameObject>>& rows() const { return rows_; }

  // Registers the component (and the engine's UI components the templates are made of) for
  // documents. Idempotent.
  static void Register();
  // Makes the SDK write its dialog texts into the Text of the dialog's child of that name. Idempotent.
  static void InstallTextSetter();

 private:
  void Answer(bool confirmed, int choice);
  void FillList();
  std::vector<std::shared_ptr<eng::GameObject>> rows_;
};

}  // namespace app
