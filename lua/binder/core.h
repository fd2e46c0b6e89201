// The binder's core types: boxes (the payload of every userdata the binder makes), class records,
// the error types, the reference queue, the stack-balance guard and the Binder itself.
// Include "lua/binder/binder.h" rather than this file.
#pragma once

#include <lua.hpp>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/value.h"

namespace eng {
class Object;
}

namespace lua {

class Binder;
class LuaRef;
struct ClassInfo;

namespace detail {
template <class T>
inline constexpr char kTypeTag = 0;
}  // namespace detail

// A unique address per C++ type: how the binder names a type without RTTI on the hot path.
template <class T>
constexpr const void* TypeKey() {
  return &detail::kTypeTag<std::remove_cv_t<T>>;
}

// A bad argument of a bound call; becomes "bad argument #n to 'Class.Name' (message)".
class ArgError : public std::runtime_error {
 public:
  ArgError(int arg, const std::string& message) : std::runtime_error(message), arg_(arg) {}
  int arg() const { return arg_; }

 private:
  int arg_;
};

// A script function failed (LuaRef::TryCall and friends). what() is the message followed by the
// traceback; message() and traceback() give the two parts.
class ScriptError : public std::runtime_error {
 public:
  ScriptError(std::string message, std::string traceback);
  const std::string& message() const { return message_; }
  const std::string& traceback() const { return traceback_; }

 private:
  std::string message_;
  std::string traceback_;
};

// The payload of every userdata made for a C++ object. `ptr` points at the object as the class
// `cls` (the most-derived registered class for engine objects); a base-class method reaches its
// own type through ClassInfo::toBase.
struct Box {
  enum Kind : uint8_t { kShared, kBorrowed, kInline };
  uint32_t magic;
  Kind kind;
  const ClassInfo* cls;
  void* ptr;
  eng::Object* obj;        // the engine object, when the class is an engine object type
  void (*dtor)(void*);     // kInline: destroys the object stored after the box
  std::shared_ptr<void> holder;  // kShared: keeps the object alive while Lua holds it
};
inline constexpr uint32_t kBoxMagic = 0xB1D0B0C5u;

// A property: both accessors are called from __index/__newindex with the object (or the class
// table) at 1, the key at 2 and, for set, the value at 3.
struct PropDesc {
  lua_CFunction get = nullptr;
  lua_CFunction set = nullptr;
};

// One registered class.
struct ClassInfo {
  std::string name;
  const void* key = nullptr;
  ClassInfo* base = nullptr;
  void* (*toBase)(void*) = nullptr;
  // Engine object types (derived from eng::Object): found from the object's dynamic type.
  bool engineObject = false;
  bool (*isInstance)(const eng::Object*) = nullptr;
  void* (*fromObject)(eng::Object*) = nullptr;
  std::type_index typeIndex = typeid(void);
  int depth = 0;
  int metatableRef = LUA_NOREF;    // metatable of the instances
  int membersRef = LUA_NOREF;      // name -> method function | light userdata PropDesc*
  int tableRef = LUA_NOREF;        // the global class table
  int staticPropsRef = LUA_NOREF;  // name -> light userdata PropDesc*
  std::vector<ClassInfo*> derived;
  std::set<std::string, std::less<>> own;  // members defined by this class itself
  std::deque<PropDesc> props;              // stable addresses for the light userdata

  bool IsA(const void* k) const {
    for (const ClassInfo* c = this; c; c = c->base)
      if (c->key == k) return true;
    return false;
  }
};

// Walks from the box's class to T, converting the pointer at each step; null when the object is not a T.
template <class T>
inline T* CastBox(const Box* b) {
  const void* want = TypeKey<T>();
  const ClassInfo* c = b->cls;
  void* p = b->ptr;
  while (c->key != want) {
    if (!c->base) return nullptr;
    p = c->toBase(p);
    c = c->base;
  }
  return static_cast<T*>(p);
}

// The binder's box at `idx`, or null for anything else (including other libraries' userdata).
inline Box* ToBox(lua_State* L, int idx) {
  if (lua_type(L, idx) != LUA_TUSERDATA) return nullptr;
  auto* b = static_cast<Box*>(lua_touserdata(L, idx));
  if (lua_rawlen(L, idx) < sizeof(Box) || b->magic != kBoxMagic) return nullptr;
  return b;
}

namespace detail {

// Shared between a Binder and every LuaRef it made; outlives the binder when C++ still holds refs.
struct RefQueue {
  std::mutex mutex;
  std::vector<int> dropped;   // ref ids waiting for Housekeeping
  // dropped.size(), written under the lock: lets Housekeeping skip the lock on frames where
  // nothing was dropped (a drop it misses is released by the next frame's step).
  std::atomic<size_t> pending{0};
  lua_State* L = nullptr;     // main state; null once the binder is gone (guarded by mutex)
  Binder* binder = nullptr;
  std::atomic<int64_t> live{0};
  std::thread::id thread;     // the thread that may use the state

