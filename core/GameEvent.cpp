#include "core/GameEvent.h"

namespace app {

GameEventBase& GameEvent::Base() {
  static GameEventBase* _event = new GameEventBase();  // lives to the end of the process
  return *_event;
}

void GameEvent::RegisterEvent(std::string_view module, GameEventType eventtype, EventDelegate func) {
  Base().RegisterEvent(module, eventtype, std::move(func));
}

void GameEvent::RegisterEvent(std::string_view module, GameEventType eventtype, LuaFunc luafunc) {
  Base().RegisterEvent(module, eventtype, std::move(luafunc));
}

void GameEvent::RemoveEvent(std::optional<std::string_view> module) { Base().RemoveEvent(module); }

void GameEvent::SendEvent(GameEventType eventtype, const eng::ValueArray& args) { Base().SendEvent(eventtype, args); }

}  // namespace app
