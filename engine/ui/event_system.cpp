#include "engine/ui/event_system.h"

#include <algorithm>
#include <cstdint>

#include "engine/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/screen.h"
#include "engine/ui/ui_tree.h"

namespace eng::ui {
namespace {
EventSystem* gCurrent = nullptr;
std::vector<EventSystem*>& Enabled() {
  static std::vector<EventSystem*> all;
  return all;
}

bool Same(const std::weak_ptr<GameObject>& a, const std::shared_ptr<GameObject>& b) { return a.lock() == b; }
}  // namespace

EventSystem::EventSystem() { SetFrameCallbacks(kCallUpdate); }

void EventSystem::OnEnable() {
  Enabled().push_back(this);
  gCurrent = this;
}

void EventSystem::OnDisable() {
  std::erase(Enabled(), this);
  if (gCurrent == this) gCurrent = Enabled().empty() ? nullptr : Enabled().back();
}

EventSystem* EventSystem::current() { return gCurrent; }

void EventSystem::Update() {
  if (gCurrent == this) ProcessInput();
}

void EventSystem::SetSelectedGameObject(const std::shared_ptr<GameObject>& go) { selected_ = go; }

namespace {
// The hits under `screen`, the topmost first; stops after `limit`.
std::vector<RaycastResult> Raycast(Vector2 screen, size_t limit) {
  static std::vector<UIElement> elements;
  CollectElements(elements);
  std::vector<RaycastResult> hits;
  const int count = static_cast<int>(elements.size());
  for (int i = count - 1; i >= 0 && hits.size() < limit; --i) {
    const UIElement& e = elements[static_cast<size_t>(i)];
    if (!e.raycastable) continue;
    if (e.clipped && !e.clip.Contains(screen)) continue;
    if (e.world.Determinant() < 0) continue;  // turned away from the viewer
    const auto inv = e.world.Inverse();
    if (!inv) continue;
    const Vector2 local = inv->Apply(screen);
    const Vector4 pad = e.graphic->raycastPadding;
    const Rect r{e.rect.x + pad.x, e.rect.y + pad.y, e.rect.width - pad.x - pad.z, e.rect.height - pad.y - pad.w};
    if (!(local.x >= r.x && local.x <= r.xMax() && local.y >= r.y && local.y <= r.yMax())) continue;
    if (!e.graphic->IsRaycastLocationValid(local)) continue;
    RaycastResult hit;
    hit.gameObject = e.graphic->gameObjectPtr();
    hit.graphic = e.graphic;
    hit.screenPosition = screen;
    hit.depth = i;
    hits.push_back(hit);
  }
  return hits;
}
}  // namespace

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 screen) { return Raycast(screen, SIZE_MAX); }

RaycastResult EventSystem::RaycastTop(Vector2 screen) {
  auto hits = Raycast(screen, 1);
  return hits.empty() ? RaycastResult{} : hits.front();
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
  for (auto& [id, p] : pointers_)
    if ((pointerId < 0 || id == pointerId) && p.known && p.data.pointerCurrentRaycast.isValid()) return true;
  return false;
}

EventSystem::Pointer& EventSystem::PointerFor(int id) {
  for (auto& [pid, p] : pointers_)
    if (pid == id) return p;
  pointers_.emplace_back(id, Pointer{});
  pointers_.back().second.data.pointerId = id;
  return pointers_.back().second;
}

void EventSystem::HandleEnterExit(PointerEventData& e, const std::shared_ptr<GameObject>& newEnter) {
  auto oldEnter = e.pointerEnter.lock();
  if (!newEnter || !oldEnter) {
    // Leave everything that was hovered.
    for (auto it = e.hovered.rbegin(); it != e.hovered.rend(); ++it)
      if (auto h = it->lock()) Execute<IPointerExitHandler>(*h, [&](IPointerExitHandler& x) { x.OnPointerExit(e); });
    e.hovered.clear();
    e.pointerEnter.reset();
    if (!newEnter) return;
  }
  if (oldEnter == newEnter) return;
  // The first common ancestor stays entered.
  GameObject* common = nullptr;
  if (oldEnter) {
    for (Transform* t = &oldEnter->transform(); t && !common; t = t->parent())
      for (Transform* u = &newEnter->transform(); u; u = u->parent())
        if (t == u) {
          common = t->gameObject();
          break;
        }
    for (Transform* t = &oldEnter->transform(); t; t = t->parent()) {
      GameObject* o = t->gameObject();
      if (o == common) break;
      Execute<IPointerExitHandler>(*o, [&](IPointerExitHandler& x) { x.OnPointerExit(e); });
      std::erase_if(e.hovered, [o](const std::weak_ptr<GameObject>& w) { return w.lock().get() == o; });
    }
  }
  e.pointerEnter = newEnter;
  std::vector<GameObject*> chain;
  for (Transform* t = &newEnter->transform(); t; t = t->parent()) {
    GameObject* o = t->gameObject();
    if (o == common) break;
    chain.push_back(o);
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    Execute<IPointerEnterHandler>(**it, [&](IPointerEnterHandler& x) { x.OnPointerEnter(e); });
    e.hovered.push_back((*it)->self());
  }
}

