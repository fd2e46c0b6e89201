#include "uikit/CenterOnChildTween.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "engine/log.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/tween_shortcuts.h"

namespace uikit {

using eng::Vector3;
using namespace eng::ui;

CenterOnChildTween::CenterOnChildTween() { SetFrameCallbacks(0); }

void CenterOnChildTween::Init() {
  stops_.clear();
  auto scroll = gameObject() ? gameObject()->GetComponent<ScrollRect>() : nullptr;
  if (!scroll) {
    eng::Log::Error("ScrollRect is null");
    return;
  }
  scroll_ = scroll;
  auto content = scroll->content();
  content_ = content;
  scroll->movementType = ScrollRect::MovementType::Unrestricted;
  if (!content) {
    eng::Log::Error("LayoutGroup component is null");
    return;
  }
  auto* group = content->gameObject()->GetComponent<LayoutGroup>().get();
  if (!group) {
    eng::Log::Error("LayoutGroup component is null");
    return;
  }
  RebuildLayout(*content);  // the children's sizes as the layout gives them
  RectTransform* self = RectOf(*gameObject());
  const bool vertical = Dir == 1;
  const int axis = vertical ? 1 : 0;
  const float V = self ? (vertical ? self->size().y : self->size().x) : 0;
  auto sizeOf = [&](int i) {
    RectTransform* child = AsRect(content->GetChild(i));
    return child ? (vertical ? child->size().y : child->size().x) : 0.0f;
  };
  const int n = content->childCount();
  auto* linear = dynamic_cast<HorizontalOrVerticalLayoutGroup*>(group);
  auto* grid = dynamic_cast<GridLayoutGroup*>(group);
  const bool matching = vertical ? dynamic_cast<VerticalLayoutGroup*>(group) != nullptr
                                 : dynamic_cast<HorizontalLayoutGroup*>(group) != nullptr;
  if (!(linear && matching) && !grid) {
    eng::Log::Error(vertical ? "Vertical ScrollView is using HorizontalLayoutGroup"
                             : "Horizontal ScrollView is using VerticalLayoutGroup");
    return;
  }
  const float sign = vertical ? 1.0f : -1.0f;  // vertical stops grow, horizontal ones fall
  for (int i = 0; i < n; ++i) {
    float p;
    if (grid) {
      const float C = axis == 1 ? grid->cellSize.y : grid->cellSize.x;
      const float S = axis == 1 ? grid->spacing.y : grid->spacing.x;
      p = i == 0 ? sign * (C * 0.5f - V * 0.5f) : stops_.back() + sign * (C + S);
    } else {
      const float S = linear->spacing;
      p = i == 0 ? sign * (sizeOf(0) * 0.5f - V * 0.5f)
                 : stops_.back() + sign * (S + sizeOf(i) * 0.5f + sizeOf(i - 1) * 0.5f);
    }
    stops_.push_back(p);
  }
}

float CenterOnChildTween::NearestStop(float position) {
  float best = std::numeric_limits<float>::infinity();
  float result = 0;
  centerIndex_ = -1;
  for (size_t i = 0; i < stops_.size(); ++i) {
    const float d = std::fabs(stops_[i] - position);
    if (!(d < best)) break;
    best = d;
    result = stops_[i];
    centerIndex_ = static_cast<int>(i);
  }
  return result;
}

float CenterOnChildTween::ContentPosition() const {
  auto c = content_.lock();
  if (!c) return 0;
  return Dir == 1 ? c->localPosition().y : c->localPosition().x;
}

void CenterOnChildTween::TweenContentTo(float position) {
  auto c = content_.lock();
  if (!c) return;
  if (Dir == 1) DOLocalMoveY(c, position, ToCenterTime);
  else DOLocalMoveX(c, position, ToCenterTime);
}

void CenterOnChildTween::CenterOn(int index) {
  if (index < 1) return;
  if (static_cast<size_t>(index) > stops_.size())
    throw std::out_of_range("CenterOnChildTween.CenterOn: index " + std::to_string(index) + " is beyond the " +
                            std::to_string(stops_.size()) + " children");
  target_ = NearestStop(stops_[static_cast<size_t>(index - 1)]);
  auto c = content_.lock();
  if (!c) return;
  if (isInit_) {
    isInit_ = false;
    Vector3 p = c->localPosition();
    (Dir == 1 ? p.y : p.x) = target_;
    c->SetLocalPosition(p);
  } else {
    TweenContentTo(target_);
  }
  SetCellScale();
}

void CenterOnChildTween::SetCellScale() {
  auto c = content_.lock();
  if (!c) return;
  const int n = c->childCount();
  // A child's earlier scale tween (of a drag event before) gives way to the new one.
  scaleTweens_.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    eng::Transform* child = c->GetChild(i);
    if (!child) continue;
    if (auto old = scaleTweens_[static_cast<size_t>(i)].lock()) old->Kill(false);
    const float s = i == centerIndex_ ? CenterScale : UnCenterScale;
    scaleTweens_[static_cast<size_t>(i)] =
        DOScale(std::static_pointer_cast<eng::Transform>(child->shared_from_this()), Vector3{s, s, s}, ToScaleTime);
  }
}

void CenterOnChildTween::OnBeginDrag(PointerEventData&) {
  if (auto c = content_.lock()) DOKill(c.get(), false);
  centerIndex_ = -1;
}

void CenterOnChildTween::OnDrag(PointerEventData&) {
  if (IsHanderChange) target_ = NearestStop(ContentPosition());
  SetCellScale();
}

void CenterOnChildTween::OnEndDrag(PointerEventData&) {
  if (auto s = scroll_.lock()) s->StopMovement();
  target_ = NearestStop(ContentPosition());
  TweenContentTo(target_);
  SetCellScale();
}

std::shared_ptr<eng::GameObject> CenterOnChildTween::CurCenterChildItem() const {
  auto c = content_.lock();
  if (!c || centerIndex_ < 0 || centerIndex_ >= c->childCount()) return nullptr;
  eng::Transform* child = c->GetChild(centerIndex_);
  return child && child->gameObject() ? child->gameObject()->self() : nullptr;
}

}  // namespace uikit
