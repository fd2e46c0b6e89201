/*
 * Turns presses, contacts and animation events into messages sent to live scene objects, and
 * registers the collider component that presses are tested against.
 */
#include "engine/events.h"

#include "engine/component_registry.h"

namespace eng {

// With no callback bits set, ComponentEnabled puts colliders in none of the per-frame lists.
Collider::Collider() { SetFrameCallbacks(0); }

bool RaisePointerDown(GameObject& go) {
  if (!go.IsAlive() || !go.activeInHierarchy()) return false;
  bool hit = false;
  for (const auto& c : go.GetComponents<Collider>())
    if (c->enabled()) hit = true;
  if (!hit) return false;
  return go.SendMessage(kMsgPointerDown);
}

namespace {
void SendContact(std::string_view message, GameObject& a, GameObject& b) {
  // These references keep both objects in memory while the first handler runs; if it kills either
  // one, the second message is not sent.
  std::shared_ptr<GameObject> pa = a.IsAlive() ? a.self() : nullptr;
  std::shared_ptr<GameObject> pb = b.IsAlive() ? b.self() : nullptr;
  if (pa && pb) {
    a.SendMessage(message, Value(pb));
    if (pb->IsAlive() && pa->IsAlive()) b.SendMessage(message, Value(pa));
  }
}
}  // namespace

void RaiseTriggerEnter(GameObject& a, GameObject& b) { SendContact(kMsgTriggerEnter, a, b); }

void RaiseCollisionEnter(GameObject& a, GameObject& b) { SendContact(kMsgCollisionEnter, a, b); }

bool RaiseAnimationEvent(GameObject& go, std::string_view functionName, const Value& arg) {
  if (!go.IsAlive() || functionName.empty()) return false;
  return go.SendMessage(functionName, arg);
}

void RegisterEventComponents() {
  // The static initializer runs once, so repeated calls register nothing further.
  static const bool registered = [] {
    RegisterComponent<Collider>("Collider", [](ComponentType<Collider>& type) { type.Field("isTrigger", &Collider::isTrigger); });
    return true;
  }();
  (void)registered;
}

}  // namespace eng
