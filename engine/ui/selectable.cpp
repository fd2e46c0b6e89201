#include "engine/ui/selectable.h"

#include <algorithm>

#include "engine/ui/canvas.h"

namespace eng::ui {

// ---- Selectable ----

Selectable::Selectable() { SetFrameCallbacks(kCallUpdate); }

void Selectable::Start() {
  if (target_.expired() && gameObject())
    if (auto g = gameObject()->GetComponent<Graphic>()) target_ = g;
  UpdateVisual(true);
}

void Selectable::OnEnable() {
  if (target_.expired() && gameObject())
    if (auto g = gameObject()->GetComponent<Graphic>()) target_ = g;
  UpdateVisual(true);
}

void Selectable::OnDisable() {
  isPointerDown_ = false;
  isPointerInside_ = false;
  // Leave the graphic as it looks when nothing is pressed.
  if (auto g = target_.lock(); g && transition == Transition::ColorTint) g->SetTint(Color::white());
  if (auto img = image(); img && transition == Transition::SpriteSwap) img->SetOverrideSprite(nullptr);
  shownOnce_ = false;
}

void Selectable::Update() { UpdateVisual(false); }

void Selectable::SetInteractable(bool on) {
  if (on == interactable_) return;
  interactable_ = on;
  if (!on) isPointerDown_ = false;
  UpdateVisual(false);
}

bool Selectable::IsInteractable() const {
  if (!interactable_) return false;
  return !gameObject() || GroupStateOf(&gameObject()->transform()).interactable;
}

Selectable::SelectionState Selectable::currentSelectionState() const {
  if (!IsInteractable()) return SelectionState::Disabled;
  if (isPointerDown_ && isPointerInside_) return SelectionState::Pressed;
  if (isPointerInside_) return SelectionState::Highlighted;
  auto* es = EventSystem::current();
  if (es && gameObject() && es->currentSelectedGameObject().get() == gameObject()) return SelectionState::Selected;
  return SelectionState::Normal;
}

void Selectable::UpdateVisual(bool instant) {
  const SelectionState s = currentSelectionState();
  if (shownOnce_ && s == shown_ && !instant) return;
  shown_ = s;
  shownOnce_ = true;
  auto g = target_.lock();
  if (!g) return;
  if (transition == Transition::ColorTint) {
    Color c = colors.normalColor;
    switch (s) {
      case SelectionState::Highlighted: c = colors.highlightedColor; break;
      case SelectionState::Pressed: c = colors.pressedColor; break;
      case SelectionState::Selected: c = colors.selectedColor; break;
      case SelectionState::Disabled: c = colors.disabledColor; break;
      default: break;
    }
    const float m = colors.colorMultiplier;
    const Color tinted{c.r * m, c.g * m, c.b * m, c.a * m};
    g->CrossFadeColor(tinted, instant ? 0 : colors.fadeDuration, true, true);
  } else if (transition == Transition::SpriteSwap) {
    if (auto img = image()) {
      std::shared_ptr<Sprite> sp;
      switch (s) {
        case SelectionState::Highlighted: sp = spriteState.highlightedSprite; break;
        case SelectionState::Pressed: sp = spriteState.pressedSprite; break;
        case SelectionState::Selected: sp = spriteState.selectedSprite; break;
        case SelectionState::Disabled: sp = spriteState.disabledSprite; break;
        default: break;
      }
      img->SetOverrideSprite(sp);
    }
  }
}

void Selectable::Select() {
  if (auto* es = EventSystem::current(); es && gameObject()) es->SetSelectedGameObject(gameObject()->self());
}

void Selectable::OnPointerDown(PointerEventData& e) {
  if (e.button != InputButton::Left) return;
  if (IsInteractable()) Select();
  isPointerDown_ = true;
  UpdateVisual(false);
}

void Selectable::OnPointerUp(PointerEventData& e) {
  if (e.button != InputButton::Left) return;
  isPointerDown_ = false;
  UpdateVisual(false);
}

void Selectable::OnPointerEnter(PointerEventData&) {
  isPointerInside_ = true;
  UpdateVisual(false);
}

void Selectable::OnPointerExit(PointerEventData&) {
  isPointerInside_ = false;
  UpdateVisual(false);
}

// ---- Button ----

void Button::OnPointerClick(PointerEventData& e) {
  if (e.button != InputButton::Left) return;
  Press();
}

void Button::Press() {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  onClick.Invoke();
}

// ---- Toggle ----

void Toggle::OnEnable() {
  Selectable::OnEnable();
  if (auto g = group_.lock()) g->Register(*this);
  ShowGraphic();
}

void Toggle::OnDisable() {
  if (auto g = group_.lock()) g->Unregister(*this);
  Selectable::OnDisable();
}

void Toggle::SetGraphic(const std::shared_ptr<Graphic>& g) {
  graphic_ = g;
  ShowGraphic();
}

void Toggle::SetGroup(const std::shared_ptr<ToggleGroup>& g) {
  if (auto old = group_.lock()) old->Unregister(*this);
  group_ = g;
  if (g && isActiveAndEnabled()) {
    g->Register(*this);
    if (isOn_) g->NotifyToggleOn(*this);
  }
}

void Toggle::ShowGraphic() {
  if (auto g = graphic_.lock()) g->CrossFadeAlpha(isOn_ ? 1.0f : 0.0f, 0, true);
}

void Toggle::Set(bool on, bool notify) {
  if (on == isOn_) return;
  auto g = group_.lock();
  // In a group that may not be all off, the toggle that is on stays on until another goes on.
  if (!on && g && !g->allowSwitchOff && isActiveAndEnabled()) return;
  isOn_ = on;
  if (g && on && isActiveAndEnabled()) g->NotifyToggleOn(*this);
  ShowGraphic();
  if (notify) onValueChanged.Invoke(isOn_);
}

void Toggle::ForceOff() {
  if (!isOn_) return;
  isOn_ = false;
  ShowGraphic();
  onValueChanged.Invoke(false);
}

void Toggle::SetIsOn(bool on) { Set(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

void Toggle::OnPointerClick(PointerEventData& e) {
  if (e.button != InputButton::Left || !isActiveAndEnabled() || !IsInteractable()) return;
  SetIsOn(!isOn_);
}

// ---- ToggleGroup ----

ToggleGroup::ToggleGroup() { SetFrameCallbacks(0); }

void ToggleGroup::Register(Toggle& t) {
  if (std::find(toggles_.begin(), toggles_.end(), &t) == toggles_.end()) toggles_.push_back(&t);
}
void ToggleGroup::Unregister(Toggle& t) { std::erase(toggles_, &t); }

void ToggleGroup::NotifyToggleOn(Toggle& t) {
  const auto copy = toggles_;
  for (Toggle* o : copy)
    if (o != &t) o->ForceOff();
}

bool ToggleGroup::AnyTogglesOn() const {
  return std::any_of(toggles_.begin(), toggles_.end(), [](Toggle* t) { return t->isOn(); });
}

void ToggleGroup::SetAllTogglesOff() {
  const auto copy = toggles_;
  for (Toggle* t : copy) t->ForceOff();
}

}  // namespace eng::ui
