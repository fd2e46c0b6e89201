// The process-wide, synchronous event bus. Every registration carries an owner name so an owner
// removes all of its registrations at once. Main thread only.
//
//   app::GameEvent::RegisterEvent("MainGame", app::GameEventType::SDKInit_ConfigSucc,
//                                 [this](const eng::ValueArray& args) { ConfigSucc(args); });
//   app::GameEvent::SendEvent(app::GameEventType::G_NetStatus, {int32_t{3}});
//   app::GameEvent::RemoveEvent("MainGame");
//
// A handler's exception is caught and discarded; the walk goes on with the next handler.
#pragma once

#include <optional>
#include <string_view>

#include "core/GameEventBase.h"
#include "core/GameEventType.h"
#include "engine/value.h"

namespace app {

class GameEvent {
 public:
  using EventDelegate = app::EventDelegate;
  using LuaFunc = app::LuaFunction;

  static void RegisterEvent(std::string_view module, GameEventType eventtype, EventDelegate func);
  static void RegisterEvent(std::string_view module, GameEventType eventtype, LuaFunc luafunc);
  // std::nullopt: every registration of every owner.
  static void RemoveEvent(std::optional<std::string_view> module);
  static void SendEvent(GameEventType eventtype, const eng::ValueArray& args = {});

  // The script host installs the call of a script function (arguments unpacked from the array).
  static void SetScriptInvoker(ScriptInvoker invoker) { GameEventBase::SetScriptInvoker(std::move(invoker)); }

  // The process's table (introspection, tests).
  static GameEventBase& Base();
};

}  // namespace app
