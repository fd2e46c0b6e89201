/*
 * Limits how long a scroll view's content may travel after a drag: the drag handlers and the
 * position setter share one timer, and the setter refuses moves once it runs out.
 */
#include "uikit/ScrollRectExpansion.h"

#include "engine/time.h"

namespace uikit {

ScrollRectExpansion::ScrollRectExpansion() { SetFrameCallbacks(eng::kCallUpdate); }

void ScrollRectExpansion::OnDestroy() {
  stopScrollCallback = nullptr;
  armed_ = nullptr;
  ScrollRect::OnDestroy();
}

void ScrollRectExpansion::Update() { MovementStep(); }

void ScrollRectExpansion::OnDrag(eng::ui::PointerEventData& e) {
  scrolledTime_ = 0;
  ScrollRect::OnDrag(e);
}

void ScrollRectExpansion::OnEndDrag(eng::ui::PointerEventData& e) {
  scrolledTime_ = 0;
  armed_ = stopScrollCallback;
  ScrollRect::OnEndDrag(e);
}

void ScrollRectExpansion::SetContentAnchoredPosition(eng::Vector2 position) {
  if (scrolledTime_ < inertiaMaxTime) {
    scrolledTime_ += static_cast<float>(eng::Time::unscaledDeltaTime());
    ScrollRect::SetContentAnchoredPosition(position);
    return;
  }
  if (armed_) {
    auto callback = std::move(armed_);
    // A moved-from std::function has an unspecified value, so it is cleared explicitly; a callback
    // that moves the content again finds nothing armed.
    armed_ = nullptr;
    callback(gameObjectPtr());
  }
}

}  // namespace uikit
