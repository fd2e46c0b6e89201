// A real Lua state with the pb modules preloaded, plus helpers for tests written in Lua.
#pragma once

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

namespace pbtest {

// Compiles .proto text with libprotoc (strictly, as `protoc -o` would) into a serialised
// FileDescriptorSet holding that one file. Imports of google/protobuf/*.proto resolve to the
// descriptors built into libprotobuf. Returns "" and sets *error on failure.
std::string CompileProto(const std::string& text, const std::string& name, std::string* error);

std::string ReadFileBytes(const std::string& path);

class LuaTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs a chunk; returns "" or the error message with its traceback.
  std::string Run(const std::string& code, const char* chunk = "test");
  void SetGlobalString(const char* name, const std::string& value);
  std::string GetGlobalString(const char* name);

  lua_State* L = nullptr;
};

// Runs Lua code in the test's state and fails the test with the Lua error.
#define EXPECT_LUA(code)                  \
  do {                                    \
    std::string lua_err_ = Run(code);     \
    EXPECT_EQ(lua_err_, "") << "in Lua";  \
  } while (0)

}  // namespace pbtest
