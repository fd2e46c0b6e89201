// The UI event system: pointer input (a mouse or a touch) hits the canvases' graphics from the top,
// and pointer and drag events go to the components that handle them, as on the platform:
//
//   press    OnPointerDown to the first object at or above the hit that handles it (or the one
//            that handles clicks), OnInitializePotentialDrag to the one that handles drags;
//   move     once the pointer moved past the drag threshold: OnBeginDrag, then OnDrag on every
//            move (a press that turns into a drag gets its OnPointerUp at once and no click);
//   release  OnPointerUp to the pressed object, OnPointerClick when released over the same object,
//            OnEndDrag when dragging;
//   wheel    OnScroll to the first handler above the hovered object;
//   enter/exit as the pointer moves over objects.
//
// Input arrives through EventSystem::Input (a queue any caller on the main thread fills: the window,
// tests); the scene's EventSystem component drains it once per frame in its Update, each event
// against the canvases as they are then. Coordinates are screen pixels from the top-left corner.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"

namespace eng::ui {

class Graphic;

struct RaycastResult {
  std::weak_ptr<GameObject> gameObject;
  Graphic* graphic = nullptr;
  Vector2 screenPosition{};  // pixels, y up
  int depth = 0;
  bool isValid() const { return !gameObject.expired(); }
};

enum class InputButton { Left = 0, Right = 1, Middle = 2 };

class PointerEventData {
 public:
  int pointerId = -1;
  InputButton button = InputButton::Left;
  Vector2 position{};       // pixels, y up (the platform's screen space)
  Vector2 delta{};
  Vector2 pressPosition{};
  Vector2 scrollDelta{};
  int clickCount = 0;
  double clickTime = 0;
  bool eligibleForClick = false;
  bool dragging = false;
  bool useDragThreshold = true;
  bool used = false;
  RaycastResult pointerCurrentRaycast, pointerPressRaycast;
  std::weak_ptr<GameObject> pointerEnter, pointerPress, rawPointerPress, pointerDrag, lastPress;
  std::vector<std::weak_ptr<GameObject>> hovered;

  std::shared_ptr<GameObject> enterObject() const { return pointerEnter.lock(); }
  std::shared_ptr<GameObject> pressObject() const { return pointerPress.lock(); }
  std::shared_ptr<GameObject> dragObject() const { return pointerDrag.lock(); }
  bool IsPointerMoving() const { return delta.x != 0 || delta.y != 0; }
  void Use() { used = true; }
};

// Handler interfaces: a component implements the ones it wants.
struct IPointerEnterHandler {
  virtual ~IPointerEnterHandler() = default;
  virtual void OnPointerEnter(PointerEventData& e) = 0;
};
struct IPointerExitHandler {
  virtual ~IPointerExitHandler() = default;
  virtual void OnPointerExit(PointerEventData& e) = 0;
};
struct IPointerDownHandler {
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& e) = 0;
};
struct IPointerUpHandler {
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& e) = 0;
};
struct IPointerClickHandler {
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& e) = 0;
};
struct IInitializePotentialDragHandler {
  virtual ~IInitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
struct IBeginDragHandler {
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& e) = 0;
};
struct IDragHandler {
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& e) = 0;
};
struct IEndDragHandler {
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& e) = 0;
};
struct IScrollHandler {
  virtual ~IScrollHandler() = default;
  virtual void OnScroll(PointerEventData& e) = 0;
};

// Calls `fn` on every live, active and enabled component of `go` that implements H; returns
// whether there was one.
template <class H, class F>
bool Execute(GameObject& go, F&& fn) {
  bool any = false;
  // A copy: a handler may add or remove components.
  const auto components = go.components();
  for (auto& c : components) {
    if (!c->IsAlive() || !c->isActiveAndEnabled()) continue;
    if (auto* h = dynamic_cast<H*>(c.get())) {
      any = true;
      fn(*h);
    }
  }
  return any;
}

template <class H>
bool CanHandle(GameObject& go) {
  for (auto& c : go.components())
    if (c->IsAlive() && c->isActiveAndEnabled() && dynamic_cast<H*>(c.get())) return true;
  return false;
}

// The first object at or above `go` that handles H, or null.
template <class H>
std::shared_ptr<GameObject> GetEventHandler(GameObject* go) {
  for (Transform* t = go ? &go->transform() : nullptr; t; t = t->parent()) {
    GameObject* o = t->gameObject();
    if (o && o->IsAlive() && CanHandle<H>(*o)) return o->self();
  }
  return nullptr;
}

// Executes H on the first handler at or above `go`; returns that object, or null.
template <class H, class F>
std::shared_ptr<GameObject> ExecuteHierarchy(GameObject* go, F&& fn) {
  auto target = GetEventHandler<H>(go);
  if (target) Execute<H>(*target, fn);
  return target;
}

// One pointer event as the platform reports it (pixels from the top-left corner).
struct PointerInput {
  enum class Kind { Down, Move, Up, Scroll } kind = Kind::Move;
  Vector2 position{};
  Vector2 scroll{};
  int pointerId = 0;
  InputButton button = InputButton::Left;
};

class EventSystem : public Behaviour {
 public:
  EventSystem();
  std::string_view TypeName() const override { return "EventSystem"; }
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  // Pixels the pointer must move before a press becomes a drag.
  int pixelDragThreshold = 10;
  bool sendNavigationEvents = true;
  // Seconds within which a second click counts as a double click.
  double doubleClickTime = 0.3;

  std::shared_ptr<GameObject> currentSelectedGameObject() const { return selected_.lock(); }
  void SetSelectedGameObject(const std::shared_ptr<GameObject>& go);
  // Whether the pointer is over a UI raycast target now.
  bool IsPointerOverGameObject(int pointerId = -1) const;

  // Every raycast target under `screenPosition` (pixels, y up), the topmost first.
  static std::vector<RaycastResult> RaycastAll(Vector2 screenPosition);
  // The topmost one only (invalid when none).
  static RaycastResult RaycastTop(Vector2 screenPosition);

  // Handles the queued input now (the component's Update does this each frame).
  void ProcessInput();

  // The event system that is current (the last one enabled), or null.
  static EventSystem* current();

  // The platform's input queue, drained by the current event system.
  class Input {
   public:
    static void Press(Vector2 topLeftPixels, int pointerId = 0);
    static void Move(Vector2 topLeftPixels, int pointerId = 0);
    static void Release(Vector2 topLeftPixels, int pointerId = 0);
    static void Scroll(Vector2 topLeftPixels, Vector2 delta);
    static void Push(PointerInput e);
    static std::deque<PointerInput>& Queue();
    static void Clear();
  };

 private:
  struct Pointer {
    PointerEventData data;
    bool pressed = false;
    bool known = false;
  };
  Pointer& PointerFor(int id);
  void HandleEnterExit(PointerEventData& e, const std::shared_ptr<GameObject>& newEnter);
  void Handle(const PointerInput& in);
  void Press(Pointer& p);
  void Drag(Pointer& p);
  void Release(Pointer& p);

  std::vector<std::pair<int, Pointer>> pointers_;
  std::weak_ptr<GameObject> selected_;
};

}  // namespace eng::ui
