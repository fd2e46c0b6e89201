#include "lua/binder/binder.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/log.h"
#include "engine/object.h"

namespace lua {

// ---- errors ----

ScriptError::ScriptError(std::string message, std::string traceback)
    : std::runtime_error(traceback.empty() ? message : message + "\n" + traceback),
      message_(std::move(message)),
      traceback_(std::move(traceback)) {}

namespace detail {
namespace {

// The stash between catching a C++ exception and raising the Lua error. Fixed size, per thread:
// filling it never allocates and never touches Lua.
struct Stash {
  char message[1024];
  int arg;
};
thread_local Stash tStash;

void CopyMessage(const char* what) {
  std::snprintf(tStash.message, sizeof tStash.message, "%s", what ? what : "");
}

std::mutex gStackHandlerMutex;
StackCheckHandler gStackHandler;

const char* TypeNameAt(lua_State* L, int idx) {
  if (lua_type(L, idx) == LUA_TNONE) return "no value";
  if (Box* b = ToBox(L, idx)) return b->cls->name.c_str();
  return luaL_typename(L, idx);
}

}  // namespace

void StashCurrentException() noexcept {
  tStash.arg = 0;
  try {
    throw;
  } catch (const ArgError& e) {
    tStash.arg = e.arg();
    CopyMessage(e.what());
  } catch (const std::exception& e) {
    CopyMessage(e.what());
  } catch (...) {
    CopyMessage("unknown C++ exception");
  }
}

int RaiseStashed(lua_State* L, int nameKind) {
  // Only Lua values and plain C data from here on: lua_error longjmps.
  const char* name = "?";
  if (nameKind == kNameProperty) {
    const char* cls = lua_tostring(L, lua_upvalueindex(1));
    const char* key = lua_tostring(L, 2);
    name = lua_pushfstring(L, "%s.%s", cls ? cls : "?", key ? key : "?");
  } else if (const char* n = lua_tostring(L, lua_upvalueindex(1))) {
    name = n;
  }
  luaL_where(L, 1);
  const char* where = lua_tostring(L, -1);
  const char* msg;
  if (tStash.arg > 0 && nameKind != kNameProperty) {
    msg = lua_pushfstring(L, "%sbad argument #%d to '%s' (%s)", where, tStash.arg, name, tStash.message);
  } else {
    msg = lua_pushfstring(L, "%s%s: %s", where, name, tStash.message);
  }
  luaL_traceback(L, L, msg, 1);
  return lua_error(L);
}

void StackMismatch(const char* what, int expected, int actual) {
  StackCheckHandler handler;
  {
    std::lock_guard lock(gStackHandlerMutex);
    handler = gStackHandler;
  }
  if (handler) {
    handler(what ? what : "stack check", expected, actual);
    return;
  }
  eng::Log::Error(std::string("Lua stack unbalanced in ") + (what ? what : "?") + ": expected top " +
                  std::to_string(expected) + ", found " + std::to_string(actual));
  std::abort();
}

void ThrowTypeError(lua_State* L, int idx, const char* expected) {
  throw ArgError(idx, std::string(expected) + " expected, got " + TypeNameAt(L, idx));
}

void ThrowClassError(lua_State* L, int idx, const void* key) {
  throw ArgError(idx, Binder::From(L)->ClassName(key) + " expected, got " + TypeNameAt(L, idx));
}

void ThrowDeadError(lua_State* L, int idx, const Box* b) {
  throw std::runtime_error("attempt to use a destroyed " + b->cls->name);
}

void ThrowNoOverload(lua_State* L) {
  std::string types;
  for (int i = 1, n = lua_gettop(L); i <= n; ++i) {
    if (i > 1) types += ", ";
    types += TypeNameAt(L, i);
  }
  throw std::runtime_error("no overload takes (" + types + ")");
}

void RefQueue::Drop(int ref) {
  std::lock_guard lock(mutex);
  if (L) {
    dropped.push_back(ref);
    pending.store(dropped.size(), std::memory_order_relaxed);
  }
}

void LogCallFailure(const LuaRef& ref, const char* method, const std::string& message,
                    const std::string& traceback) {
  std::string text = "Lua " + ref.Describe();
  if (method) text += std::string(" method ") + method;
  text += " failed: " + message;
  if (!traceback.empty()) text += "\n" + traceback;
  eng::Log::Error(text);
}

int MethodTrampoline(lua_State* L) {
  const int n = lua_gettop(L);
  if (lua_getfield(L, 1, lua_tostring(L, 2)) != LUA_TFUNCTION) {
    lua_pushfstring(L, "no such function %s", lua_tostring(L, 2));
    return lua_error(L);
  }
  lua_replace(L, 2);  // (self, f, args...)
  lua_pushvalue(L, 1);
  lua_pushvalue(L, 2);
  lua_replace(L, 1);
  lua_replace(L, 2);  // (f, self, args...)
  lua_call(L, n - 1, LUA_MULTRET);
  return lua_gettop(L);
}

}  // namespace detail

void SetStackCheckHandler(StackCheckHandler handler) {
  std::lock_guard lock(detail::gStackHandlerMutex);
  detail::gStackHandler = std::move(handler);
}

int TracebackHandler(lua_State* L) {
  const char* msg = lua_tostring(L, 1);
  if (!msg) {
    if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) {
      msg = lua_tostring(L, -1);
    } else {
      msg = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
  }
  if (std::strstr(msg, "\nstack traceback:")) {
    lua_pushstring(L, msg);
    return 1;
  }
  luaL_traceback(L, L, msg, 1);
  return 1;
}

void SplitTraceback(const std::string& full, std::string& message, std::string& traceback) {
  const auto pos = full.find("\nstack traceback:");
  if (pos == std::string::npos) {
    message = full;
    traceback.clear();
  } else {
    message = full.substr(0, pos);
    traceback = full.substr(pos + 1);
  }
}

// ---- LuaRef ----

LuaRef::LuaRef(std::shared_ptr<detail::RefQueue> queue, int ref, int type)
    : queue_(std::move(queue)), ref_(ref), type_(type) {}

LuaRef::~LuaRef() {
  if (ref_ != LUA_NOREF && ref_ != LUA_REFNIL) queue_->Drop(ref_);
}

std::string LuaRef::Describe() const { return lua_typename(nullptr, type_); }

bool LuaRef::Push(lua_State* L) const {
  if (!queue_->binder || Binder::From(L) != queue_->binder) return false;
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
  return true;
}

eng::ValueArray LuaRef::InvokeArgs(const eng::ValueArray& args, bool raise) const {
  auto fail = [&](const std::string& message, const std::string& traceback) {
    if (raise) throw ScriptError(message, traceback);
    detail::LogCallFailure(*this, nullptr, message, traceback);
    return eng::ValueArray{};
  };
  lua_State* L = state();
  if (!L) return fail("the script state is gone or is used off its thread", "");
  const int base = lua_gettop(L);
  detail::TopRestorer restore{L, base};
  if (!lua_checkstack(L, static_cast<int>(std::min<size_t>(args.size(), 1000000)) + 2))
    return fail("too many arguments", "");
  lua_pushcfunction(L, TracebackHandler);
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
  for (const auto& v : args) Stack<eng::Value>::Push(L, v);
  if (lua_pcall(L, static_cast<int>(args.size()), LUA_MULTRET, base + 1) != LUA_OK) {
    size_t n = 0;
    const char* s = lua_tolstring(L, -1, &n);
    std::string message, traceback;
    SplitTraceback(s ? std::string(s, n) : std::string("(error object is not a string)"), message, traceback);
    return fail(message, traceback);
  }
  eng::ValueArray out;
  for (int i = base + 2, top = lua_gettop(L); i <= top; ++i) out.push_back(Stack<eng::Value>::Get(L, i));
  return out;
}

// ---- metamethods ----

namespace {

// The property under the key at index 2 in the table at `table`, or null; when it is not a
// property, the value found (nil, a method...) is left on the stack.
inline const PropDesc* LookUpProperty(lua_State* L, int table) {
  lua_pushvalue(L, 2);
  if (lua_rawget(L, table) != LUA_TLIGHTUSERDATA) return nullptr;
  auto* d = static_cast<const PropDesc*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return d;
}

// Writes a property, or raises when it has no setter; upvalue 1 is the class name.
int SetProperty(lua_State* L, const PropDesc* d) {
  if (d->set) return d->set(L);
  return luaL_error(L, "property '%s.%s' is read-only", lua_tostring(L, lua_upvalueindex(1)),
                    luaL_tolstring(L, 2, nullptr));
}

int InstanceIndex(lua_State* L) {
  // upvalues: 1 class name, 2 members
  if (const PropDesc* d = LookUpProperty(L, lua_upvalueindex(2))) return d->get(L);
  return 1;
}

int InstanceNewIndex(lua_State* L) {
  if (const PropDesc* d = LookUpProperty(L, lua_upvalueindex(2))) return SetProperty(L, d);
  return luaL_error(L, "%s has no property '%s'", lua_tostring(L, lua_upvalueindex(1)),
                    luaL_tolstring(L, 2, nullptr));
}

int BoxGc(lua_State* L) {
  if (Box* b = ToBox(L, 1)) {
    if (b->kind == Box::kInline && b->dtor) b->dtor(b->ptr);
    b->holder.~shared_ptr();
    b->magic = 0;
  }
  return 0;
}

int BoxEq(lua_State* L) {
  Box* a = ToBox(L, 1);
  Box* b = ToBox(L, 2);
  bool eq = false;
  if (a && b) eq = (a->obj && a->obj == b->obj) || (a->ptr == b->ptr && a->cls == b->cls);
  lua_pushboolean(L, eq);
  return 1;
}

int BoxToString(lua_State* L) {
  Box* b = ToBox(L, 1);
  if (!b) {
    lua_pushstring(L, "?");
  } else if (b->obj) {
    if (!b->obj->IsAlive()) {
      lua_pushstring(L, "null");
    } else {
      const std::string* name = &b->obj->name();
      if (name->empty()) {
        // A component is named after its object.
        if (auto* c = dynamic_cast<const eng::Component*>(b->obj); c && c->gameObject()) name = &c->gameObject()->name();
      }
      lua_pushfstring(L, "%s (%s)", name->c_str(), b->cls->name.c_str());
    }
  } else {
    lua_pushfstring(L, "%s: %p", b->cls->name.c_str(), b->ptr);
  }
  return 1;
}

int ClassIndex(lua_State* L) {
  // upvalues: 1 class name, 2 static properties, 3 members (or nil), 4 base class table (or nil)
  if (const PropDesc* d = LookUpProperty(L, lua_upvalueindex(2))) return d->get(L);
  lua_pop(L, 1);
  if (lua_type(L, lua_upvalueindex(3)) == LUA_TTABLE) {
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(3)) == LUA_TFUNCTION) return 1;
    lua_pop(L, 1);
  }
  if (lua_type(L, lua_upvalueindex(4)) == LUA_TTABLE) {
    lua_pushvalue(L, 2);
    lua_gettable(L, lua_upvalueindex(4));
    return 1;
  }
  lua_pushnil(L);
  return 1;
}

