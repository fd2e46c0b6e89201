/*
 * Turns a chosen child into a target position for the scroll content and eases the content there.
 * The end of a drag runs reCenter, which finds the active child nearest to the picking point;
 * CenterOn then computes targetPos and sets `centering`, and Update moves the content until it
 * arrives. A new drag clears `centering`, so the finish callback is not called for an interrupted
 * move.
 */
#include "uikit/UICenterOnChild.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/log.h"
#include "engine/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"

namespace uikit {

using eng::Vector3;
using eng::ui::RectTransform;

UICenterOnChild::UICenterOnChild() { SetFrameCallbacks(eng::kCallUpdate); }

void UICenterOnChild::Awake() {
  if (scroll) content_ = scroll->content();
}

void UICenterOnChild::OnDestroy() {
  onCenterCallBack = nullptr;
  onCenterFinshed = nullptr;
}

// Falls back to the scroll view itself, which covers a `scroll` assigned after Awake.
std::shared_ptr<RectTransform> UICenterOnChild::Content() const {
  if (auto c = content_.lock()) return c;
  return scroll ? scroll->content() : nullptr;
}

Vector3 UICenterOnChild::PickingPoint() const {
  eng::ui::UpdateCanvases();  // world positions for the screen as it is now
  RectTransform* view = scroll && scroll->gameObject() ? eng::ui::RectOf(*scroll->gameObject()) : nullptr;
  if (!view) return {};
  Vector3 corners[4];  // world: bottom-left, top-left, top-right, bottom-right
  view->GetWorldCorners(corners);
  const Vector3 topLeft = corners[1], bottomRight = corners[3];
  if (centerMode == CenterMode::centerOnChild)
    return {(topLeft.x + bottomRight.x) * 0.5f, (topLeft.y + bottomRight.y) * 0.5f, 0};
  // A cell-sized box at the top-left corner: the first child's size (in world units, through the
  // view's scale).
  float w = 0, h = 0;
  if (auto c = Content(); c && c->childCount() > 0)
    if (RectTransform* first = eng::ui::AsRect(c->GetChild(0))) {
      w = first->size().x;
      h = first->size().y;
    }
  const Vector3 scale = view->lossyScale();
  // World y grows upwards, hence the minus. A corner at (100, 500) with an 80 by 40 child at scale
  // 1 gives (140, 480); without a child the corner itself is the point.
  const Vector3 p{topLeft.x + w * 0.5f * scale.x, topLeft.y - h * 0.5f * scale.y, topLeft.z};
  eng::Log::Info("UICenterOnChild picking point (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")");
  return p;
}

void UICenterOnChild::reCenter() {
  auto c = Content();
  if (!c) return;
  const Vector3 point = PickingPoint();
  std::shared_ptr<eng::Transform> best;
  float bestDistance = std::numeric_limits<float>::infinity();
  for (int i = 0; i < c->childCount(); ++i) {
    eng::Transform* child = c->GetChild(i);
    if (!child || !child->gameObject() || !child->gameObject()->activeInHierarchy()) continue;
    const Vector3 p = child->position();
    const float dx = p.x - point.x, dy = p.y - point.y;
    const float d = dx * dx + dy * dy;
    // Squared distances are enough to compare. The strict test keeps the earlier child on a tie.
    if (d < bestDistance) {
      bestDistance = d;
      best = std::static_pointer_cast<eng::Transform>(child->shared_from_this());
    }
  }
  if (best) CenterOn(best, point);
}

void UICenterOnChild::CenterOn(const std::shared_ptr<eng::Transform>& target) { CenterOn(target, PickingPoint()); }

void UICenterOnChild::CenterOn(const std::shared_ptr<eng::Transform>& target, Vector3 point) {
  auto c = Content();
  if (!target || !target->IsAlive() || !scroll || !c) return;
  centered_ = target->gameObject() ? target->gameObject()->self() : nullptr;
  // localPosition is measured in the parent's space, so both world points are converted to it
  // before they are subtracted. Without a parent, world coordinates serve directly.
  eng::Transform* space = c->parent();
  const Vector3 t = space ? space->InverseTransformPoint(target->position()) : target->position();
  const Vector3 p = space ? space->InverseTransformPoint(point) : point;
  const Vector3 shift{p.x - t.x, p.y - t.y, 0};
  targetPos = c->localPosition();
  // Only axes the view scrolls along are moved. A target at x 300 and a point at 100 give a shift
  // of -200, so content at -50 heads for -250.
  if (scroll->horizontal) targetPos.x += shift.x;
  if (scroll->vertical) targetPos.y += shift.y;
  centering = true;
  // Called before the content has moved; onCenterFinshed reports the arrival.
  if (onCenterCallBack && target->gameObject()) onCenterCallBack(target->gameObject()->self());
}

void UICenterOnChild::Update() {
  if (!centering) return;
  auto c = Content();
  if (!c) {
    centering = false;
    return;
  }
  // The share of the remaining gap covered in this frame. Speed 10 at 0.02 s covers 0.2 of it; the
  // cap at 1 keeps a long frame from overshooting.
  const float f = std::min(1.0f, speed * static_cast<float>(eng::Time::deltaTime()));
  const Vector3 cur = c->localPosition();
  Vector3 next{cur.x + (targetPos.x - cur.x) * f, cur.y + (targetPos.y - cur.y) * f, 0};
  // Easing by a share only creeps closer, so the last 0.01 on both axes is closed by a jump.
  if (std::fabs(targetPos.x - next.x) < 0.01f && std::fabs(targetPos.y - next.y) < 0.01f) {
    c->SetLocalPosition({targetPos.x, targetPos.y, 0});
    // Cleared before the callback, so that the callback can start another centring. It receives
    // null if the object is gone by then.
    centering = false;
    if (onCenterFinshed) onCenterFinshed(centered_.lock());
    return;
  }
  c->SetLocalPosition(next);
}

void UICenterOnChild::OnBeginDrag(eng::ui::PointerEventData&) {
  centering = false;
  targetPos = {};
}

void UICenterOnChild::OnEndDrag(eng::ui::PointerEventData&) {
  // The view's own movement is stopped first, since it would compete with the easing that reCenter
  // starts.
  if (scroll) scroll->StopMovement();
  reCenter();
}

}  // namespace uikit
