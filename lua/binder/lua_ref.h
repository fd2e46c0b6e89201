// LuaRef's templates: calling script values from C++ and reading/writing table fields.
// Include "lua/binder/binder.h" rather than this file.
#pragma once

#include <string>
#include <tuple>
#include <utility>

#include "engine/log.h"
#include "lua/binder/core.h"
#include "lua/binder/stack.h"

namespace lua {

namespace detail {
// Restores the stack top when the C++ side leaves a scope (also by exception). Only in frames
// that never raise a Lua error themselves.
struct TopRestorer {
  lua_State* L;
  int top;
  ~TopRestorer() { lua_settop(L, top); }
};

template <class R>
R ReadResults(lua_State* L, int first) {
  if constexpr (std::is_void_v<R>) {
    return;
  } else {
    static_assert(!std::is_reference_v<R>, "script results are returned by value");
    if constexpr (kResultCount<R> > 1) {
      return Stack<R>::Get(L, first);
    } else {
      return R(Stack<std::decay_t<R>>::Get(L, first));
    }
  }
}

void LogCallFailure(const LuaRef& ref, const char* method, const std::string& message,
                    const std::string& traceback);
// Called protected with (self, name, args...): looks the function up (metamethods may run and
// raise) and calls self[name](self, args...), returning all results.
int MethodTrampoline(lua_State* L);
}  // namespace detail

template <class R, class... A>
R LuaRef::Invoke(bool raise, const char* method, A&&... args) const {
  auto fail = [&](const std::string& message, const std::string& traceback) -> R {
    if (raise) throw ScriptError(message, traceback);
    detail::LogCallFailure(*this, method, message, traceback);
    if constexpr (!std::is_void_v<R>) return R{};
  };
  lua_State* L = state();
  if (!L) return fail("the script state is gone or is used off its thread", "");
  const int base = lua_gettop(L);
  detail::TopRestorer restore{L, base};
  lua_pushcfunction(L, TracebackHandler);
  int nargs = static_cast<int>(sizeof...(A));
  if (method) {
    lua_pushcfunction(L, detail::MethodTrampoline);
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
    lua_pushstring(L, method);
    nargs += 2;
  } else {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
  }
  (lua::Push(L, std::forward<A>(args)), ...);
  const int nres = std::is_void_v<R> ? 0 : kResultCount<R>;
  if (lua_pcall(L, nargs, nres, base + 1) != LUA_OK) {
    size_t n = 0;
    const char* s = lua_tolstring(L, -1, &n);
    std::string message, traceback;
    SplitTraceback(s ? std::string(s, n) : std::string("(error object is not a string)"), message, traceback);
    return fail(message, traceback);
  }
  if constexpr (std::is_void_v<R>) {
    return;
  } else {
    try {
      return detail::ReadResults<R>(L, base + 2);
    } catch (const ArgError& e) {
      return fail(std::string("bad result: ") + e.what(), "");
    }
  }
}

template <class R, class... A>
R LuaRef::Call(A&&... args) const {
  return Invoke<R>(false, nullptr, std::forward<A>(args)...);
}
template <class R, class... A>
R LuaRef::TryCall(A&&... args) const {
  return Invoke<R>(true, nullptr, std::forward<A>(args)...);
}
template <class R, class... A>
R LuaRef::CallMethod(std::string_view name, A&&... args) const {
  const std::string n(name);
  return Invoke<R>(false, n.c_str(), std::forward<A>(args)...);
}
template <class R, class... A>
R LuaRef::TryCallMethod(std::string_view name, A&&... args) const {
  const std::string n(name);
  return Invoke<R>(true, n.c_str(), std::forward<A>(args)...);
}

template <class T>
T LuaRef::Get(std::string_view field) const {
  lua_State* L = state();
  if (!L) throw ScriptError("the script state is gone or is used off its thread", "");
  detail::TopRestorer restore{L, lua_gettop(L)};
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
  lua_pushlstring(L, field.data(), field.size());
  lua_pushcfunction(L, [](lua_State* S) {
    lua_gettable(S, 1);
    return 1;
  });
  lua_insert(L, -3);
  if (lua_pcall(L, 2, 1, 0) != LUA_OK) throw ScriptError(lua_tostring(L, -1) ? lua_tostring(L, -1) : "?", "");
  return T(Stack<std::decay_t<T>>::Get(L, -1));
}

template <class T>
void LuaRef::Set(std::string_view field, T&& value) const {
  lua_State* L = state();
  if (!L) throw ScriptError("the script state is gone or is used off its thread", "");
  detail::TopRestorer restore{L, lua_gettop(L)};
  lua_pushcfunction(L, [](lua_State* S) {
    lua_settable(S, 1);
    return 0;
  });
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
  lua_pushlstring(L, field.data(), field.size());
  lua::Push(L, std::forward<T>(value));
  if (lua_pcall(L, 3, 0, 0) != LUA_OK) throw ScriptError(lua_tostring(L, -1) ? lua_tostring(L, -1) : "?", "");
}

}  // namespace lua