int ClassNewIndex(lua_State* L) {
  if (const PropDesc* d = LookUpProperty(L, lua_upvalueindex(2))) return SetProperty(L, d);
  lua_pop(L, 1);
  lua_rawset(L, 1);  // scripts may add their own fields to a class table
  return 0;
}

int ClassCall(lua_State* L) {
  lua_pushliteral(L, "New");
  if (lua_rawget(L, 1) != LUA_TFUNCTION) {
    return luaL_error(L, "%s cannot be constructed", lua_tostring(L, lua_upvalueindex(1)));
  }
  lua_replace(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

int IsNullFn(lua_State* L) {
  bool null = lua_isnoneornil(L, 1);
  if (!null) {
    if (Box* b = ToBox(L, 1)) null = BoxIsDead(b);
  }
  lua_pushboolean(L, null);
  return 1;
}

Box* NewBox(lua_State* L, size_t extra, Box::Kind kind, const ClassInfo* cls, void* ptr, eng::Object* obj,
            std::shared_ptr<void> holder) {
  void* mem = lua_newuserdatauv(L, sizeof(Box) + extra, 0);
  auto* b = new (mem) Box{kBoxMagic, kind, cls, ptr, obj, nullptr, std::move(holder)};
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metatableRef);
  lua_setmetatable(L, -2);
  return b;
}

}  // namespace

