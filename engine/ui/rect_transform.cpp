#include "engine/ui/rect_transform.h"

#include <vector>

namespace eng::ui {

RectTransform* AsRect(Transform* t) { return dynamic_cast<RectTransform*>(t); }

std::shared_ptr<GameObject> CreateUIObject(std::string name, Transform* parent) {
  auto go = GameObject::Create(std::move(name), std::make_shared<RectTransform>());
  if (parent) go->transform().SetParent(parent, false);
  return go;
}

Rect RectTransform::ParentRect() const {
  if (auto* p = AsRect(parent())) return p->rect();
  return {};
}

Rect RectTransform::RectFor(Rect parentRect) const {
  const float w = parentRect.width * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x;
  const float h = parentRect.height * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y;
  return {-pivot_.x * w, -pivot_.y * h, w, h};
}

Vector2 RectTransform::AnchorReference(Rect parentRect) const {
  const Vector2 anchor = Lerp2(anchorMin_, anchorMax_, pivot_);
  return {parentRect.x + parentRect.width * anchor.x, parentRect.y + parentRect.height * anchor.y};
}

void RectTransform::Sync() const {
  const Vector3 local = localPosition();
  const Rect pr = ParentRect();
  if (local == syncedLocal_ && pr == syncedParent_) return;
  // Written directly (or the parent's rectangle changed behind our back): take the anchored
  // position from the current local position.
  const Vector2 ref = AnchorReference(pr);
  anchored_ = {local.x - ref.x, local.y - ref.y};
  syncedLocal_ = local;
  syncedParent_ = pr;
}

Vector2 RectTransform::anchoredPosition() const {
  Sync();
  return anchored_;
}

Vector3 RectTransform::anchoredPosition3D() const {
  const Vector2 a = anchoredPosition();
  return {a.x, a.y, localPosition().z};
}

void RectTransform::SetAnchoredPosition(Vector2 v) {
  const Rect pr = ParentRect();
  const Vector2 ref = AnchorReference(pr);
  const Vector3 local{ref.x + v.x, ref.y + v.y, localPosition().z};
  SetLocalPosition(local);
  anchored_ = v;
  syncedLocal_ = local;
  syncedParent_ = pr;
}

void RectTransform::SetAnchoredPosition3D(Vector3 v) {
  SetAnchoredPosition({v.x, v.y});
  Vector3 local = localPosition();
  local.z = v.z;
  SetLocalPosition(local);
  syncedLocal_ = local;
}

template <class F>
void RectTransform::ChangeOwnRect(F&& mutate) {
  const Vector2 keep = anchoredPosition();
  const Rect before = rect();
  mutate();
  SetAnchoredPosition(keep);
  NotifyRectChanged(before);
}

void RectTransform::NotifyRectChanged(Rect oldRect) {
  const Rect now = rect();
  if (now == oldRect) return;
  // Children keep their anchored positions: take them against the old rectangle first.
  struct Kept {
    RectTransform* child;
    Vector2 anchored;
    Rect oldRect;
  };
  std::vector<Kept> kept;
  for (auto& go : children()) {
    auto* c = AsRect(&go->transform());
    if (!c) continue;
    // The child's anchored position as it was under the old rectangle.
    const Vector3 local = c->localPosition();
    Vector2 anchored;
    if (local == c->syncedLocal_ && c->syncedParent_ == oldRect) {
      anchored = c->anchored_;
    } else {
      const Vector2 ref = c->AnchorReference(oldRect);
      anchored = {local.x - ref.x, local.y - ref.y};
    }
    kept.push_back({c, anchored, c->RectFor(oldRect)});
  }
  for (auto& k : kept) {
    k.child->SetAnchoredPosition(k.anchored);
    k.child->NotifyRectChanged(k.oldRect);
  }
}

void RectTransform::OnParentChanged() {
  // A re-parent that kept the local position (worldPositionStays false) keeps the anchored
  // position instead, as templates expect; one that moved it keeps the world position.
  const Vector3 local = localPosition();
  const Rect before = RectFor(syncedParent_);
  if (local == syncedLocal_) {
    SetAnchoredPosition(anchored_);
  } else {
    Sync();
  }
  NotifyRectChanged(before);
}

void RectTransform::SetAnchorMin(Vector2 v) {
  ChangeOwnRect([&] { anchorMin_ = v; });
}
void RectTransform::SetAnchorMax(Vector2 v) {
  ChangeOwnRect([&] { anchorMax_ = v; });
}
void RectTransform::SetPivot(Vector2 v) {
  ChangeOwnRect([&] { pivot_ = v; });
}
void RectTransform::SetSizeDelta(Vector2 v) {
  ChangeOwnRect([&] { sizeDelta_ = v; });
}

Vector2 RectTransform::offsetMin() const {
  const Vector2 a = anchoredPosition();
  return {a.x - sizeDelta_.x * pivot_.x, a.y - sizeDelta_.y * pivot_.y};
}

Vector2 RectTransform::offsetMax() const {
  const Vector2 a = anchoredPosition();
  return {a.x + sizeDelta_.x * (1 - pivot_.x), a.y + sizeDelta_.y * (1 - pivot_.y)};
}

void RectTransform::SetOffsetMin(Vector2 v) {
  const Vector2 cur = offsetMin();
  const Vector2 off{v.x - cur.x, v.y - cur.y};
  const Vector2 a = anchoredPosition();
  const Rect before = rect();
  sizeDelta_ = {sizeDelta_.x - off.x, sizeDelta_.y - off.y};
  SetAnchoredPosition({a.x + off.x * (1 - pivot_.x), a.y + off.y * (1 - pivot_.y)});
  NotifyRectChanged(before);
}

void RectTransform::SetOffsetMax(Vector2 v) {
  const Vector2 cur = offsetMax();
  const Vector2 off{v.x - cur.x, v.y - cur.y};
  const Vector2 a = anchoredPosition();
  const Rect before = rect();
  sizeDelta_ = {sizeDelta_.x + off.x, sizeDelta_.y + off.y};
  SetAnchoredPosition({a.x + off.x * pivot_.x, a.y + off.y * pivot_.y});
  NotifyRectChanged(before);
}

void RectTransform::SetSizeWithCurrentAnchors(RectAxis axis, float size) {
  const int i = static_cast<int>(axis);
  const Rect pr = ParentRect();
  const float parentSize = i == 0 ? pr.width : pr.height;
  Vector2 sd = sizeDelta_;
  At(sd, i) = size - parentSize * (At(anchorMax_, i) - At(anchorMin_, i));
  SetSizeDelta(sd);
}

void RectTransform::SetInsetAndSizeFromParentEdge(RectEdge edge, float inset, float size) {
  const int axis = (edge == RectEdge::Top || edge == RectEdge::Bottom) ? 1 : 0;
  const bool end = edge == RectEdge::Top || edge == RectEdge::Right;
  const float anchorValue = end ? 1.0f : 0.0f;
  const Rect before = rect();
  Vector2 a = anchoredPosition();
  At(anchorMin_, axis) = anchorValue;
  At(anchorMax_, axis) = anchorValue;
  At(sizeDelta_, axis) = size;
  At(a, axis) = end ? -inset - size * (1 - At(pivot_, axis)) : inset + size * At(pivot_, axis);
  SetAnchoredPosition(a);
  NotifyRectChanged(before);
}

void RectTransform::GetLocalCorners(Vector3 out[4]) const {
  const Rect r = rect();
  out[0] = {r.x, r.y, 0};
  out[1] = {r.x, r.yMax(), 0};
  out[2] = {r.xMax(), r.yMax(), 0};
  out[3] = {r.xMax(), r.y, 0};
}

void RectTransform::GetWorldCorners(Vector3 out[4]) const {
  GetLocalCorners(out);
  for (int i = 0; i < 4; ++i) out[i] = TransformPoint(out[i]);
}

Affine2D LocalMatrixOf(const Transform& t) {
  const Vector3 p = t.localPosition();
  const Vector3 s = t.localScale();
  const Quaternion q = t.localRotation();
  if (q == Quaternion::identity()) return {s.x, 0, 0, s.y, p.x, p.y};
  const Vector3 ex = q * Vector3{1, 0, 0};
  const Vector3 ey = q * Vector3{0, 1, 0};
  return {ex.x * s.x, ex.y * s.x, ey.x * s.y, ey.y * s.y, p.x, p.y};
}

Affine2D WorldMatrixOf(const Transform& t) {
  Affine2D m = LocalMatrixOf(t);
  for (const Transform* p = t.parent(); p; p = p->parent()) m = LocalMatrixOf(*p) * m;
  return m;
}

}  // namespace eng::ui
