// Shared helpers for the binder tests: a binder per test, running Lua.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "lua/binder/binder.h"

namespace bindtest {

class BinderTest : public ::testing::Test {
 protected:
  lua::Binder binder;
  lua_State* L = binder.state();

  // Runs code; fails the test on a Lua error. Returns the chunk's results.
  eng::ValueArray Run(const std::string& code) {
    eng::ValueArray out;
    std::string err;
    EXPECT_TRUE(binder.Run(code, "test", &out, &err)) << err;
    EXPECT_EQ(lua_gettop(L), 0);
    return out;
  }
  // Runs code that must fail; returns the error text (message and traceback).
  std::string RunError(const std::string& code) {
    std::string err;
    EXPECT_FALSE(binder.Run(code, "test", nullptr, &err)) << "expected an error from: " << code;
    EXPECT_EQ(lua_gettop(L), 0);
    return err;
  }
  // The first result of an expression.
  eng::Value Eval(const std::string& expr) {
    auto r = Run("return " + expr);
    return r.empty() ? eng::Value() : r[0];
  }
  // Registry entries held as references (integer keys above the reserved ones whose values are
  // not free-list links).
  int CountRegistryRefs() {
    int n = 0;
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX)) {
      if (lua_isinteger(L, -2) && lua_tointeger(L, -2) > LUA_RIDX_LAST + 1 && !lua_isinteger(L, -1)) ++n;
      lua_pop(L, 1);
    }
    return n;
  }
  void FullGc() {
    lua_gc(L, LUA_GCCOLLECT);
    lua_gc(L, LUA_GCCOLLECT);
  }
};

}  // namespace bindtest