// ---- pushing objects ----

void PushEngineObject(lua_State* L, std::shared_ptr<eng::Object> o, const void* staticKey) {
  if (!o) {
    lua_pushnil(L);
    return;
  }
  Binder* binder = Binder::From(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, binder->identityCacheRef());
  if (lua_rawgetp(L, -1, o.get()) == LUA_TUSERDATA) {
    Box* b = ToBox(L, -1);
    if (b && b->obj == o.get()) {
      lua_remove(L, -2);
      return;
    }
  }
  lua_pop(L, 1);
  ClassInfo* cls = binder->ClassForObject(*o);
  if (!cls) cls = binder->ClassOf(staticKey);
  if (!cls) cls = binder->ClassOf(TypeKey<eng::Object>());
  eng::Object* raw = o.get();
  void* ptr = cls->fromObject ? cls->fromObject(raw) : static_cast<void*>(raw);
  NewBox(L, 0, Box::kShared, cls, ptr, raw, std::move(o));
  lua_pushvalue(L, -1);
  lua_rawsetp(L, -3, raw);
  lua_remove(L, -2);
}

void PushClassPointer(lua_State* L, void* ptr, const void* key, std::shared_ptr<void> holder) {
  if (!ptr) {
    lua_pushnil(L);
    return;
  }
  Binder* binder = Binder::From(L);
  const ClassInfo* cls = binder->ClassOf(key);
  if (!cls) throw std::logic_error("a C++ value of a class that is not bound cannot be passed to Lua");
  lua_rawgeti(L, LUA_REGISTRYINDEX, binder->identityCacheRef());
  if (lua_rawgetp(L, -1, ptr) == LUA_TUSERDATA) {
    Box* b = ToBox(L, -1);
    if (b && b->cls == cls && b->ptr == ptr && b->kind != Box::kInline) {
      if (holder && b->kind == Box::kBorrowed) {
        b->holder = std::move(holder);
        b->kind = Box::kShared;
      }
      lua_remove(L, -2);
      return;
    }
  }
  lua_pop(L, 1);
  const Box::Kind kind = holder ? Box::kShared : Box::kBorrowed;
  NewBox(L, 0, kind, cls, ptr, nullptr, std::move(holder));
  lua_pushvalue(L, -1);
  lua_rawsetp(L, -3, ptr);
  lua_remove(L, -2);
}

