// ScrollRect: a scroll view. Dragging moves the content with the pointer (past the edges it
// stretches like rubber when elastic); released, it glides on with its velocity, slowing by
// decelerationRate per second, and an elastic content springs back inside in about `elasticity`
// seconds; clamped content never leaves the view. The wheel scrolls by scrollSensitivity per
// step. normalizedPosition is 0..1 per axis (0 = left / bottom). The movement step runs in
// LateUpdate on unscaled time; a derived scroll view may run it elsewhere.
#pragma once

#include <memory>
#include <string_view>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_event.h"

namespace eng::ui {

class ScrollRect : public Behaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
 public:
  enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };

  ScrollRect();
  std::string_view TypeName() const override { return "ScrollRect"; }
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override { onValueChanged.RemoveAllListeners(); }
  void LateUpdate() override;

  std::shared_ptr<RectTransform> content() const { return content_.lock(); }
  void SetContent(const std::shared_ptr<RectTransform>& c) { content_ = c; }
  std::shared_ptr<RectTransform> viewport() const { return viewport_.lock(); }
  void SetViewport(const std::shared_ptr<RectTransform>& v) { viewport_ = v; }
  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;
  bool inertia = true;
  float decelerationRate = 0.135f;
  float scrollSensitivity = 1;

  Vector2 velocity() const { return velocity_; }
  void SetVelocity(Vector2 v) { velocity_ = v; }
  bool dragging() const { return dragging_; }

  Vector2 normalizedPosition() const { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }
  void SetNormalizedPosition(Vector2 p) {
    SetNormalizedPosition(p.x, 0);
    SetNormalizedPosition(p.y, 1);
  }
  float horizontalNormalizedPosition() const;
  void SetHorizontalNormalizedPosition(float v) { SetNormalizedPosition(v, 0); }
  float verticalNormalizedPosition() const;
  void SetVerticalNormalizedPosition(float v) { SetNormalizedPosition(v, 1); }
  virtual void SetNormalizedPosition(float value, int axis);

  UIEvent<Vector2> onValueChanged;

  void StopMovement() { velocity_ = {}; }

  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;
  void OnScroll(PointerEventData& e) override;

  // The view's rectangle: the viewport, or this object's own.
  RectTransform* viewRect() const;

  // The movement step (gliding, springing back, the change event). LateUpdate runs it.
  void MovementStep();

 protected:
  // Every move of the content goes through here.
  virtual void SetContentAnchoredPosition(Vector2 position);
  void UpdateBounds() const;
  Vector2 CalculateOffset(Vector2 delta) const;
  static float RubberDelta(float overStretching, float viewSize);

 private:
  bool LocalCursor(const PointerEventData& e, Vector2& out) const;
  void UpdatePrevData();

  std::weak_ptr<RectTransform> content_, viewport_;
  Vector2 velocity_{};
  bool dragging_ = false;
  bool scrolling_ = false;
  Vector2 pointerStartLocal_{}, contentStart_{};
  Vector2 prevPosition_{};
  mutable Rect viewBounds_{}, contentBounds_{};
  Rect prevViewBounds_{}, prevContentBounds_{};
  bool hasPrev_ = false;
};

// The platform's SmoothDamp: moves `current` towards `target`, reaching it in about `smoothTime`.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float deltaTime);

}  // namespace eng::ui
