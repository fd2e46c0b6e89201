// A real Lua state with the pb modules, for the fuzz targets: a chunk is run once to set up,
// then a function is called per input with the input as a string. Lua errors are answers, not
// findings; a crash or a sanitizer report is.
#pragma once

#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "lua/modules/pb/lua_pb.h"

namespace fuzzpb {

inline lua_State* NewState(const char* setup) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  PreloadPbModules(L);
  if (luaL_dostring(L, setup) != LUA_OK) {
    std::fprintf(stderr, "fuzz setup failed: %s\n", lua_tostring(L, -1));
    std::abort();
  }
  return L;
}

// Calls the global function `fn` with the input; errors are dropped.
inline void CallWithInput(lua_State* L, const char* fn, const uint8_t* data, size_t size) {
  lua_getglobal(L, fn);
  lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
  lua_pcall(L, 1, 0, 0);
  lua_settop(L, 0);
  // What the input made is freed before the next one: libFuzzer takes an input that mallocs more
  // than it frees for a leak and scans the whole heap, which a lazy collector would cause on
  // nearly every input.
  lua_gc(L, LUA_GCCOLLECT);
}

}  // namespace fuzzpb

// The entry point of a target whose Lua chunk `setup` defines a global function run(input).
#define LUA_PB_FUZZ_TARGET(setup)                                              \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {    \
    static lua_State* L = fuzzpb::NewState(setup);                             \
    fuzzpb::CallWithInput(L, "run", data, size);                               \
    return 0;                                                                  \
  }