Box* PushInlineBox(lua_State* L, const void* key, size_t size, size_t align) {
  const ClassInfo* cls = Binder::From(L)->ClassOf(key);
  if (!cls) throw std::logic_error("a C++ value of a class that is not bound cannot be passed to Lua");
  if (align > alignof(std::max_align_t)) throw std::logic_error("over-aligned classes cannot be boxed");
  const size_t offset = (sizeof(Box) + align - 1) / align * align;
  Box* b = NewBox(L, offset - sizeof(Box) + size, Box::kInline, cls, nullptr, nullptr, nullptr);
  b->ptr = reinterpret_cast<char*>(b) + offset;
  return b;
}

// ---- values ----

void Stack<eng::Value>::Push(lua_State* L, const eng::Value& v) {
  using T = eng::Value::Type;
  switch (v.type()) {
    case T::None: lua_pushnil(L); break;
    case T::Bool: lua_pushboolean(L, *v.Get<bool>()); break;
    case T::Int32: lua_pushinteger(L, *v.Get<int32_t>()); break;
    case T::Int64: lua_pushinteger(L, *v.Get<int64_t>()); break;
    case T::Double: lua_pushnumber(L, *v.Get<double>()); break;
    case T::Text: Stack<std::string>::Push(L, *v.Get<std::string>()); break;
    case T::Bytes: Stack<eng::Bytes>::Push(L, *v.Get<eng::Bytes>()); break;
    case T::Object: PushEngineObject(L, v.AsObject(), TypeKey<eng::Object>()); break;
    case T::Script: Stack<std::shared_ptr<eng::ScriptRef>>::Push(L, v.AsScript()); break;
  }
}

