// Event parameters from scripts: a Lua table becomes an attribution::Dictionary.
//
//   { level = 7, hero = "Ann" }          text keys, taken in byte order of the keys (a Lua table
//                                        keeps no order of its own)
//   { {"hero", "Ann"}, {"level", 7} }    pairs, taken in the order given
//   nil                                  none
//
// Values: a string is text, an integer a 64-bit integer, a float a double, a boolean a bool, a
// table a dictionary (8 levels deep at most). A value the services cannot carry (a function, a
// userdata, a thread, a table nested deeper) and a key that is not text are left out, each with
// an error line naming the key. Reading never raises a Lua error.
#pragma once

#include "attribution/Dictionary.h"
#include "lua/binder/binder.h"

namespace attribution_lua {

attribution::DictionaryPtr ReadDictionary(lua_State* L, int idx, const char* context);
void PushDictionary(lua_State* L, const attribution::Dictionary& d);

}  // namespace attribution_lua

namespace lua {

template <>
struct Stack<attribution::DictionaryPtr> {
  static void Push(lua_State* L, const attribution::DictionaryPtr& d) {
    if (d) attribution_lua::PushDictionary(L, *d);
    else lua_pushnil(L);
  }
  static attribution::DictionaryPtr Get(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return nullptr;
    if (!lua_istable(L, idx)) throw ArgError(idx, "a table of parameters expected");
    return attribution_lua::ReadDictionary(L, idx, "parameters");
  }
  static int Score(lua_State* L, int idx) {
    if (lua_istable(L, idx)) return 2;
    return lua_isnoneornil(L, idx) ? 1 : 0;
  }
};

}  // namespace lua
