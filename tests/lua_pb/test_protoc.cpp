// protoc: .proto text compiled by libprotoc's parser, with the lenient switches of the module.
#include <filesystem>

#include "lua_fixture.h"

namespace pbtest {
namespace {

class ModulesPbProtoc : public LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    char tmpl[] = "/tmp/pb_protoc_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    SetGlobalString("TMP", dir_);
    ASSERT_EQ(Run(R"lua(
      protoc = require "protoc"
      pbio = require "pb.io"
      function write(name, text) assert(pbio.dump(TMP .. "/" .. name, text)) end
    )lua"), "");
  }
  void TearDown() override {
    LuaTest::TearDown();
    std::filesystem::remove_all(dir_);
  }
  std::string dir_;
};

TEST_F(ModulesPbProtoc, CompilesAndLoadsText) {
  EXPECT_LUA(R"lua(
    assert(pb.type ".google.protobuf.FileDescriptorSet")
    assert(protoc:load [[
      message Phone { optional string name = 1; optional int64 phonenumber = 2; }
      message Person { optional string name = 1; optional int32 age = 2; repeated Phone contacts = 4; } ]])
    local data = { name = "ilse", age = 18, contacts = { { name = "alice", phonenumber = 12312341234 } } }
    roundtrip("Person", data)
    local p = protoc.new()
    local bytes = p:compile([[ syntax = "proto3"; package a.b; message M { map<string, M> kids = 1; optional int32 x = 2; } ]], "m.proto")
    assert(pb.load(bytes))
    eq(pb.decode("a.b.M", pb.encode("a.b.M", { x = 0 })), { x = 0, _x = "x", kids = {} })
    local info = p.loaded["m.proto"]
    eq(info.package, "a.b")
    eq(info.message_type[1].name, "M")
    eq(info.message_type[1].field[1].type_name, ".a.b.M.KidsEntry")
    eq(p:parse("ignored", "m.proto"), info)  -- answered from p.loaded
    local strict = protoc.new()
    strict.proto3_optional = false
    fails("proto3 disallow 'optional' label", strict.compile, strict,
          [[ syntax = "proto3"; message O { optional int32 x = 1; } ]])
    local t = protoc.new():parse [[ enum E { A = 0; B = 1; } ]]
    eq(t.enum_type[1].value[2], { name = "B", number = 1 })
  )lua");
}

TEST_F(ModulesPbProtoc, ReportsErrorsWithLocation) {
  EXPECT_LUA(R"lua(
    fails("x.proto:1:", protoc.new().compile, protoc.new(), "message { }", "x.proto")
    fails("unknown type 'Nope'", protoc.new().compile, protoc.new(),
          "message A { optional Nope n = 1; }", "y.proto")
    fails("y.proto:2:", protoc.new().compile, protoc.new(),
          "message A {\n optional Nope n = 1; }", "y.proto")
    fails("already", protoc.new().compile, protoc.new(),
          "message A { optional int32 a = 1; optional int32 b = 1; }")
    fails("<input>:1:9: Expected message name.", function() protoc:load "message { }" end)
  )lua");
}

TEST_F(ModulesPbProtoc, ImportsFromSearchPaths) {
  EXPECT_LUA(R"lua(
    write("depend1.proto", [[ syntax = "proto2"; message Depend1Msg { optional int32 id = 1; optional string name = 2; } ]])
    write("loop_a.proto", [[ import "loop_b.proto"; message LA {} ]])
    write("loop_b.proto", [[ import "loop_a.proto"; message LB {} ]])
    local main = [[ syntax = "proto2"; import "depend1.proto";
                    message Depend2Msg { optional Depend1Msg dep1 = 1; optional int32 other = 2; } ]]
    fails("module load error: depend1.proto", function() protoc.new():compile(main) end)
    local p = protoc.new()
    p:addpath(TMP)
    assert(p:load(main))
    local t = { dep1 = { id = 1, name = "foo" }, other = 2 }
    roundtrip("Depend2Msg", t, { dep1 = {}, other = 2 })  -- the import was not loaded
    assert(protoc.new():addpath(TMP) and true)
    local q = protoc.new()
    q:addpath(TMP)
    eq(q:loadfile "depend1.proto", true)
    roundtrip("Depend2Msg", t)
    pb.clear "Depend1Msg"
    pb.clear "Depend2Msg"
    local r = protoc.new()
    r:addpath(TMP)
    r.include_imports = true
    assert(r:load(main))
    roundtrip("Depend2Msg", t)
    assert(type(r.loaded["depend1.proto"]) == "table")
    local l = protoc.new()
    l:addpath(TMP)
    fails("loop loaded: loop_a.proto", l.loadfile, l, "loop_a.proto")
    eq(l.loaded["loop_a.proto"], nil)
    -- libprotobuf's own descriptors serve google/protobuf imports
    local w = protoc.new()
    w.include_imports = true
    assert(w:load [[ syntax = "proto3"; import "google/protobuf/timestamp.proto";
                     message Ev { google.protobuf.Timestamp at = 1; } ]])
    eq(pb.decode("Ev", pb.encode("Ev", { at = { seconds = 5 } })).at, { seconds = 5, nanos = 0 })
  )lua");
}

TEST_F(ModulesPbProtoc, UnknownImportsAndTypesCanBeAllowed) {
  EXPECT_LUA(R"lua(
    local src = [[ syntax = "proto2"; import "missing.proto";
                   message UseIt { optional Far.Away x = 1; optional Col c = 2; } ]]
    local p = protoc.new()
    fails("module load error: missing.proto", p.compile, p, src)
    p.unknown_import = true
    fails("unknown type 'Far.Away'", p.compile, p, src)
    p.unknown_type = true
    assert(pb.load(p:compile(src)))
    eq({ pb.field("UseIt", "x") }, { "x", 1, ".Far.Away", nil, "optional" })
    local q = protoc.new()
    q.unknown_import = "^miss"
    q.unknown_type = function(self, name)
      if name == "Col" then return ".my.Col", "enum" end
      return true
    end
    assert(pb.load(q:compile(src)))
    eq(select(3, pb.field("UseIt", "c")), ".my.Col")
    local r = protoc.new()
    r.unknown_import = function(self, name)
      return protoc.new():parse([[ package far; message Away { optional int32 v = 1; } ]], name)
    end
    r.unknown_type = "^Col$"
    r.include_imports = true
    assert(pb.load(r:compile([[ import "virtual.proto"; message Near { optional far.Away a = 1; } ]])))
    roundtrip("Near", { a = { v = 3 } })
  )lua");
}

TEST_F(ModulesPbProtoc, ExtensionsJoinTheExtendedMessage) {
  EXPECT_LUA(R"lua(
    local p = protoc.new()
    assert(p:load([[ syntax = "proto2";
                     message Extendable { optional int32 id = 1; extensions 100 to max; } ]],
                  "extend1.proto"))
    assert(p:load [[ syntax = "proto2"; import "extend1.proto";
                     extend Extendable { optional string ext_name = 100; } ]])
    roundtrip("Extendable", { ext_name = "foo", id = 10 })
  )lua");
}

}  // namespace
}  // namespace pbtest