  void Drop(int ref);
};

// Exception to Lua error, in two steps so that no C++ object is alive when lua_error runs:
// inside the catch block the message is copied into a fixed per-thread buffer; after the
// try/catch has ended RaiseStashed pushes it (with where/name and a traceback) and raises.
void StashCurrentException() noexcept;
int RaiseStashed(lua_State* L, int nameKind);
enum NameKind : int {
  kNameUpvalue = 0,   // closure with upvalue 1 = "Class.Method"
  kNameProperty = 1,  // accessor: upvalue 1 = class name, key at 2
};

// Debug stack checks report here.
void StackMismatch(const char* what, int expected, int actual);

}  // namespace detail

// Debug builds: checks on scope exit that the stack top moved by exactly `delta`. It has a
// destructor, so keep it in a scope that ends before any lua_error/luaL_error is raised.
class StackCheck {
 public:
#ifndef NDEBUG
  StackCheck(lua_State* L, int delta, const char* what = "stack check")
      : L_(L), top_(lua_gettop(L) + delta), what_(what), exceptions_(std::uncaught_exceptions()) {}
  ~StackCheck() {
    if (std::uncaught_exceptions() != exceptions_) return;  // unwinding: the stack is restored elsewhere
    if (lua_gettop(L_) != top_) detail::StackMismatch(what_, top_, lua_gettop(L_));
  }
#else
  StackCheck(lua_State*, int, const char* = nullptr) {}
#endif
  StackCheck(const StackCheck&) = delete;
  StackCheck& operator=(const StackCheck&) = delete;

 private:
#ifndef NDEBUG
  lua_State* L_;
  int top_;
  const char* what_;
  int exceptions_;
#endif
};

// Replaces what a failed stack check does (default: log an error and abort). For tests.
using StackCheckHandler = std::function<void(const std::string& what, int expected, int actual)>;
void SetStackCheckHandler(StackCheckHandler handler);

// A reference to a Lua value held from C++ (a registry ref). Made by Binder::Ref or by converting
// a Lua value to std::shared_ptr<LuaRef>, std::function, eng::Value or eng::ValueArray. Dropping
// the last shared_ptr on any thread only queues the ref id: Binder::Housekeeping releases it.
class LuaRef final : public eng::ScriptRef {
 public:
  LuaRef(std::shared_ptr<detail::RefQueue> queue, int ref, int type);
  ~LuaRef() override;
  LuaRef(const LuaRef&) = delete;
  LuaRef& operator=(const LuaRef&) = delete;

  std::string Describe() const override;  // "function", "table"...
  int type() const { return type_; }      // LUA_TFUNCTION...
  int id() const { return ref_; }
  // The main state, or null once the binder is gone or when called off the binder's thread.
  lua_State* state() const {
    if (std::this_thread::get_id() != queue_->thread) return nullptr;
    return queue_->L;
  }
  // Pushes the value (nil when the binder is gone or `L` is another state). Returns whether it did.
  bool Push(lua_State* L) const;

  // Calls the value with the arguments; results converted to R (void, a value, or a tuple).
  // Call logs a failure (message and traceback, via eng::Log::Error) and returns R{};
  // TryCall throws ScriptError instead.
  template <class R = void, class... A>
  R Call(A&&... args) const;
  template <class R = void, class... A>
  R TryCall(A&&... args) const;
  // Calls with the elements of `args` as the arguments (an empty array: no arguments) and
  // returns every result. CallArgs logs a failure and returns an empty array; TryCallArgs throws.
  eng::ValueArray CallArgs(const eng::ValueArray& args) const { return InvokeArgs(args, false); }
  eng::ValueArray TryCallArgs(const eng::ValueArray& args) const { return InvokeArgs(args, true); }
  // For a table: calls table[name](table, args...). A missing function is the script error
  // "no such function <name>".
  template <class R = void, class... A>
  R CallMethod(std::string_view name, A&&... args) const;
  template <class R = void, class... A>
  R TryCallMethod(std::string_view name, A&&... args) const;

  // A field of a table (raw access is not used: metamethods apply). Throws ArgError on a bad
  // conversion, ScriptError when the value is gone.
  template <class T>
  T Get(std::string_view field) const;
  template <class T>
  void Set(std::string_view field, T&& value) const;

 private:
  template <class R, class... A>
  R Invoke(bool raise, const char* method, A&&... args) const;
  eng::ValueArray InvokeArgs(const eng::ValueArray& args, bool raise) const;

  std::shared_ptr<detail::RefQueue> queue_;
  int ref_;
  int type_;
};

template <class T>
class ClassBuilder;
class ModuleBuilder;

// Owns (or attaches to) one Lua state and knows its bound classes.
class Binder {
 public:
  // A new state with the standard libraries open.
  Binder();
  // Attaches to a state made elsewhere; the state is not closed by the binder, and must outlive it.
  explicit Binder(lua_State* L);
  ~Binder();
  Binder(const Binder&) = delete;
  Binder& operator=(const Binder&) = delete;

  lua_State* state() const { return L_; }
  // The binder attached to L (any coroutine of its state); null when none.
  static Binder* From(lua_State* L) { return *static_cast<Binder**>(lua_getextraspace(L)); }