eng::Value Stack<eng::Value>::Get(lua_State* L, int idx) {
  switch (lua_type(L, idx)) {
    case LUA_TNONE:
    case LUA_TNIL: return {};
    case LUA_TBOOLEAN: return eng::Value(lua_toboolean(L, idx) != 0);
    case LUA_TNUMBER:
      if (lua_isinteger(L, idx)) return eng::Value(static_cast<int64_t>(lua_tointeger(L, idx)));
      return eng::Value(static_cast<double>(lua_tonumber(L, idx)));
    case LUA_TSTRING: {
      size_t n = 0;
      const char* s = lua_tolstring(L, idx, &n);
      return eng::Value(std::string(s, n));
    }
    case LUA_TUSERDATA:
      if (Box* b = ToBox(L, idx); b && b->obj) {
        return eng::Value(std::shared_ptr<eng::Object>(b->holder, b->obj));
      }
      [[fallthrough]];
    default: return eng::Value(std::shared_ptr<eng::ScriptRef>(Binder::From(L)->Ref(L, idx)));
  }
}

void Stack<std::shared_ptr<eng::ScriptRef>>::Push(lua_State* L, const std::shared_ptr<eng::ScriptRef>& r) {
  if (r) {
    const eng::ScriptRef& ref = *r;  // typeid of a plain reference: no call inside typeid's operand
    if (typeid(ref) == typeid(LuaRef) && static_cast<const LuaRef&>(ref).Push(L)) return;
  }
  lua_pushnil(L);
}

// ---- Binder ----

Binder::Binder() {
  L_ = luaL_newstate();
  if (!L_) throw std::bad_alloc();
  owned_ = true;
  luaL_openlibs(L_);
  Init();
}

Binder::Binder(lua_State* L) : L_(L) { Init(); }

void Binder::Init() {
  *static_cast<Binder**>(lua_getextraspace(L_)) = this;
  refs_ = std::make_shared<detail::RefQueue>();
  refs_->L = L_;
  refs_->binder = this;
  refs_->thread = std::this_thread::get_id();

  StackCheck check(L_, 0, "Binder::Init");
  lua_newtable(L_);  // identity cache: light userdata (object address) -> userdata, weak values
  lua_createtable(L_, 0, 1);
  lua_pushliteral(L_, "v");
  lua_setfield(L_, -2, "__mode");
  lua_setmetatable(L_, -2);
  cacheRef_ = luaL_ref(L_, LUA_REGISTRYINDEX);

  Class<eng::Object>("Object");
  lua_pushcfunction(L_, &IsNullFn);
  lua_setglobal(L_, "IsNull");
}

Binder::~Binder() {
  {
    std::lock_guard lock(refs_->mutex);
    refs_->L = nullptr;
    refs_->binder = nullptr;
    refs_->dropped.clear();
    refs_->pending.store(0, std::memory_order_relaxed);
  }
  refs_->live = 0;
  if (owned_) {
    lua_close(L_);
  } else {
    *static_cast<Binder**>(lua_getextraspace(L_)) = nullptr;
  }
}

std::shared_ptr<LuaRef> Binder::Ref(lua_State* L, int idx) {
  const int type = lua_type(L, idx);
  if (type == LUA_TNONE || type == LUA_TNIL) return nullptr;
  lua_pushvalue(L, idx);
  const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  refs_->live.fetch_add(1, std::memory_order_relaxed);
  return std::make_shared<LuaRef>(refs_, ref, type);
}

size_t Binder::Housekeeping() {
  if (!OnOwnThread()) {
    eng::Log::Error("Lua housekeeping called off the script thread");
    return 0;
  }
  if (refs_->pending.load(std::memory_order_relaxed) == 0) return 0;
  {
    std::lock_guard lock(refs_->mutex);
    releasing_.swap(refs_->dropped);
    refs_->pending.store(0, std::memory_order_relaxed);
  }
  for (int ref : releasing_) luaL_unref(L_, LUA_REGISTRYINDEX, ref);
  const size_t n = releasing_.size();
  refs_->live.fetch_sub(static_cast<int64_t>(n), std::memory_order_relaxed);
  releasing_.clear();
  return n;
}

size_t Binder::PendingReleaseCount() const {
  std::lock_guard lock(refs_->mutex);
  return refs_->dropped.size();
}

