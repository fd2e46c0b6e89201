// One event table: event id -> registrations in registration order. GameEvent holds the process's
// table; tests may build their own. Main thread only, no lock.
//
// Dispatch walks the list as it was when the send began. Removal never changes a list: it builds
// a new table and releases the removed items, so a removal made by a handler does not disturb the
// running dispatch (a removed native handler still runs there; a removed script handler is
// skipped, since its function reference was dropped). Handlers registered during a dispatch run
// from the next send on (a list being walked is copied before it grows).
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/GameEventType.h"
#include "engine/value.h"

namespace app {

using EventDelegate = std::function<void(const eng::ValueArray&)>;
using LuaFunction = std::shared_ptr<eng::ScriptRef>;
// Calls a script function with the array's elements as its arguments, in order. The script host
// installs it (GameEvent::SetScriptInvoker); it may throw, the bus catches.
using ScriptInvoker = std::function<void(eng::ScriptRef&, const eng::ValueArray&)>;

class GameEventItem {
 public:
  GameEventItem(std::string module, EventDelegate func) : Func(std::move(func)), Module(std::move(module)) {}
  GameEventItem(std::string module, LuaFunction luafunc) : LuaFunc(std::move(luafunc)), Module(std::move(module)) {}

  EventDelegate Func;   // native handler, or empty
  LuaFunction LuaFunc;  // script function, or null (also once released)
  std::string Module;   // owner name

  // Drops the script function reference; Func stays.
  void Release() { LuaFunc.reset(); }
};

class GameEventBase {
 public:
  GameEventBase();
  ~GameEventBase();
  GameEventBase(const GameEventBase&) = delete;
  GameEventBase& operator=(const GameEventBase&) = delete;

  void RegisterEvent(std::string_view module, GameEventType eventtype, EventDelegate func);
  void RegisterEvent(std::string_view module, GameEventType eventtype, LuaFunction luafunc);
  // Removes every registration of `module`; std::nullopt removes all registrations of all owners.
  void RemoveEvent(std::optional<std::string_view> module);
  void SendEvent(GameEventType eventtype, const eng::ValueArray& args);

  // Introspection (tools, tests): ids present, and the owners of an id's items in order.
  std::vector<int32_t> Ids() const;
  std::vector<std::string> Owners(GameEventType eventtype) const;
  size_t Count(GameEventType eventtype) const;
  bool empty() const { return table_->empty(); }

  static void SetScriptInvoker(ScriptInvoker invoker);
  static bool HasScriptInvoker();
  // Calls a script function through the installed invoker (its exceptions propagate). False,
  // without a call, when no script host has installed one.
  static bool InvokeScript(eng::ScriptRef& fn, const eng::ValueArray& args);

 private:
  struct ItemList {
    std::vector<std::shared_ptr<GameEventItem>> items;
    int walkers = 0;  // dispatches walking this list right now
  };
  // Ids kept sorted beside their lists (a few dozen ids at most: a binary search over a small
  // array beats hashing). Each list lives in its own allocation, so inserting an id never moves a
  // list that a dispatch is walking.
  struct Table {
    std::vector<int32_t> ids;
    std::vector<std::unique_ptr<ItemList>> lists;
    ItemList* Find(int32_t id) const {
      auto it = std::lower_bound(ids.begin(), ids.end(), id);
      return it != ids.end() && *it == id ? lists[static_cast<size_t>(it - ids.begin())].get() : nullptr;
    }
    std::unique_ptr<ItemList>& Slot(int32_t id);  // created empty when absent
    bool empty() const { return ids.empty(); }
  };

  void Append(GameEventType eventtype, std::shared_ptr<GameEventItem> item);
  static void CallScript(const GameEventItem& item, const eng::ValueArray& args, GameEventType eventtype);
  void Replace(std::unique_ptr<Table> next);

  std::unique_ptr<Table> table_;
  // Tables and lists replaced while a dispatch was walking them; freed when the outermost
  // dispatch ends.
  std::vector<std::unique_ptr<Table>> retired_;
  std::vector<std::unique_ptr<ItemList>> retiredLists_;
  int dispatchDepth_ = 0;
};

}  // namespace app