  // Registration (see the guide in binder.h).
  template <class T>
  ClassBuilder<T> Class(std::string_view name);
  ModuleBuilder Module(std::string_view name);

  // --- references ---
  // A reference to the value at idx (nil gives null).
  std::shared_ptr<LuaRef> Ref(lua_State* L, int idx);
  std::shared_ptr<LuaRef> Ref(int idx) { return Ref(L_, idx); }
  // Main thread, once per frame: releases the refs that C++ dropped since the last call.
  // Returns how many were released.
  size_t Housekeeping();
  // Refs held in the registry (made and not yet released) / dropped and waiting for Housekeeping.
  int64_t LiveRefCount() const { return refs_->live.load(); }
  size_t PendingReleaseCount() const;
  // Whether Housekeeping has anything to release (no lock; a drop racing with it may be missed
  // until the next frame). Lets a per-frame caller skip the call.
  bool HasPendingReleases() const { return refs_->pending.load(std::memory_order_relaxed) != 0; }

  // --- running code ---
  // Runs `code` as one chunk named `chunkName` with a traceback handler. On success fills
  // `results` (when given) and returns true; on failure sets `error` (message + traceback).
  bool Run(std::string_view code, std::string_view chunkName, eng::ValueArray* results = nullptr,
           std::string* error = nullptr);
  // Runs and throws ScriptError on failure (tests, tools).
  eng::ValueArray RunOrThrow(std::string_view code, std::string_view chunkName = "chunk");

  // Makes require(name) open the module with `opener` (package.preload), e.g. built-in C modules.
  void AddPreload(std::string_view name, lua_CFunction opener);

  template <class T>
  void SetGlobal(std::string_view name, T&& value);
  template <class T>
  T GetGlobal(std::string_view name);
  std::shared_ptr<LuaRef> GlobalRef(std::string_view name);

  // --- classes ---
  ClassInfo* ClassOf(const void* key) const {
    auto it = classes_.find(key);
    return it == classes_.end() ? nullptr : it->second.get();
  }
  ClassInfo* ClassNamed(std::string_view name) const;
  // The most-derived registered class of an engine object (by dynamic type, then TypeName, then
  // the deepest registered base); null when none is registered.
  ClassInfo* ClassForObject(const eng::Object& o);
  std::string ClassName(const void* key) const;

  bool OnOwnThread() const { return std::this_thread::get_id() == refs_->thread; }
  int identityCacheRef() const { return cacheRef_; }

  // Used by the builders.
  ClassInfo& DeclareClass(const void* key, std::string_view name, std::type_index type);
  void SetBase(ClassInfo& cls, ClassInfo& base, void* (*toBase)(void*));
  void AddMember(ClassInfo& cls, std::string_view name, lua_CFunction fn, bool hasNameUpvalue = true);
  void AddMemberClosure(ClassInfo& cls, std::string_view name);  // pops a function
  void AddProperty(ClassInfo& cls, std::string_view name, lua_CFunction get, lua_CFunction set);
  void RegisterEngineClass(ClassInfo& cls);
  // Pushes the table at a (possibly dotted) global path, creating it when absent.
  void PushTablePath(std::string_view path);
  std::shared_ptr<detail::RefQueue> refQueue() const { return refs_; }

 private:
  void Init();
  ClassInfo& CreateRecord(const void* key, std::string_view name, bool instances);
  void SetMemberDown(ClassInfo& cls, const std::string& name, int valueIdx, bool own);
  void RebuildMembers(ClassInfo& cls);
  void UpdateDepth(ClassInfo& cls);

  lua_State* L_ = nullptr;
  bool owned_ = false;
  std::shared_ptr<detail::RefQueue> refs_;
  std::unordered_map<const void*, std::unique_ptr<ClassInfo>> classes_;
  std::unordered_map<std::string, ClassInfo*> byName_;
  std::unordered_map<std::type_index, ClassInfo*> engineByType_;
  std::unordered_map<std::type_index, ClassInfo*> dynamicCache_;
  std::vector<ClassInfo*> engineClasses_;
  int cacheRef_ = LUA_NOREF;
  std::vector<int> releasing_;
};

// Pushes an engine object as its most-derived registered class (nil for null). One userdata per
// object while Lua holds it, so identity compares work.
void PushEngineObject(lua_State* L, std::shared_ptr<eng::Object> o, const void* staticKey);
// Pushes a C++ object of a registered non-engine class: shared (holder set) or borrowed.
void PushClassPointer(lua_State* L, void* ptr, const void* key, std::shared_ptr<void> holder);
// Pushes a new userdata with room for an inline object of `size` bytes after the box; the caller
// constructs the object at box->ptr and then sets box->dtor.
Box* PushInlineBox(lua_State* L, const void* key, size_t size, size_t align);

// The message handler used by every protected call of the binder: message + "\n" + traceback
// (a message that already carries a traceback is left as it is).
int TracebackHandler(lua_State* L);
// Splits "message\nstack traceback:\n..." into its two parts.
void SplitTraceback(const std::string& full, std::string& message, std::string& traceback);

}  // namespace lua
