// Selectables: what a user can press. Selectable keeps the pointer state and shows it on its
// target graphic (a colour tint, or sprites swapped); Button raises onClick when pressed and
// released over it; Toggle flips isOn (one of a ToggleGroup at a time).
#pragma once

#include <memory>
#include <string_view>

#include "engine/math.h"
#include "engine/media/sprite.h"
#include "engine/object.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_event.h"

namespace eng::ui {

struct ColorBlock {
  Color normalColor = Color::white();
  Color highlightedColor{0.9607843f, 0.9607843f, 0.9607843f, 1};
  Color pressedColor{0.7843137f, 0.7843137f, 0.7843137f, 1};
  Color selectedColor{0.9607843f, 0.9607843f, 0.9607843f, 1};
  Color disabledColor{0.7843137f, 0.7843137f, 0.7843137f, 0.5019608f};
  float colorMultiplier = 1;
  float fadeDuration = 0.1f;
};

struct SpriteState {
  std::shared_ptr<Sprite> highlightedSprite, pressedSprite, selectedSprite, disabledSprite;
};

class Selectable : public Behaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
 public:
  enum class Transition { None = 0, ColorTint = 1, SpriteSwap = 2, Animation = 3 };
  enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

  Selectable();
  std::string_view TypeName() const override { return "Selectable"; }
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;

  bool interactable() const { return interactable_; }
  void SetInteractable(bool on);
  // interactable, and no canvas group above says otherwise.
  bool IsInteractable() const;

  Transition transition = Transition::ColorTint;
  ColorBlock colors;
  SpriteState spriteState;
  std::shared_ptr<Graphic> targetGraphic() const { return target_.lock(); }
  void SetTargetGraphic(const std::shared_ptr<Graphic>& g) { target_ = g; }
  // The image among the target graphic (for sprite swaps), or null.
  std::shared_ptr<Image> image() const { return std::dynamic_pointer_cast<Image>(target_.lock()); }

  SelectionState currentSelectionState() const;
  void Select();

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnPointerEnter(PointerEventData& e) override;
  void OnPointerExit(PointerEventData& e) override;

 protected:
  void UpdateVisual(bool instant);
  bool isPointerInside_ = false;
  bool isPointerDown_ = false;

 private:
  bool interactable_ = true;
  std::weak_ptr<Graphic> target_;
  SelectionState shown_ = SelectionState::Normal;
  bool shownOnce_ = false;
};

class Button : public Selectable, public IPointerClickHandler {
 public:
  std::string_view TypeName() const override { return "Button"; }
  void OnDestroy() override { onClick.RemoveAllListeners(); }
  UIEvent<> onClick;
  void OnPointerClick(PointerEventData& e) override;
  // What a click does: onClick when the button is interactable.
  void Press();
};

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler {
 public:
  std::string_view TypeName() const override { return "Toggle"; }
  void OnDestroy() override { onValueChanged.RemoveAllListeners(); }
  void OnEnable() override;
  void OnDisable() override;

  bool isOn() const { return isOn_; }
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);
  // The checkmark shown while on.
  std::shared_ptr<Graphic> graphic() const { return graphic_.lock(); }
  void SetGraphic(const std::shared_ptr<Graphic>& g);
  std::shared_ptr<ToggleGroup> group() const { return group_.lock(); }
  void SetGroup(const std::shared_ptr<ToggleGroup>& g);
  UIEvent<bool> onValueChanged;

  void OnPointerClick(PointerEventData& e) override;
  // Off without the group's rule (the group switching the others off).
  void ForceOff();

 private:
  void Set(bool on, bool notify);
  void ShowGraphic();
  bool isOn_ = true;
  std::weak_ptr<Graphic> graphic_;
  std::weak_ptr<ToggleGroup> group_;
};

class ToggleGroup : public Behaviour {
 public:
  ToggleGroup();
  std::string_view TypeName() const override { return "ToggleGroup"; }
  bool allowSwitchOff = false;
  void NotifyToggleOn(Toggle& t);
  void Register(Toggle& t);
  void Unregister(Toggle& t);
  bool AnyTogglesOn() const;
  void SetAllTogglesOff();

 private:
  std::vector<Toggle*> toggles_;
};

}  // namespace eng::ui
