// CenterOnChildTween: snaps a one-line scroll list so that the child nearest to the viewport's
// centre ends up centred, scaling that child up and the others down, with tweens for the motion.
// It sits on the scroll view's object; the scripts call Init() once the children exist (and again
// after children are added or resized). The event system calls the drag handlers when the user
// drags on the object (beside the scroll view's own); the scripts may call them too.
//
// Stops: one content local position (y when vertical, x when horizontal) per child of the
// content, at which that child is centred, from the content's layout group:
//   vertical, vertical layout (spacing S):   p0 = s0/2 - V/2,  p(i) = p(i-1) + S + s(i)/2 + s(i-1)/2
//   vertical, grid (cell height C, S):       p0 = C/2 - V/2,   p(i) = p(i-1) + C + S
//   horizontal, horizontal layout:           p0 = V/2 - s0/2,  p(i) = p(i-1) - (S + s(i)/2 + s(i-1)/2)
//   horizontal, grid (cell width C, S):      p0 = V/2 - C/2,   p(i) = p(i-1) - (C + S)
// with V this object's own size and s(i) the children's sizes along the direction.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/object.h"
#include "engine/ui/event_system.h"

namespace eng::ui {
class ScrollRect;
class Tween;
}

namespace uikit {

class CenterOnChildTween : public eng::Behaviour,
                           public eng::ui::IBeginDragHandler,
                           public eng::ui::IDragHandler,
                           public eng::ui::IEndDragHandler {
 public:
  CenterOnChildTween();
  std::string_view TypeName() const override { return "CenterOnChildTween"; }

  int Dir = 0;  // 0 horizontal, 1 vertical
  float ToCenterTime = 0.5f;
  float ToScaleTime = 0.11f;
  float CenterScale = 1;
  float UnCenterScale = 0.9f;
  bool IsHanderChange = true;

  // Computes the stops; errors are logged once and leave the stops empty.
  void Init();
  // Centres child number `index`, counted from 1; below 1 nothing happens. Throws
  // std::out_of_range for an index beyond the last stop.
  void CenterOn(int index);
  // Tweens every child's scale to CenterScale (the centred one) or UnCenterScale.
  void SetCellScale();

  void OnBeginDrag(eng::ui::PointerEventData& e) override;
  void OnDrag(eng::ui::PointerEventData& e) override;
  void OnEndDrag(eng::ui::PointerEventData& e) override;

  // The content's child at the centred index, or null.
  std::shared_ptr<eng::GameObject> CurCenterChildItem() const;
  int centerIndex() const { return centerIndex_; }
  const std::vector<float>& stops() const { return stops_; }
  float targetPosition() const { return target_; }
  bool isInit() const { return isInit_; }

 private:
  // The stop nearest to `position` (the first of equally near ones); sets the centred index.
  float NearestStop(float position);
  float ContentPosition() const;
  void TweenContentTo(float position);

  std::weak_ptr<eng::ui::ScrollRect> scroll_;
  std::weak_ptr<eng::Transform> content_;
  std::vector<float> stops_;
  std::vector<std::weak_ptr<eng::ui::Tween>> scaleTweens_;
  float target_ = 0;
  bool isInit_ = true;
  int centerIndex_ = -1;
};

}  // namespace uikit
