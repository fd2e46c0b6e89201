// Scripts' side of the event bus:
//   GameEvent.RegisterEvent(module, id, fn)   fn(...) is called with the event's arguments unpacked
//   GameEvent.RemoveEvent(module)             module nil (or absent): every registration
//   GameEvent.SendEvent(id [, {args...}])
//   GameEventType.<Name>                      the ids
#include <optional>
#include <stdexcept>

#include "core/GameEvent.h"
#include "lua/binder/binder.h"
#include "core/lua/CoreBindings.h"

namespace shell_lua {

namespace {

void RegisterScriptHandler(std::string_view module, int32_t eventtype, std::shared_ptr<eng::ScriptRef> luafunc) {
  auto* ref = dynamic_cast<lua::LuaRef*>(luafunc.get());
  if (!ref || ref->type() != LUA_TFUNCTION) throw std::invalid_argument("a function is expected as the handler");
  app::GameEvent::RegisterEvent(module, static_cast<app::GameEventType>(eventtype), app::GameEvent::LuaFunc(std::move(luafunc)));
}

void RemoveEvent(std::optional<std::string> module) {
  if (module) app::GameEvent::RemoveEvent(std::string_view(*module));
  else app::GameEvent::RemoveEvent(std::nullopt);
}

void SendEvent(int32_t eventtype, std::optional<eng::ValueArray> args) {
  app::GameEvent::SendEvent(static_cast<app::GameEventType>(eventtype), args ? *args : eng::ValueArray{});
}

}  // namespace

void OpenGameEvent(lua::Binder& binder) {
  binder.Module("GameEvent")
      .Function<&RegisterScriptHandler>("RegisterEvent")
      .Function<&RemoveEvent>("RemoveEvent")
      .Function<&SendEvent>("SendEvent");
  auto types = binder.Module("GameEventType");
  for (const auto& entry : app::GameEventTypeTable()) types.Constant(entry.name, entry.value);
}

}  // namespace shell_lua
