#include "host/ScriptCalls.h"

#include <memory>

#include "lua/binder/binder.h"
#include "host/ObjectArray.h"

namespace script {

namespace {

// Under the protected call: (obj, name, array) -> true after obj[name](obj, array), false when
// obj[name] is not a function.
int EventTrampoline(lua_State* L) {
  lua_pushvalue(L, 2);
  lua_gettable(L, 1);
  if (lua_type(L, -1) != LUA_TFUNCTION) {
    lua_pushboolean(L, 0);
    return 1;
  }
  lua_pushvalue(L, 1);
  lua_pushvalue(L, 3);
  lua_call(L, 2, 0);
  lua_pushboolean(L, 1);
  return 1;
}

std::string ErrorText(lua_State* L) {
  size_t n = 0;
  const char* s = lua_tolstring(L, -1, &n);
  return s ? std::string(s, n) : std::string("(error object is not a string)");
}

}  // namespace

bool CallWithArguments(const lua::LuaRef& fn, const eng::ValueArray& args, std::string* error) {
  lua_State* L = fn.state();
  if (!L) {
    if (error) *error = "the script environment is gone";
    return false;
  }
  const int base = lua_gettop(L);
  lua::detail::TopRestorer restore{L, base};
  if (!lua_checkstack(L, static_cast<int>(args.size()) + 3)) {
    if (error) *error = "too many arguments";
    return false;
  }
  lua_pushcfunction(L, lua::TracebackHandler);
  if (!fn.Push(L)) {
    if (error) *error = "the script environment is gone";
    return false;
  }
  for (const auto& v : args) lua::Push(L, v);
  if (lua_pcall(L, static_cast<int>(args.size()), 0, base + 1) != LUA_OK) {
    if (error) *error = ErrorText(L);
    return false;
  }
  return true;
}

bool CallObjectEvent(const lua::LuaRef& obj, std::string_view name, const eng::ValueArray& elements) {
  lua_State* L = obj.state();
  if (!L) return false;
  const int base = lua_gettop(L);
  std::string failure;
  bool called = false;
  {
    lua::detail::TopRestorer restore{L, base};
    lua_pushcfunction(L, lua::TracebackHandler);
    lua_pushcfunction(L, &EventTrampoline);
    if (!obj.Push(L)) return false;
    lua_pushlstring(L, name.data(), name.size());
    lua::Push(L, std::make_shared<ObjectArray>(elements));
    if (lua_pcall(L, 3, 1, base + 1) != LUA_OK) {
      failure = ErrorText(L);
    } else {
      called = lua_toboolean(L, -1) != 0;
    }
  }
  if (!failure.empty()) {
    std::string message, traceback;
    lua::SplitTraceback(failure, message, traceback);
    throw lua::ScriptError(std::move(message), std::move(traceback));
  }
  return called;
}

}  // namespace script
