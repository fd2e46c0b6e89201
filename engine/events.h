// Input, contact and animation events, delivered to scene objects as messages by name.
//
// The engine has no physics or pointer system of its own: whoever detects a press, a contact or an
// animation event (the UI layer, a physics stand-in, a test) raises it here, and the object's
// components receive it through Component::OnMessage with the names below.
//
//   RaisePointerDown(go)            "OnMouseDown"       to go, when it is active and has an enabled
//                                                        Collider; no argument
//   RaiseTriggerEnter(a, b)         "OnTriggerEnter"    to a (argument: b) and to b (argument: a)
//   RaiseCollisionEnter(a, b)       "OnCollisionEnter"  to a (argument: b) and to b (argument: a)
//   RaiseAnimationEvent(go, fn, v)  fn                  to go, with the event's value (none by default)
//
// Scene loads are reported by SceneManager::AddSceneLoaded. Main thread only.
#pragma once

#include <string_view>

#include "engine/object.h"
#include "engine/value.h"

namespace eng {

inline constexpr std::string_view kMsgPointerDown = "OnMouseDown";
inline constexpr std::string_view kMsgTriggerEnter = "OnTriggerEnter";
inline constexpr std::string_view kMsgCollisionEnter = "OnCollisionEnter";

// The part of an object that pointer presses and contacts hit. Only its switches are modelled.
class Collider : public Behaviour {
 public:
  Collider();
  std::string_view TypeName() const override { return "Collider"; }
  bool isTrigger = false;
};

// Returns whether a component handled the press (false too when the object has no enabled collider
// or is inactive).
bool RaisePointerDown(GameObject& go);
void RaiseTriggerEnter(GameObject& a, GameObject& b);
void RaiseCollisionEnter(GameObject& a, GameObject& b);
bool RaiseAnimationEvent(GameObject& go, std::string_view functionName, const Value& arg = {});

// Registers Collider with the component registry (documents and scripts create it by name).
// Idempotent.
void RegisterEventComponents();

}  // namespace eng