bool Binder::Run(std::string_view code, std::string_view chunkName, eng::ValueArray* results, std::string* error) {
  detail::TopRestorer restore{L_, lua_gettop(L_)};
  const int base = lua_gettop(L_);
  lua_pushcfunction(L_, TracebackHandler);
  const std::string name(chunkName);
  int rc = luaL_loadbufferx(L_, code.data(), code.size(), name.c_str(), "t");
  if (rc == LUA_OK) rc = lua_pcall(L_, 0, LUA_MULTRET, base + 1);
  if (rc != LUA_OK) {
    if (error) {
      size_t n = 0;
      const char* s = lua_tolstring(L_, -1, &n);
      *error = s ? std::string(s, n) : std::string("(error object is not a string)");
    }
    return false;
  }
  if (results) {
    results->clear();
    for (int i = base + 2, top = lua_gettop(L_); i <= top; ++i) results->push_back(Stack<eng::Value>::Get(L_, i));
  }
  return true;
}

eng::ValueArray Binder::RunOrThrow(std::string_view code, std::string_view chunkName) {
  eng::ValueArray out;
  std::string err;
  if (!Run(code, chunkName, &out, &err)) {
    std::string message, traceback;
    SplitTraceback(err, message, traceback);
    throw ScriptError(message, traceback);
  }
  return out;
}

void Binder::AddPreload(std::string_view name, lua_CFunction opener) {
  StackCheck check(L_, 0, "preload");
  luaL_getsubtable(L_, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
  lua_pushcfunction(L_, opener);
  lua_setfield(L_, -2, std::string(name).c_str());
  lua_pop(L_, 1);
}

std::shared_ptr<LuaRef> Binder::GlobalRef(std::string_view name) {
  detail::TopRestorer restore{L_, lua_gettop(L_)};
  lua_getglobal(L_, std::string(name).c_str());
  return Ref(L_, -1);
}

ClassInfo* Binder::ClassNamed(std::string_view name) const {
  auto it = byName_.find(std::string(name));
  return it == byName_.end() ? nullptr : it->second;
}

std::string Binder::ClassName(const void* key) const {
  const ClassInfo* c = ClassOf(key);
  return c ? c->name : std::string("a bound object");
}

ClassInfo* Binder::ClassForObject(const eng::Object& o) {
  const std::type_index type(typeid(o));
  if (auto it = dynamicCache_.find(type); it != dynamicCache_.end()) return it->second;
  ClassInfo* found = nullptr;
  if (auto it = engineByType_.find(type); it != engineByType_.end()) {
    found = it->second;
  } else if (ClassInfo* named = ClassNamed(o.TypeName()); named && named->engineObject && named->isInstance(&o)) {
    found = named;
  } else {
    std::stable_sort(engineClasses_.begin(), engineClasses_.end(),
                     [](const ClassInfo* a, const ClassInfo* b) { return a->depth > b->depth; });
    for (ClassInfo* c : engineClasses_) {
      if (c->isInstance(&o)) {
        found = c;
        break;
      }
    }
  }
  dynamicCache_.emplace(type, found);
  return found;
}

void Binder::RegisterEngineClass(ClassInfo& cls) {
  engineByType_[cls.typeIndex] = &cls;
  engineClasses_.push_back(&cls);
  dynamicCache_.clear();
}

ClassInfo& Binder::CreateRecord(const void* key, std::string_view name, bool instances) {
  auto info = std::make_unique<ClassInfo>();
  ClassInfo& cls = *info;
  cls.name = std::string(name);
  cls.key = key ? key : info.get();
  lua_State* L = L_;
  StackCheck check(L, 0, "class record");

  lua_newtable(L);
  cls.staticPropsRef = luaL_ref(L, LUA_REGISTRYINDEX);
  if (instances) {
    lua_newtable(L);
    cls.membersRef = luaL_ref(L, LUA_REGISTRYINDEX);

    lua_createtable(L, 0, 8);
    lua_pushstring(L, cls.name.c_str());
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls.membersRef);
    lua_pushcclosure(L, &InstanceIndex, 2);
    lua_setfield(L, -2, "__index");
    lua_pushstring(L, cls.name.c_str());
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls.membersRef);
    lua_pushcclosure(L, &InstanceNewIndex, 2);
    lua_setfield(L, -2, "__newindex");
    lua_pushcfunction(L, &BoxGc);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, &BoxEq);
    lua_setfield(L, -2, "__eq");
    lua_pushcfunction(L, &BoxToString);
    lua_setfield(L, -2, "__tostring");
    lua_pushstring(L, cls.name.c_str());
    lua_setfield(L, -2, "__name");
    cls.metatableRef = luaL_ref(L, LUA_REGISTRYINDEX);
  }

  PushTablePath(cls.name);
  lua_createtable(L, 0, 3);
  lua_pushstring(L, cls.name.c_str());
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.staticPropsRef);
  if (instances) lua_rawgeti(L, LUA_REGISTRYINDEX, cls.membersRef);
  else lua_pushnil(L);
  lua_pushnil(L);  // base class table, set by SetBase
  lua_pushcclosure(L, &ClassIndex, 4);
  lua_setfield(L, -2, "__index");
  lua_pushstring(L, cls.name.c_str());
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.staticPropsRef);
  lua_pushcclosure(L, &ClassNewIndex, 2);
  lua_setfield(L, -2, "__newindex");
  if (instances) {
    lua_pushstring(L, cls.name.c_str());
    lua_pushcclosure(L, &ClassCall, 1);
    lua_setfield(L, -2, "__call");
  }
  lua_setmetatable(L, -2);
  cls.tableRef = luaL_ref(L, LUA_REGISTRYINDEX);

  byName_[cls.name] = &cls;
  const void* k = cls.key;
  classes_.emplace(k, std::move(info));
  return cls;
}

