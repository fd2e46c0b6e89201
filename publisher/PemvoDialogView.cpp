#include "publisher/PemvoDialogView.h"

#include <mutex>

#include "engine/application.h"
#include "engine/component_registry.h"
#include "engine/scene_document.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/register_ui.h"
#include "sdk/publisher/PemvoDialog.h"

namespace app {
namespace {

void Wire(const std::shared_ptr<eng::ui::Button>& button, const void* key, std::function<void()> click) {
  if (eng::IsNull(button)) return;
  button->onClick.RemoveListener(key);
  button->onClick.AddListener(std::move(click), key);
}

std::shared_ptr<eng::ui::Text> TextIn(eng::GameObject& go) {
  if (auto t = go.GetComponent<eng::ui::Text>()) return t;
  for (int i = 0; i < go.transform().childCount(); ++i)
    if (auto* child = go.transform().GetChild(i); child && child->gameObject())
      if (auto t = child->gameObject()->GetComponent<eng::ui::Text>()) return t;
  return nullptr;
}

}  // namespace

void PemvoDialogView::Awake() {
  std::weak_ptr<PemvoDialogView> self = std::static_pointer_cast<PemvoDialogView>(shared_from_this());
  auto answer = [self](bool confirmed, int choice) {
    return [self, confirmed, choice] {
      if (auto me = self.lock(); me && me->IsAlive()) me->Answer(confirmed, choice);
    };
  };
  Wire(confirm, this, answer(true, 0));
  Wire(cancel, this, answer(false, 0));
  for (size_t i = 0; i < stars.size(); ++i) Wire(stars[i], this, answer(true, static_cast<int>(i) + 1));
  if (!eng::IsNull(linkRow)) linkRow->SetActive(false);
}

void PemvoDialogView::Answer(bool confirmed, int choice) {
  auto* go = gameObject();
  auto dialog = go ? go->GetComponent<pemvo::PemvoDialogBehaviour>() : nullptr;
  if (!dialog) return;  // the SDK has not taken this dialog over yet
  if (confirmed) dialog->Confirm(choice);
  else dialog->Cancel();
}

void PemvoDialogView::OnEnable() {
  FillList();
  if (!eng::IsNull(inputText)) {
    auto* go = gameObject();
    auto dialog = go ? go->GetComponent<pemvo::PemvoDialogBehaviour>() : nullptr;
    inputText->SetText(dialog && !dialog->input.empty() ? dialog->input : inputPlaceholder);
  }
}

void PemvoDialogView::FillList() {
  for (auto& row : rows_)
    if (!eng::IsNull(row)) eng::Object::DestroyImmediate(row);
  rows_.clear();
  auto* go = gameObject();
  auto dialog = go ? go->GetComponent<pemvo::PemvoDialogBehaviour>() : nullptr;
  if (!dialog || eng::IsNull(list) || eng::IsNull(linkRow)) return;
  auto* proto = dynamic_cast<eng::ui::RectTransform*>(&linkRow->transform());
  const eng::Vector2 first = proto ? proto->anchoredPosition() : eng::Vector2{0, 0};
  const float step = (proto ? proto->sizeDelta().y : 80) + 12;  // rows one under the other, a small gap between
  for (size_t i = 0; i < dialog->items.size(); ++i) {
    auto row = eng::Instantiate(linkRow, &list->transform());
    if (!row) continue;
    row->SetName("Link" + std::to_string(i + 1));
    if (auto* rt = dynamic_cast<eng::ui::RectTransform*>(&row->transform()))
      rt->SetAnchoredPosition({first.x, first.y - step * static_cast<float>(i)});
    if (auto text = TextIn(*row)) text->SetText(dialog->items[i]);
    const std::string url = i < dialog->links.size() ? dialog->links[i] : std::string();
    if (auto button = row->GetComponent<eng::ui::Button>()) {
      button->SetInteractable(!url.empty());
      if (!url.empty()) Wire(button, this, [url] { eng::Application::OpenURL(url); });
    }
    row->SetActive(true);
    rows_.push_back(std::move(row));
  }
}

void PemvoDialogView::Register() {
  static std::once_flag once;
  std::call_once(once, [] {
    eng::ui::RegisterUIComponents();  // the templates are drawn with the engine's UI
    eng::RegisterComponent<PemvoDialogView>("PemvoDialogView", [](eng::ComponentType<PemvoDialogView>& t) {
      t.Field("confirm", &PemvoDialogView::confirm);
      t.Field("cancel", &PemvoDialogView::cancel);
      t.Field("stars", &PemvoDialogView::stars);
      t.Field("list", &PemvoDialogView::list);
      t.Field("linkRow", &PemvoDialogView::linkRow);
      t.Field("inputText", &PemvoDialogView::inputText);
      t.Field("inputPlaceholder", &PemvoDialogView::inputPlaceholder);
    });
  });
}

void PemvoDialogView::InstallTextSetter() {
  static std::once_flag once;
  std::call_once(once, [] {
    pemvo::PemvoDialogBehaviour::SetTextSetter([](eng::GameObject& dialog, const std::string& child, const std::string& text) {
      auto* t = dialog.transform().Find(child);
      if (!t || !t->gameObject()) return;
      if (auto label = t->gameObject()->GetComponent<eng::ui::Text>()) label->SetText(text);
    });
  });
}

}  // namespace app
