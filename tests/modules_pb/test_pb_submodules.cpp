#include "lua_fixture.h"
namespace pbtest {
class ModulesPbDebug : public LuaTest {};
TEST_F(ModulesPbDebug, X) {
  EXPECT_LUA(R"lua(
    load_proto [[ syntax = "proto3"; message TestOneof { oneof body { uint32 foo = 1; string bar = 2; } } ]]
    print(pb.type "TestOneof")
    pb.clear "TestOneof"
    print(pb.type "TestOneof")
    print(pb.type ".TestOneof")
  )lua");
}
}