ClassInfo& Binder::DeclareClass(const void* key, std::string_view name, std::type_index type) {
  if (ClassInfo* existing = ClassOf(key)) {
    if (existing->name != name)
      throw std::logic_error("class " + existing->name + " is already bound, not as " + std::string(name));
    return *existing;
  }
  if (ClassNamed(name)) throw std::logic_error("the name " + std::string(name) + " is already bound");
  ClassInfo& cls = CreateRecord(key, name, true);
  cls.typeIndex = type;
  return cls;
}

ModuleBuilder Binder::Module(std::string_view name) {
  ClassInfo* cls = ClassNamed(name);
  if (cls && cls->membersRef != LUA_NOREF)
    throw std::logic_error("the name " + std::string(name) + " is already bound as a class");
  if (!cls) cls = &CreateRecord(nullptr, name, false);
  return ModuleBuilder(*this, *cls);
}

void Binder::PushTablePath(std::string_view path) {
  lua_pushglobaltable(L_);
  size_t start = 0;
  while (start <= path.size()) {
    size_t dot = path.find('.', start);
    if (dot == std::string_view::npos) dot = path.size();
    const std::string part(path.substr(start, dot - start));
    if (lua_getfield(L_, -1, part.c_str()) != LUA_TTABLE) {
      lua_pop(L_, 1);
      lua_newtable(L_);
      lua_pushvalue(L_, -1);
      lua_setfield(L_, -3, part.c_str());
    }
    lua_remove(L_, -2);
    start = dot + 1;
  }
}

void Binder::SetMemberDown(ClassInfo& cls, const std::string& name, int valueIdx, bool own) {
  if (!own && cls.own.count(name)) return;
  if (own) cls.own.insert(name);
  lua_rawgeti(L_, LUA_REGISTRYINDEX, cls.membersRef);
  lua_pushvalue(L_, valueIdx);
  lua_setfield(L_, -2, name.c_str());
  lua_pop(L_, 1);
  for (ClassInfo* d : cls.derived) SetMemberDown(*d, name, valueIdx, false);
}

void Binder::AddMember(ClassInfo& cls, std::string_view name, lua_CFunction fn, bool hasNameUpvalue) {
  if (hasNameUpvalue) {
    const std::string qualified = cls.name + "." + std::string(name);
    lua_pushstring(L_, qualified.c_str());
    lua_pushcclosure(L_, fn, 1);
  } else {
    lua_pushcfunction(L_, fn);
  }
  AddMemberClosure(cls, name);
}

