#include "engine/ui/scroll_rect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/time.h"
#include "engine/ui/layout.h"

namespace eng::ui {

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float deltaTime) {
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  const float originalTo = target;
  const float maxChange = maxSpeed * smoothTime;
  change = std::clamp(change, -maxChange, maxChange);
  target = current - change;
  const float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * e;
  float out = target + (change + temp) * e;
  if ((originalTo - current > 0.0f) == (out > originalTo)) {
    out = originalTo;
    velocity = deltaTime > 0 ? (out - originalTo) / deltaTime : 0;
  }
  return out;
}

ScrollRect::ScrollRect() { SetFrameCallbacks(kCallLateUpdate); }

void ScrollRect::OnEnable() { hasPrev_ = false; }

void ScrollRect::OnDisable() {
  dragging_ = false;
  scrolling_ = false;
  velocity_ = {};
}

RectTransform* ScrollRect::viewRect() const {
  if (auto v = viewport_.lock()) return v.get();
  return gameObject() ? RectOf(*gameObject()) : nullptr;
}

void ScrollRect::UpdateBounds() const {
  RectTransform* view = viewRect();
  auto c = content_.lock();
  if (!view || !c) {
    viewBounds_ = contentBounds_ = {};
    return;
  }
  RebuildLayout(*c);
  viewBounds_ = view->rect();
  Vector3 corners[4];
  c->GetWorldCorners(corners);
  float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
  for (auto& w : corners) {
    const Vector3 l = view->InverseTransformPoint(w);
    x0 = std::min(x0, l.x);
    y0 = std::min(y0, l.y);
    x1 = std::max(x1, l.x);
    y1 = std::max(y1, l.y);
  }
  Rect b = RectFromMinMax(x0, y0, x1, y1);
  // A content smaller than the view counts as the view's size, around its pivot.
  const Vector2 pivot = c->pivot();
  if (viewBounds_.width > b.width) {
    const float excess = viewBounds_.width - b.width;
    b.x -= excess * pivot.x;
    b.width = viewBounds_.width;
  }
  if (viewBounds_.height > b.height) {
    const float excess = viewBounds_.height - b.height;
    b.y -= excess * pivot.y;
    b.height = viewBounds_.height;
  }
  contentBounds_ = b;
}

Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
  Vector2 offset{};
  if (movementType == MovementType::Unrestricted) return offset;
  const float minX = contentBounds_.x + delta.x, maxX = contentBounds_.xMax() + delta.x;
  const float minY = contentBounds_.y + delta.y, maxY = contentBounds_.yMax() + delta.y;
  if (horizontal) {
    const float maxOffset = viewBounds_.xMax() - maxX, minOffset = viewBounds_.x - minX;
    if (minOffset < -0.001f) offset.x = minOffset;
    else if (maxOffset > 0.001f) offset.x = maxOffset;
  }
  if (vertical) {
    const float maxOffset = viewBounds_.yMax() - maxY, minOffset = viewBounds_.y - minY;
    if (maxOffset > 0.001f) offset.y = maxOffset;
    else if (minOffset < -0.001f) offset.y = minOffset;
  }
  return offset;
}

float ScrollRect::RubberDelta(float over, float viewSize) {
  if (viewSize <= 0) return 0;
  return (1 - 1 / (std::fabs(over) * 0.55f / viewSize + 1)) * viewSize * (over < 0 ? -1.0f : 1.0f);
}

void ScrollRect::SetContentAnchoredPosition(Vector2 position) {
  auto c = content_.lock();
  if (!c) return;
  const Vector2 cur = c->anchoredPosition();
  if (!horizontal) position.x = cur.x;
  if (!vertical) position.y = cur.y;
  if (!(position == cur)) {
    c->SetAnchoredPosition(position);
    UpdateBounds();
  }
}

bool ScrollRect::LocalCursor(const PointerEventData& e, Vector2& out) const {
  RectTransform* view = viewRect();
  if (!view) return false;
  const auto inv = WorldMatrixOf(*view).Inverse();
  if (!inv) return false;
  out = inv->Apply(e.position);
  return true;
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& e) {
  if (e.button != InputButton::Left) return;
  velocity_ = {};
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  if (e.button != InputButton::Left || !isActiveAndEnabled()) return;
  auto c = content_.lock();
  if (!c) return;
  UpdateBounds();
  if (!LocalCursor(e, pointerStartLocal_)) return;
  contentStart_ = c->anchoredPosition();
  dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
  if (!dragging_ || e.button != InputButton::Left || !isActiveAndEnabled()) return;
  auto c = content_.lock();
  Vector2 local;
  if (!c || !LocalCursor(e, local)) return;
  UpdateBounds();
  const Vector2 pointerDelta = local - pointerStartLocal_;
  Vector2 position = contentStart_ + pointerDelta;
  const Vector2 cur = c->anchoredPosition();
  const Vector2 offset = CalculateOffset(position - cur);
  position = position + offset;
  if (movementType == MovementType::Elastic) {
    if (offset.x != 0) position.x -= RubberDelta(offset.x, viewBounds_.width);
    if (offset.y != 0) position.y -= RubberDelta(offset.y, viewBounds_.height);
  }
  SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
  if (e.button != InputButton::Left) return;
  dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& e) {
  if (!isActiveAndEnabled()) return;
  auto c = content_.lock();
  if (!c) return;
  UpdateBounds();
  Vector2 delta = e.scrollDelta;
  // Wheel down moves the content up, like the platform.
  delta.y *= -1;
  if (vertical && !horizontal) {
    if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
    delta.x = 0;
  }
  if (horizontal && !vertical) {
    if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
    delta.y = 0;
  }
  if (e.dragging) scrolling_ = true;
  Vector2 position = c->anchoredPosition();
  position = position + delta * scrollSensitivity;
  if (movementType == MovementType::Clamped) position = position + CalculateOffset(position - c->anchoredPosition());
  SetContentAnchoredPosition(position);
  UpdateBounds();
}

