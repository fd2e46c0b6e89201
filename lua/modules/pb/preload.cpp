#include "lua/modules/pb/lua_pb.h"

void PreloadPbModules(lua_State* L) {
  static const luaL_Reg kModules[] = {
      {"pb", luaopen_pb},
      {"pb.io", luaopen_pb_io},
      {"pb.conv", luaopen_pb_conv},
      {"pb.buffer", luaopen_pb_buffer},
      {"pb.slice", luaopen_pb_slice},
      {"pb.unsafe", luaopen_pb_unsafe},
      {"protoc", luaopen_protoc},
  };
  luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
  for (const luaL_Reg& m : kModules) {
    lua_pushcfunction(L, m.func);
    lua_setfield(L, -2, m.name);
  }
  lua_pop(L, 1);
}
