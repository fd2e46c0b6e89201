// What a Lua state's registry holds as references, for the tests of what the binder and the host
// release.
#pragma once

#include <lua.hpp>

namespace testsupport {

// Registry entries held as references: integer keys past the reserved ones whose values are not
// free-list links.
inline int CountRegistryRefs(lua_State* L) {
  int n = 0;
  lua_pushnil(L);
  while (lua_next(L, LUA_REGISTRYINDEX)) {
    if (lua_isinteger(L, -2) && lua_tointeger(L, -2) > LUA_RIDX_LAST + 1 && !lua_isinteger(L, -1)) ++n;
    lua_pop(L, 1);
  }
  return n;
}

}  // namespace testsupport
