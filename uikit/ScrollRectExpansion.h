// ScrollRectExpansion: a scroll view that lets the content keep moving for at most
// `inertiaMaxTime` (unscaled) seconds after the last drag event, and reports when it stops.
//
// Every drag event and the end of a drag reset the scrolled time; the end of a drag also arms the
// callback. Every move of the content (dragging, gliding, springing back) is made only while the
// scrolled time is below inertiaMaxTime, and each adds the unscaled frame time; once the limit is
// reached the content stays, and the first refused move calls the armed callback with this
// component's object (so once per drag, and only when something still tried to move the content).
// The scroll view's movement step runs in this component's Update instead of its LateUpdate.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "engine/object.h"
#include "engine/ui/scroll_rect.h"

namespace uikit {

class ScrollRectExpansion : public eng::ui::ScrollRect {
 public:
  using Callback = std::function<void(std::shared_ptr<eng::GameObject>)>;

  ScrollRectExpansion();
  std::string_view TypeName() const override { return "ScrollRectExpansion"; }
  void Update() override;
  void LateUpdate() override {}
  void OnDestroy() override;

  float inertiaMaxTime = 0.5f;
  Callback stopScrollCallback;

  void SetHNormalizedPosition(float value) { SetNormalizedPosition(value, 0); }
  void SetVNormalizedPosition(float value) { SetNormalizedPosition(value, 1); }

  void OnDrag(eng::ui::PointerEventData& e) override;
  void OnEndDrag(eng::ui::PointerEventData& e) override;

  float scrolledTime() const { return scrolledTime_; }
  bool armed() const { return static_cast<bool>(armed_); }

 protected:
  void SetContentAnchoredPosition(eng::Vector2 position) override;

 private:
  float scrolledTime_ = 0;
  Callback armed_;
};

}  // namespace uikit
