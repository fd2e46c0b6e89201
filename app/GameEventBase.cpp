#include "app/GameEventBase.h"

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

GameEventBase::ItemList& GameEventBase::ListFor(GameEventType eventtype) {
  // Creates the list before the caller appends to it. unordered_map keeps element references
  // valid across rehashing, so a dispatch walking another id's list is not disturbed.
  return (*table_)[ToId(eventtype)];
}

void GameEventBase::RegisterEvent(std::string_view module, GameEventType eventtype, EventDelegate func) {
  ItemList& list = ListFor(eventtype);
  list.push_back(std::make_shared<GameEventItem>(std::string(module), std::move(func)));
}

void GameEventBase::RegisterEvent(std::string_view module, GameEventType eventtype, LuaFunction luafunc) {
  ItemList& list = ListFor(eventtype);
  list.push_back(std::make_shared<GameEventItem>(std::string(module), std::move(luafunc)));
}

void GameEventBase::Replace(std::unique_ptr<Table> next) {
  if (dispatchDepth_ > 0) retired_.push_back(std::move(table_));
  table_ = std::move(next);
}

void GameEventBase::RemoveEvent(std::optional<std::string_view> module) {
  if (!module) {
    for (auto& [id, list] : *table_)
      for (auto& item : list) item->Release();
    Replace(std::make_unique<Table>());
    return;
  }
  if (table_->empty()) return;
  auto next = std::make_unique<Table>();
  for (auto& [id, list] : *table_) {
    ItemList kept;
    for (auto& item : list) {
      if (item->Module == *module)
        item->Release();
      else
        kept.push_back(item);
    }
    if (!kept.empty()) next->emplace(id, std::move(kept));
  }
  Replace(std::move(next));
}

void GameEventBase::SendEvent(GameEventType eventtype, const eng::ValueArray& args) {
  auto it = table_->find(ToId(eventtype));
  if (it == table_->end()) return;
  // The list object stays put for the whole walk: removals replace the table (the old one is
  // retired until the outermost dispatch ends) and registrations only append, so indexing up to
  // the length at the start walks exactly the items registered before this send.
  ItemList& list = it->second;
  const size_t n = list.size();
  struct Depth {
    GameEventBase& self;
    explicit Depth(GameEventBase& s) : self(s) { ++self.dispatchDepth_; }
    ~Depth() {
      if (--self.dispatchDepth_ == 0) self.retired_.clear();
    }
  } depth(*this);
  for (size_t i = 0; i < n; ++i) {
    GameEventItem* item = list[i].get();
    try {
      if (item->Func) {
        item->Func(args);
      } else if (item->LuaFunc) {
        LuaFunction fn = item->LuaFunc;  // the handler may release its own item
        if (!InvokeScript(*fn, args))
          eng::Log::Warning("GameEvent: no script host to call " + fn->Describe() + " for event " +
                            std::to_string(ToId(eventtype)));
      }
    } catch (...) {
      // A handler's failure never reaches the sender or the other handlers.
    }
  }
}

std::vector<int32_t> GameEventBase::Ids() const {
  std::vector<int32_t> ids;
  for (auto& [id, list] : *table_) ids.push_back(id);
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::vector<std::string> GameEventBase::Owners(GameEventType eventtype) const {
  std::vector<std::string> out;
  auto it = table_->find(ToId(eventtype));
  if (it != table_->end())
    for (auto& item : it->second) out.push_back(item->Module);
  return out;
}

size_t GameEventBase::Count(GameEventType eventtype) const {
  auto it = table_->find(ToId(eventtype));
  return it == table_->end() ? 0 : it->second.size();
}

}  // namespace app
