// The Lua binder: our small binding layer over the Lua 5.4 C API. See docs/binding.md for more.
//
// ---------------------------------------------------------------------------------------------
// Usage guide
// ---------------------------------------------------------------------------------------------
//   lua::Binder binder;                      // a new state (or lua::Binder binder(L) to attach)
//
// A class (instances are userdata; the global table "Counter" holds the statics):
//   binder.Class<Counter>("Counter")
//       .Constructor<int>()                             // Counter.New(5) or Counter(5)
//       .Method<&Counter::Add>("Add")                    // c:Add(2)
//       .Overloads<static_cast<void (Counter::*)(int)>(&Counter::Set),
//                  static_cast<void (Counter::*)(const std::string&)>(&Counter::Set)>("Set")
//       .Property<&Counter::value, &Counter::SetValue>("value")   // c.value / c.value = 3
//       .Property<&Counter::count>("count")              // a data member: read and written
//       .ReadOnly<&Counter::id>("id")
//       .Static<&Counter::Make>("Make")                  // Counter.Make(...)
//       .StaticProperty<&Counter::Total>("Total")        // Counter.Total
//       .Constant("MAX", 10);
//   binder.Class<Special>("Special").Base<Counter>()     // base methods work on Special objects
//       .Method<&Special::Extra>("Extra");
// A free function is a method when its first parameter is the object (T&); a lambda works as a
// template argument: .Method<[](Counter& c) { return c.value() * 2; }>("Twice").
// Lambdas with captures: .Method("Name", lambda) / .Static("Name", lambda) (a little slower).
// Overloads are picked by argument count and Lua types (exact beats convertible; ties: first).
//
// Static functions only (a global table of functions, properties and constants):
//   binder.Module("Util").Function<&Util::md5>("md5").Property<&Util::Version>("version");
//
// Engine objects (eng::Object and subclasses) register like any class; they default to the base
// "Object" and are pushed as their most-derived registered class (dynamic type, TypeName()):
//   binder.Class<eng::Component>("Component").Property<&eng::Component::gameObjectPtr>("gameObject");
//   binder.Class<MyBehaviour>("MyBehaviour").Base<eng::Behaviour>().Method<&MyBehaviour::Go>("Go");
// One userdata per live object (a weak cache), so == compares identity. A destroyed object reads
// as null: IsNull(obj) is true, T* / std::shared_ptr<T> parameters receive null, and calling a
// method or touching a property raises "attempt to use a destroyed GameObject".
//
// Conversions (Stack<T>, stack.h): integers stay lua_Integer and floats lua_Number; std::string is
// bytes (embedded zeros kept), std::string_view points into the Lua string for the call;
// eng::Value and eng::ValueArray (table 1..n), std::vector, std::map, std::optional (nil),
// std::tuple results (several values); eng::Vector2/3/4, Quaternion, Color, Rect as small tables
// {x=,y=,...} (lua_engine gives them metatables with arithmetic).
//
// Callbacks: a parameter of type std::function<R(A...)> accepts a Lua function (or a callable
// table); calling it runs the Lua function; failures are logged with a traceback (eng::Log::Error)
// and give R{}. To see failures, take std::shared_ptr<lua::LuaRef> and use TryCall, which throws
// lua::ScriptError. A table standing in for an interface: ref->CallMethod("OnSessionExpired", x)
// calls t:OnSessionExpired(x); a missing function is the error "no such function OnSessionExpired".
//
// Errors: a C++ exception thrown by a bound function becomes a Lua error carrying the function's
// name, the message and a traceback. Bound code never calls lua_error itself; write raw
// lua_CFunctions (RawMethod/RawStatic) so that no C++ object with a destructor is alive where a
// Lua error may be raised. lua::StackCheck (debug builds) checks a scope's stack balance.
//
// Threads and references: the state is used on the binder's thread only (the main thread). A
// LuaRef (std::shared_ptr) may be copied and dropped on any thread: dropping only queues its
// registry id; Binder::Housekeeping(), called once per frame on the main thread, releases the
// queued ids. Calls through a LuaRef off the main thread do nothing and log an error: post them
// to eng::MainThread instead. LiveRefCount() counts the refs in the registry.
// ---------------------------------------------------------------------------------------------
#pragma once

#include "lua/binder/call.h"
#include "lua/binder/class.h"
#include "lua/binder/core.h"
#include "lua/binder/lua_ref.h"
#include "lua/binder/stack.h"

namespace lua {

template <class T>
void Binder::SetGlobal(std::string_view name, T&& value) {
  detail::TopRestorer restore{L_, lua_gettop(L_)};
  lua::Push(L_, std::forward<T>(value));
  lua_setglobal(L_, std::string(name).c_str());
}

template <class T>
T Binder::GetGlobal(std::string_view name) {
  detail::TopRestorer restore{L_, lua_gettop(L_)};
  lua_getglobal(L_, std::string(name).c_str());
  return T(Stack<std::decay_t<T>>::Get(L_, lua_gettop(L_)));
}

}  // namespace lua