void ScrollRect::LateUpdate() { MovementStep(); }

void ScrollRect::MovementStep() {
  auto c = content_.lock();
  if (!c) return;
  UpdateBounds();
  const float dt = static_cast<float>(Time::unscaledDeltaTime());
  Vector2 offset = CalculateOffset({});
  if (dt > 0 && !dragging_ && (!(offset == Vector2{}) || !(velocity_ == Vector2{}))) {
    Vector2 position = c->anchoredPosition();
    for (int axis = 0; axis < 2; ++axis) {
      float& v = At(velocity_, axis);
      const float off = At(offset, axis);
      if (movementType == MovementType::Elastic && off != 0) {
        float speed = v;
        float smooth = elasticity;
        if (scrolling_) smooth *= 3.0f;
        const float cur = At(c->anchoredPosition(), axis);
        At(position, axis) = SmoothDamp(cur, cur + off, speed, smooth, std::numeric_limits<float>::infinity(), dt);
        if (std::fabs(speed) < 1) speed = 0;
        v = speed;
      } else if (inertia) {
        v *= std::pow(decelerationRate, dt);
        if (std::fabs(v) < 1) v = 0;
        At(position, axis) += v * dt;
      } else {
        v = 0;
      }
    }
    if (movementType == MovementType::Clamped) {
      offset = CalculateOffset(position - c->anchoredPosition());
      position = position + offset;
    }
    SetContentAnchoredPosition(position);
  }
  if (dragging_ && inertia && dt > 0) {
    const Vector2 now = c->anchoredPosition();
    const Vector2 newVelocity{(now.x - prevPosition_.x) / dt, (now.y - prevPosition_.y) / dt};
    const float t = std::min(1.0f, dt * 10);
    velocity_ = {velocity_.x + (newVelocity.x - velocity_.x) * t, velocity_.y + (newVelocity.y - velocity_.y) * t};
  }
  if (!hasPrev_ || !(viewBounds_ == prevViewBounds_) || !(contentBounds_ == prevContentBounds_) ||
      !(c->anchoredPosition() == prevPosition_)) {
    UpdatePrevData();
    onValueChanged.Invoke(normalizedPosition());
  }
  scrolling_ = false;
}

void ScrollRect::UpdatePrevData() {
  auto c = content_.lock();
  prevPosition_ = c ? c->anchoredPosition() : Vector2{};
  prevViewBounds_ = viewBounds_;
  prevContentBounds_ = contentBounds_;
  hasPrev_ = true;
}

float ScrollRect::horizontalNormalizedPosition() const {
  UpdateBounds();
  if (contentBounds_.width <= viewBounds_.width || std::fabs(contentBounds_.width - viewBounds_.width) < 1e-4f)
    return viewBounds_.x > contentBounds_.x ? 1.0f : 0.0f;
  return (viewBounds_.x - contentBounds_.x) / (contentBounds_.width - viewBounds_.width);
}

float ScrollRect::verticalNormalizedPosition() const {
  UpdateBounds();
  if (contentBounds_.height <= viewBounds_.height || std::fabs(contentBounds_.height - viewBounds_.height) < 1e-4f)
    return viewBounds_.y > contentBounds_.y ? 1.0f : 0.0f;
  return (viewBounds_.y - contentBounds_.y) / (contentBounds_.height - viewBounds_.height);
}

void ScrollRect::SetNormalizedPosition(float value, int axis) {
  auto c = content_.lock();
  if (!c || !std::isfinite(value)) return;
  UpdateBounds();
  const float contentSize = axis == 0 ? contentBounds_.width : contentBounds_.height;
  const float viewSize = axis == 0 ? viewBounds_.width : viewBounds_.height;
  const float contentMin = axis == 0 ? contentBounds_.x : contentBounds_.y;
  const float viewMin = axis == 0 ? viewBounds_.x : viewBounds_.y;
  const float hidden = contentSize - viewSize;
  const float contentMinWanted = viewMin - value * hidden;
  Vector3 local = c->localPosition();
  float& l = axis == 0 ? local.x : local.y;
  const float newLocal = l + contentMinWanted - contentMin;
  if (std::fabs(l - newLocal) > 0.01f) {
    l = newLocal;
    c->SetLocalPosition(local);
    At(velocity_, axis) = 0;
    UpdateBounds();
  }
}

}  // namespace eng::ui
