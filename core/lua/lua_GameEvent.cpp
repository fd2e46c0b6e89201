// Scripts' side of the event bus:
//   GameEvent.RegisterEvent(module, id, fn)   fn(...) is called with the event's arguments unpacked
//   GameEvent.RemoveEvent(module)             module nil (or absent): every registration
//   GameEvent.SendEvent(id [, {args...}])
//   GameEventType.<Name>                      the ids
//   GameEventBase.New()                       an event table of its own, with the same three
//                                             operations as methods (and Count(id))
#include <optional>
#include <stdexcept>

#include "core/GameEvent.h"
#include "lua/binder/binder.h"
#include "core/lua/CoreBindings.h"

namespace shell_lua {

namespace {

void RegisterOn(app::GameEventBase& table, std::string_view module, int32_t eventtype,
                std::shared_ptr<eng::ScriptRef> luafunc) {
  auto* ref = dynamic_cast<lua::LuaRef*>(luafunc.get());
  if (!ref || ref->type() != LUA_TFUNCTION) throw std::invalid_argument("a function is expected as the handler");
  table.RegisterEvent(module, static_cast<app::GameEventType>(eventtype), app::GameEvent::LuaFunc(std::move(luafunc)));
}

void RemoveOn(app::GameEventBase& table, std::optional<std::string> module) {
  if (module) table.RemoveEvent(std::string_view(*module));
  else table.RemoveEvent(std::nullopt);
}

void SendOn(app::GameEventBase& table, int32_t eventtype, std::optional<eng::ValueArray> args) {
  table.SendEvent(static_cast<app::GameEventType>(eventtype), args ? *args : eng::ValueArray{});
}

void RegisterScriptHandler(std::string_view module, int32_t eventtype, std::shared_ptr<eng::ScriptRef> luafunc) {
  RegisterOn(app::GameEvent::Base(), module, eventtype, std::move(luafunc));
}
void RemoveEvent(std::optional<std::string> module) { RemoveOn(app::GameEvent::Base(), std::move(module)); }
void SendEvent(int32_t eventtype, std::optional<eng::ValueArray> args) {
  SendOn(app::GameEvent::Base(), eventtype, std::move(args));
}

}  // namespace

void OpenGameEvent(lua::Binder& binder) {
  binder.Class<app::GameEventBase>("GameEventBase")
      .Static<[] { return std::make_shared<app::GameEventBase>(); }>("New")
      .Method<&RegisterOn>("RegisterEvent")
      .Method<&RemoveOn>("RemoveEvent")
      .Method<&SendOn>("SendEvent")
      .Method<[](const app::GameEventBase& t, int32_t eventtype) {
        return static_cast<int64_t>(t.Count(static_cast<app::GameEventType>(eventtype)));
      }>("Count");
  binder.Module("GameEvent")
      .Function<&RegisterScriptHandler>("RegisterEvent")
      .Function<&RemoveEvent>("RemoveEvent")
      .Function<&SendEvent>("SendEvent");
  auto types = binder.Module("GameEventType");
  for (const auto& entry : app::GameEventTypeTable()) types.Constant(entry.name, entry.value);
}

}  // namespace shell_lua