void Binder::AddMemberClosure(ClassInfo& cls, std::string_view name) {
  if (cls.membersRef == LUA_NOREF) throw std::logic_error(cls.name + " has no instances");
  const int idx = lua_gettop(L_);
  SetMemberDown(cls, std::string(name), idx, true);
  lua_pop(L_, 1);
}

void Binder::AddProperty(ClassInfo& cls, std::string_view name, lua_CFunction get, lua_CFunction set) {
  cls.props.push_back(PropDesc{get, set});
  lua_pushlightuserdata(L_, &cls.props.back());
  AddMemberClosure(cls, name);
}

void Binder::UpdateDepth(ClassInfo& cls) {
  cls.depth = cls.base ? cls.base->depth + 1 : 0;
  for (ClassInfo* d : cls.derived) UpdateDepth(*d);
}

void Binder::RebuildMembers(ClassInfo& cls) {
  StackCheck check(L_, 0, "rebuild members");
  lua_rawgeti(L_, LUA_REGISTRYINDEX, cls.membersRef);
  const int members = lua_gettop(L_);
  std::vector<std::string> inherited;
  lua_pushnil(L_);
  while (lua_next(L_, members)) {
    lua_pop(L_, 1);
    if (lua_type(L_, -1) == LUA_TSTRING) {
      std::string key = lua_tostring(L_, -1);
      if (!cls.own.count(key)) inherited.push_back(std::move(key));
    }
  }
  for (const auto& key : inherited) {
    lua_pushnil(L_);
    lua_setfield(L_, members, key.c_str());
  }
  if (cls.base) {
    lua_rawgeti(L_, LUA_REGISTRYINDEX, cls.base->membersRef);
    const int baseMembers = lua_gettop(L_);
    lua_pushnil(L_);
    while (lua_next(L_, baseMembers)) {
      if (lua_type(L_, -2) == LUA_TSTRING && !cls.own.count(lua_tostring(L_, -2))) {
        lua_pushvalue(L_, -2);
        lua_insert(L_, -2);
        lua_rawset(L_, members);
      } else {
        lua_pop(L_, 1);
      }
    }
    lua_pop(L_, 1);
  }
  lua_pop(L_, 1);
  for (ClassInfo* d : cls.derived) RebuildMembers(*d);
}

void Binder::SetBase(ClassInfo& cls, ClassInfo& base, void* (*toBase)(void*)) {
  for (const ClassInfo* b = &base; b; b = b->base)
    if (b == &cls) throw std::logic_error("class " + cls.name + " cannot derive from itself");
  if (cls.base) std::erase(cls.base->derived, &cls);
  cls.base = &base;
  cls.toBase = toBase;
  base.derived.push_back(&cls);
  UpdateDepth(cls);
  RebuildMembers(cls);
  dynamicCache_.clear();

  StackCheck check(L_, 0, "set base");
  lua_rawgeti(L_, LUA_REGISTRYINDEX, cls.tableRef);
  lua_getmetatable(L_, -1);
  lua_getfield(L_, -1, "__index");
  lua_rawgeti(L_, LUA_REGISTRYINDEX, base.tableRef);
  lua_setupvalue(L_, -2, 4);
  lua_pop(L_, 3);
}

namespace detail {

void StaticsBuilder::AddFunction(std::string_view name, lua_CFunction fn) {
  lua_State* L = binder_.state();
  lua_pushstring(L, Qualified(name).c_str());
  lua_pushcclosure(L, fn, 1);
  AddClosure(name);
}

void StaticsBuilder::AddClosure(std::string_view name) {
  lua_State* L = binder_.state();
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls_.tableRef);
  lua_insert(L, -2);
  lua_setfield(L, -2, std::string(name).c_str());
  lua_pop(L, 1);
}

void StaticsBuilder::AddProperty(std::string_view name, lua_CFunction get, lua_CFunction set) {
  lua_State* L = binder_.state();
  cls_.props.push_back(PropDesc{get, set});
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls_.staticPropsRef);
  lua_pushlightuserdata(L, &cls_.props.back());
  lua_setfield(L, -2, std::string(name).c_str());
  lua_pop(L, 1);
}

}  // namespace detail

}  // namespace lua