void EventSystem::Press(Pointer& p) {
  PointerEventData& e = p.data;
  e.eligibleForClick = true;
  e.delta = {};
  e.dragging = false;
  e.useDragThreshold = true;
  e.used = false;
  e.pressPosition = e.position;
  e.pointerPressRaycast = e.pointerCurrentRaycast;
  auto current = e.pointerCurrentRaycast.gameObject.lock();
  // A press selects anew: a selectable that is pressed selects itself again.
  selected_.reset();
  HandleEnterExit(e, current);
  auto pressed = ExecuteHierarchy<IPointerDownHandler>(current.get(), [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
  if (!pressed) pressed = GetEventHandler<IPointerClickHandler>(current.get());
  const double now = Time::unscaledTime();
  if (pressed && Same(e.lastPress, pressed)) {
    e.clickCount = now - e.clickTime < doubleClickTime ? e.clickCount + 1 : 1;
  } else {
    e.clickCount = 1;
  }
  e.clickTime = now;
  e.pointerPress = pressed;
  e.rawPointerPress = current;
  e.lastPress = pressed;
  auto drag = GetEventHandler<IDragHandler>(current.get());
  e.pointerDrag = drag;
  if (drag) Execute<IInitializePotentialDragHandler>(*drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(e); });
}

void EventSystem::Drag(Pointer& p) {
  PointerEventData& e = p.data;
  auto drag = e.pointerDrag.lock();
  if (!drag || !e.IsPointerMoving()) return;
  if (!e.dragging) {
    const Vector2 d = e.pressPosition - e.position;
    const float t = static_cast<float>(pixelDragThreshold);
    if (!e.useDragThreshold || d.x * d.x + d.y * d.y >= t * t) {
      Execute<IBeginDragHandler>(*drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(e); });
      e.dragging = true;
    }
  }
  if (!e.dragging) return;
  if (auto pressed = e.pointerPress.lock(); pressed && pressed != drag) {
    Execute<IPointerUpHandler>(*pressed, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
    e.eligibleForClick = false;
    e.pointerPress.reset();
    e.rawPointerPress.reset();
  }
  // The drag target may have gone during the calls above.
  if (drag->IsAlive()) Execute<IDragHandler>(*drag, [&](IDragHandler& h) { h.OnDrag(e); });
}

void EventSystem::Release(Pointer& p) {
  PointerEventData& e = p.data;
  auto current = e.pointerCurrentRaycast.gameObject.lock();
  if (auto pressed = e.pointerPress.lock()) {
    Execute<IPointerUpHandler>(*pressed, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
    auto clickHandler = GetEventHandler<IPointerClickHandler>(current.get());
    if (clickHandler == pressed && e.eligibleForClick && pressed->IsAlive())
      Execute<IPointerClickHandler>(*pressed, [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
  }
  if (auto drag = e.pointerDrag.lock(); drag && e.dragging && drag->IsAlive())
    Execute<IEndDragHandler>(*drag, [&](IEndDragHandler& h) { h.OnEndDrag(e); });
  e.eligibleForClick = false;
  e.pointerPress.reset();
  e.rawPointerPress.reset();
  e.dragging = false;
  e.pointerDrag.reset();
  HandleEnterExit(e, current);
}

void EventSystem::Handle(const PointerInput& in) {
  Pointer& p = PointerFor(in.pointerId);
  PointerEventData& e = p.data;
  const Vector2 pos = ScreenFromTopLeft(in.position, static_cast<float>(Screen::height()));
  e.delta = p.known ? pos - e.position : Vector2{};
  e.position = pos;
  e.button = in.button;
  p.known = true;
  e.pointerCurrentRaycast = RaycastTop(pos);
  switch (in.kind) {
    case PointerInput::Kind::Down:
      if (p.pressed) Release(p);
      p.pressed = true;
      Press(p);
      break;
    case PointerInput::Kind::Move:
      if (p.pressed) {
        Drag(p);
      } else {
        HandleEnterExit(e, e.pointerCurrentRaycast.gameObject.lock());
      }
      break;
    case PointerInput::Kind::Up:
      if (p.pressed) {
        if (e.IsPointerMoving()) Drag(p);
        p.pressed = false;
        Release(p);
      }
      break;
    case PointerInput::Kind::Scroll: {
      e.scrollDelta = in.scroll;
      auto over = e.pointerCurrentRaycast.gameObject.lock();
      ExecuteHierarchy<IScrollHandler>(over.get(), [&](IScrollHandler& h) { h.OnScroll(e); });
      e.scrollDelta = {};
      break;
    }
  }
}

void EventSystem::ProcessInput() {
  auto& q = Input::Queue();
  // Events that handlers queue while we work wait for the next frame.
  std::deque<PointerInput> batch;
  batch.swap(q);
  for (const PointerInput& in : batch) {
    if (!IsAlive() || !isActiveAndEnabled()) break;
    Handle(in);
  }
}

// ---- the input queue ----

std::deque<PointerInput>& EventSystem::Input::Queue() {
  static std::deque<PointerInput> q;
  return q;
}
void EventSystem::Input::Push(PointerInput e) { Queue().push_back(e); }
void EventSystem::Input::Press(Vector2 p, int id) { Push({PointerInput::Kind::Down, p, {}, id}); }
void EventSystem::Input::Move(Vector2 p, int id) { Push({PointerInput::Kind::Move, p, {}, id}); }
void EventSystem::Input::Release(Vector2 p, int id) { Push({PointerInput::Kind::Up, p, {}, id}); }
void EventSystem::Input::Scroll(Vector2 p, Vector2 delta) { Push({PointerInput::Kind::Scroll, p, delta, 0}); }
void EventSystem::Input::Clear() { Queue().clear(); }

}  // namespace eng::ui
