#include "attribution/lua/LuaDictionary.h"

#include <algorithm>
#include <string>
#include <vector>

#include "attribution/UniformLogger.h"

namespace attribution_lua {
namespace {

using attribution::ADValue;
using attribution::Dictionary;
using attribution::DictionaryPtr;

constexpr int kMaxDepth = 8;
constexpr const char* kTag = "PemvoADSDK";

void Dropped(const std::string& path, const char* why) {
  attribution::UniformLogger::Error(kTag, "parameter '" + path + "' is " + why + ", which the analytics services cannot carry; left out");
}

DictionaryPtr Read(lua_State* L, int idx, const std::string& prefix, int depth);

// The value at the top of the stack; false when it is left out (logged).
bool ReadValue(lua_State* L, const std::string& path, int depth, ADValue& out) {
  switch (lua_type(L, -1)) {
    case LUA_TBOOLEAN: out = ADValue(lua_toboolean(L, -1) != 0); return true;
    case LUA_TNUMBER:
      if (lua_isinteger(L, -1)) out = ADValue(static_cast<int64_t>(lua_tointeger(L, -1)));
      else out = ADValue(static_cast<double>(lua_tonumber(L, -1)));
      return true;
    case LUA_TSTRING: {
      size_t n = 0;
      const char* s = lua_tolstring(L, -1, &n);
      out = ADValue(std::string(s, n));
      return true;
    }
    case LUA_TTABLE:
      if (depth + 1 >= kMaxDepth) {
        Dropped(path, "a table nested too deep");
        return false;
      }
      out = ADValue(Read(L, lua_gettop(L), path + ".", depth + 1));
      return true;
    case LUA_TFUNCTION: Dropped(path, "a function"); return false;
    case LUA_TUSERDATA:
    case LUA_TLIGHTUSERDATA: Dropped(path, "a userdata"); return false;
    case LUA_TTHREAD: Dropped(path, "a coroutine"); return false;
    default: return false;  // nil: nothing to keep
  }
}

std::string KeyText(lua_State* L, int idx) {
  size_t n = 0;
  const char* s = lua_tolstring(L, idx, &n);  // only called on strings: no conversion happens
  return std::string(s, n);
}

// {{"k", v}, ...}: a non-empty sequence whose elements are tables with a string first.
bool IsPairs(lua_State* L, int idx) {
  const lua_Integer n = static_cast<lua_Integer>(lua_rawlen(L, idx));
  if (n == 0) return false;
  for (lua_Integer i = 1; i <= n; ++i) {
    if (lua_rawgeti(L, idx, i) != LUA_TTABLE) {
      lua_pop(L, 1);
      return false;
    }
    const bool ok = lua_rawgeti(L, -1, 1) == LUA_TSTRING;
    lua_pop(L, 2);
    if (!ok) return false;
  }
  // No text keys besides the sequence.
  lua_pushnil(L);
  while (lua_next(L, idx)) {
    const bool text = lua_type(L, -2) == LUA_TSTRING;
    lua_pop(L, 1);
    if (text) {
      lua_pop(L, 1);
      return false;
    }
  }
  return true;
}

DictionaryPtr Read(lua_State* L, int idx, const std::string& prefix, int depth) {
  idx = lua_absindex(L, idx);
  auto d = std::make_shared<Dictionary>();
  if (!lua_checkstack(L, 8)) {
    attribution::UniformLogger::Error(kTag, "no room on the Lua stack for the parameters; they are left out");
    return d;
  }
  if (IsPairs(L, idx)) {
    const lua_Integer n = static_cast<lua_Integer>(lua_rawlen(L, idx));
    for (lua_Integer i = 1; i <= n; ++i) {
      lua_rawgeti(L, idx, i);
      lua_rawgeti(L, -1, 1);
      const std::string key = KeyText(L, -1);
      lua_pop(L, 1);
      lua_rawgeti(L, -1, 2);
      ADValue v;
      if (ReadValue(L, prefix + key, depth, v)) d->Set(key, std::move(v));
      lua_pop(L, 2);
    }
    return d;
  }
  std::vector<std::string> keys;
  lua_pushnil(L);
  while (lua_next(L, idx)) {
    lua_pop(L, 1);
    if (lua_type(L, -1) == LUA_TSTRING) {
      keys.push_back(KeyText(L, -1));
    } else {
      const char* kind = lua_type(L, -1) == LUA_TNUMBER ? "a number" : luaL_typename(L, -1);
      attribution::UniformLogger::Error(kTag, "a parameter key in '" + (prefix.empty() ? std::string("parameters") : prefix) +
                                                  "' is " + kind + ", not text; that entry is left out");
    }
  }
  std::sort(keys.begin(), keys.end());
  for (const auto& key : keys) {
    lua_pushlstring(L, key.data(), key.size());
    lua_rawget(L, idx);
    ADValue v;
    if (ReadValue(L, prefix + key, depth, v)) d->Set(key, std::move(v));
    lua_pop(L, 1);
  }
  return d;
}

}  // namespace

attribution::DictionaryPtr ReadDictionary(lua_State* L, int idx, const char*) { return Read(L, idx, "", 0); }

void PushDictionary(lua_State* L, const attribution::Dictionary& d) {
  lua_createtable(L, 0, static_cast<int>(d.size()));
  for (const auto& [key, value] : d) {
    switch (value.type()) {
      case ADValue::Type::None: lua_pushnil(L); break;
      case ADValue::Type::Bool: lua_pushboolean(L, *value.Get<bool>()); break;
      case ADValue::Type::Int32: lua_pushinteger(L, *value.Get<int32_t>()); break;
      case ADValue::Type::Int64: lua_pushinteger(L, static_cast<lua_Integer>(*value.Get<int64_t>())); break;
      case ADValue::Type::Float: lua_pushnumber(L, static_cast<lua_Number>(*value.Get<float>())); break;
      case ADValue::Type::Double: lua_pushnumber(L, *value.Get<double>()); break;
      case ADValue::Type::Text: lua_pushlstring(L, value.Text()->data(), value.Text()->size()); break;
      case ADValue::Type::Dictionary:
        if (value.Dict()) PushDictionary(L, *value.Dict());
        else lua_pushnil(L);
        break;
    }
    lua_pushlstring(L, key.data(), key.size());
    lua_insert(L, -2);
    lua_rawset(L, -3);
  }
}

}  // namespace attribution_lua
