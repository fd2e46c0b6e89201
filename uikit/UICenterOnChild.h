// UICenterOnChild: snaps a scroll view so that a child of its content is centred (centerOnChild:
// on the viewport's centre; centerOnItem: in a cell-sized box at the viewport's top-left corner),
// easing the content there in its per-frame step, and reports the centred child through callbacks.
// Idle until a drag ends or the scripts call reCenter or CenterOn.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/ui/event_system.h"

namespace eng::ui {
class GridLayoutGroup;
class RectTransform;
class ScrollRect;
}  // namespace eng::ui

namespace uikit {

enum class CenterMode { centerOnChild = 0, centerOnItem = 1 };

class UICenterOnChild : public eng::Behaviour, public eng::ui::IBeginDragHandler, public eng::ui::IEndDragHandler {
 public:
  using Callback = std::function<void(std::shared_ptr<eng::GameObject>)>;

  UICenterOnChild();
  std::string_view TypeName() const override { return "UICenterOnChild"; }
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  std::shared_ptr<eng::ui::ScrollRect> scroll;
  CenterMode centerMode = CenterMode::centerOnChild;
  float speed = 10;
  Callback onCenterCallBack;
  Callback onCenterFinshed;
  std::shared_ptr<eng::ui::GridLayoutGroup> grid;  // for the scripts; not used here

  std::shared_ptr<eng::GameObject> centeredObject() const { return centered_.lock(); }
  eng::Vector3 targetPos{};
  bool centering = false;

  // Centres the active child nearest to the picking point; nothing without an active child.
  void reCenter();
  // Centres `target` (a child of the content) on the picking point, or on `point` (world).
  void CenterOn(const std::shared_ptr<eng::Transform>& target);
  void CenterOn(const std::shared_ptr<eng::Transform>& target, eng::Vector3 point);
  // The picking point in world coordinates.
  eng::Vector3 PickingPoint() const;

  void OnBeginDrag(eng::ui::PointerEventData& e) override;
  void OnEndDrag(eng::ui::PointerEventData& e) override;

 private:
  std::shared_ptr<eng::ui::RectTransform> Content() const;

  std::weak_ptr<eng::ui::RectTransform> content_;
  std::weak_ptr<eng::GameObject> centered_;
};

}  // namespace uikit
