// Shared helpers for the binder tests: a binder per test, running Lua.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "lua/binder/binder.h"
#include "tests/support/lua_refs.h"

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
  int CountRegistryRefs() { return testsupport::CountRegistryRefs(L); }
  void FullGc() {
    lua_gc(L, LUA_GCCOLLECT);
    lua_gc(L, LUA_GCCOLLECT);
  }
};

}  // namespace bindtest
