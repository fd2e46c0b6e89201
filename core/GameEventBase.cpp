#include "core/GameEventBase.h"

#include <algorithm>

#include "engine/log.h"

namespace app {
namespace {

ScriptInvoker& Invoker() {
  static ScriptInvoker invoker;
  return invoker;
}

}  // namespace

GameEventBase::GameEventBase() : table_(std::make_unique<Table>()) {}
GameEventBase::~GameEventBase() = default;

void GameEventBase::SetScriptInvoker(ScriptInvoker invoker) { Invoker() = std::move(invoker); }
bool GameEventBase::HasScriptInvoker() { return static_cast<bool>(Invoker()); }

bool GameEventBase::InvokeScript(eng::ScriptRef& fn, const eng::ValueArray& args) {
  auto& invoke = Invoker();
  if (!invoke) return false;
  invoke(fn, args);
  return true;
}

std::unique_ptr<GameEventBase::ItemList>& GameEventBase::Table::Slot(int32_t id) {
  auto it = std::lower_bound(ids.begin(), ids.end(), id);
  const auto at = it - ids.begin();
  if (it != ids.end() && *it == id) return lists[static_cast<size_t>(at)];
  ids.insert(it, id);
  return *lists.insert(lists.begin() + at, std::make_unique<ItemList>());
}

void GameEventBase::Append(GameEventType eventtype, std::shared_ptr<GameEventItem> item) {
  // The list is created before the item is appended to it.
  std::unique_ptr<ItemList>& slot = table_->Slot(ToId(eventtype));
  if (slot->walkers > 0) {
    // A dispatch walks this list: it keeps the old one, the table gets a longer copy.
    auto copy = std::make_unique<ItemList>();
    copy->items = slot->items;
    retiredLists_.push_back(std::move(slot));
    slot = std::move(copy);
  }
  slot->items.push_back(std::move(item));
}

void GameEventBase::RegisterEvent(std::string_view module, GameEventType eventtype, EventDelegate func) {
  Append(eventtype, std::make_shared<GameEventItem>(std::string(module), std::move(func)));
}

void GameEventBase::RegisterEvent(std::string_view module, GameEventType eventtype, LuaFunction luafunc) {
  Append(eventtype, std::make_shared<GameEventItem>(std::string(module), std::move(luafunc)));
}

void GameEventBase::Replace(std::unique_ptr<Table> next) {
  if (dispatchDepth_ > 0) retired_.push_back(std::move(table_));
  table_ = std::move(next);
}

void GameEventBase::RemoveEvent(std::optional<std::string_view> module) {
  if (!module) {
    for (auto& list : table_->lists)
      for (auto& item : list->items) item->Release();
    Replace(std::make_unique<Table>());
    return;
  }
  if (table_->empty()) return;
  auto next = std::make_unique<Table>();
  for (size_t i = 0; i < table_->ids.size(); ++i) {
    auto kept = std::make_unique<ItemList>();
    for (auto& item : table_->lists[i]->items) {
      if (item->Module == *module)
        item->Release();
      else
        kept->items.push_back(item);
    }
    if (!kept->items.empty()) {
      next->ids.push_back(table_->ids[i]);
      next->lists.push_back(std::move(kept));
    }
  }
  Replace(std::move(next));
}

void GameEventBase::CallScript(const GameEventItem& item, const eng::ValueArray& args, GameEventType eventtype) {
  LuaFunction fn = item.LuaFunc;  // the handler may release its own item
  if (!InvokeScript(*fn, args))
    eng::Log::Warning("GameEvent: no script host to call " + fn->Describe() + " for event " +
                      std::to_string(ToId(eventtype)));
}

void GameEventBase::SendEvent(GameEventType eventtype, const eng::ValueArray& args) {
  ItemList* list = table_->Find(ToId(eventtype));
  if (!list) return;
  // The walked list never changes while it is walked: removals build a new table (the old one is
  // retired until the outermost dispatch ends) and a registration for this id replaces the list
  // with a longer copy. So the walk covers exactly the items registered before this send.
  struct Walk {
    GameEventBase& self;
    ItemList& list;
    Walk(GameEventBase& s, ItemList& l) : self(s), list(l) {
      ++self.dispatchDepth_;
      ++list.walkers;
    }
    ~Walk() {
      --list.walkers;
      if (--self.dispatchDepth_ == 0) {
        self.retired_.clear();
        self.retiredLists_.clear();
      }
    }
  } walk(*this, *list);
  const std::shared_ptr<GameEventItem>* const end = list->items.data() + list->items.size();
  for (const std::shared_ptr<GameEventItem>* p = list->items.data(); p != end; ++p) {
    GameEventItem* item = p->get();
    try {
      if (item->Func)
        item->Func(args);
      else if (item->LuaFunc)
        CallScript(*item, args, eventtype);
    } catch (...) {
      // A handler's failure never reaches the sender or the other handlers.
    }
  }
}

std::vector<int32_t> GameEventBase::Ids() const { return table_->ids; }

std::vector<std::string> GameEventBase::Owners(GameEventType eventtype) const {
  std::vector<std::string> out;
  if (const ItemList* list = table_->Find(ToId(eventtype)))
    for (auto& item : list->items) out.push_back(item->Module);
  return out;
}

size_t GameEventBase::Count(GameEventType eventtype) const {
  const ItemList* list = table_->Find(ToId(eventtype));
  return list ? list->items.size() : 0;
}

}  // namespace app
