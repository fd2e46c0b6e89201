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
    local cases = {
      -- text                                                             error part
      { "message { }",                                                    "x.proto:1:9: message name expected" },
      { "message A { optional Nope n = 1; }",                             "x.proto:1:22: unknown type 'Nope'" },
      { "message A {\n optional Nope n = 1; }",                           "x.proto:2:11: unknown type 'Nope'" },
      { "msg M {}",                                                       "x.proto:1:1: unknown keyword 'msg'" },
      { "syntax = 'proto2'; message M { int32 x = 1; }",                  "proto2 disallow missing label" },
      { "message M { map<float, int32> m = 1; }",                         "invalid key type: float" },
      { "message M { optional int32 x = 1; optional int32 x = 2; }",      "field name 'x' exists" },
      { "message M { optional int32 x = 1; optional int32 y = 1; }",      "field number '1' exists" },
      { "message M { optional int32 x = 0; }",                            "invalid tag number: 0" },
      { "enum E { A = 0; A = 1; }",                                       "enum name 'A' exists" },
      { "enum E { A = 0; B = 0; }",                                       "enum number '0' exists" },
      { "message M { enum E { A = 0; B = 0; } }",                         "enum number '0' exists" },
      { "enum E { A = 0; } extend E { optional int32 x = 1; }",           "message type expected in extension" },
      { "syntax = 'proto3'; enum E { Z = 0; } message M {} service S { rpc R(E) returns (M); }",
                                                                          "message type expected in parameter" },
      { "syntax = 'proto3'; enum E { Z = 0; } message M {} service S { rpc R(M) returns (E); }",
                                                                          "message type expected in return" },
      { 'syntax = "proto2";\nmessage M {\n   optional int32 x = ;\n}',   "x.proto:3:23: field number expected" },
      { "message M { optional string s = 1 [default = \"open",            "x.proto:1:46: unexpected end of string" },
      { "/* never closed",                                                "x.proto:1:1: unfinished comment" },
      { "message M { optional int32 x = 1 [default = 1x]; }",             "need space between number and identifier" },
      { "message M { optional int32 x = 1 [default = 2147483648]; }",     "integer out of range" },
      { "message M { optional uint32 x = 1 [default = -1]; }",            "unsigned field can't have negative default value" },
      { "message M { optional int32 x = 1;",                              "'}' expected" },
      { "import 'nowhere.proto';",                                        "module load error: nowhere.proto" },
    }
    for i, c in ipairs(cases) do
      local ok, err = pcall(protoc.new().compile, protoc.new(), c[1], "x.proto")
      assert(not ok, "case " .. i .. " compiled")
      assert(tostring(err):find(c[2], 1, true), "case " .. i .. ": " .. tostring(err))
    end
    -- one parser remembers the types it defined
    local p = protoc.new()
    p:parse([[ message M { optional int32 x = 1; } ]], "first.proto")
    fails("type .M already defined", p.parse, p, [[ message M { optional int32 x = 1; } ]], "second.proto")
    -- a failed compile leaves nothing behind: the same name parses again
    local q = protoc.new()
    fails("unknown type 'Nope'", q.parse, q, [[ message M { optional Nope n = 1; } ]], "cache.proto")
    eq(q.loaded["cache.proto"], nil)
    eq(q.typemap[".M"], nil)
    eq(q:parse([[ message M { optional int32 n = 1; } ]], "cache.proto").message_type[1].field[1].type,
       "TYPE_INT32")
    fails("<input>:1:9: message name expected", function() protoc.new():load "message { }" end)
  )lua");
}

// What the text may be: the dialect content is written in, past what libprotoc accepts.
TEST_F(ModulesPbProtoc, AcceptsTheLenientDialect) {
  EXPECT_LUA(R"lua(
    write("dep_nosemi.proto", [[ message Dep { optional int32 v = 1 } ]])
    local accepted = {
      -- a missing ';' after the last field, an import, an option, an enum value
      [[ import "dep_nosemi.proto"
         option optimize_for = SPEED
         message A { optional Dep d = 1; optional int32 x = 2 }
         enum E { Z = 0; O = 1 } ]],
      -- a bool's default that is no bool is dropped
      [[ message B { optional bool flag = 1 [default=foo]; optional bool on = 2 [default=true]; } ]],
      -- [packed=true] on a map
      [[ syntax = "proto3"; message C { map<string, int32> m = 1 [packed=true]; } ]],
      -- proto3: an enum not starting at 0, extension ranges, required
      [[ syntax = "proto3"; enum D { ONE = 1; TWO = 2; }
         message DM { D d = 1; extensions 100 to 200; required int32 r = 2; } ]],
      -- checks left to schema compilers: numbers past 2^29, reserved numbers and names in use,
      -- repeated oneof names, packed strings, maps as extensions or with a label, any syntax
      [[ message F { optional int32 big = 536870912; reserved 5; optional int32 five = 5;
                     reserved "used"; optional int32 used = 6;
                     oneof o { int32 a = 7; } oneof o { int32 b = 8; }
                     repeated string s = 9 [packed = true]; optional map<string, int32> om = 10;
                     extensions 100 to max; }
         extend F { map<string, int32> xm = 100; } ]],
      [[ syntax = "proto4"; message G { optional int32 x = 1; } ]],
    }
    local p = protoc.new()
    p:addpath(TMP)
    for i, text in ipairs(accepted) do
      local ok, err = pcall(p.load, p, text, "lenient" .. i .. ".proto")
      assert(ok, "case " .. i .. ": " .. tostring(err))
    end
    roundtrip("A", { d = {}, x = 3 })
    eq(pb.enum("E", 1), "O")
    eq(select(4, pb.field("B", "flag")), nil)
    eq(select(4, pb.field("B", "on")), "true")
    roundtrip("C", { m = { a = 1 } })
    eq(pb.decode("DM", ""), { d = 0, r = 0 })
    eq(pb.enum("D", 1), "ONE")
    eq(select(2, pb.field("F", "big")), 536870912)
    roundtrip("F", { five = 5, used = 6, b = 8, s = { "x" }, om = { k = 1 }, xm = { j = 2 } },
              { five = 5, used = 6, b = 8, o = "b", s = { "x" }, om = { k = 1 }, xm = { j = 2 } })
    roundtrip("G", { x = 1 })
  )lua");
}

// Hostile text: nesting is bounded with a clear error, and memory stays linear in the input
// (names are bounded, so the full names written for every reference cannot blow up).
TEST_F(ModulesPbProtoc, DeepOrHugeTextIsRefused) {
  EXPECT_LUA(R"lua(
    local cases = {
      { ("message M {"):rep(100000) .. ("}"):rep(100000), "nested too deeply (more than 64 levels)" },
      { ("message M {"):rep(5000) .. ("}"):rep(5000),     "nested too deeply" },
      { ("message M { optional group G = 1 {"):rep(40) .. ("}}"):rep(40), "nested too deeply" },
      { "package " .. ("a."):rep(50000) .. "b; message X {}", "name too long (more than 1024 characters)" },
      { "message " .. ("N"):rep(2000) .. " {}",            "name too long" },
      { "package " .. ("p"):rep(1000) .. "; message " .. ("Q"):rep(100) .. " {}", "name too long" },
      { "message M { optional " .. ("a."):rep(600) .. "B b = 1; }", "name too long" },
    }
    for i, c in ipairs(cases) do
      local ok, err = pcall(protoc.new().compile, protoc.new(), c[1], "hostile.proto")
      assert(not ok, "case " .. i .. " compiled")
      assert(tostring(err):find(c[2], 1, true), "case " .. i .. ": " .. tostring(err))
    end
    -- 64 levels are fine, and so is a big flat file
    assert(protoc.new():compile(("message M {"):rep(64) .. ("}"):rep(64)))
    local many = {}
    for i = 1, 5000 do many[i] = ("message M%d { optional M%d next = 1; }"):format(i, i % 5000 + 1) end
    assert(protoc.new():compile(table.concat(many, "\n")))
    -- an option value's braces are counted, never followed recursively
    assert(protoc.new():compile("option (x) = " .. ("{"):rep(100000) .. ("}"):rep(100000) .. ";"))
    -- a chain of imports deeper than 64 files
    for i = 1, 70 do write(("chain%d.proto"):format(i), ('import "chain%d.proto";'):format(i + 1)) end
    write("chain71.proto", "message End {}")
    local p = protoc.new()
    p:addpath(TMP)
    fails("imports nested too deeply", p.compilefile, p, "chain1.proto")
  )lua");
}

// Members scripts use besides compiling: error, resolve, typemap and reset.
TEST_F(ModulesPbProtoc, ParserMembers) {
  EXPECT_LUA(R"lua(
    eq(type(protoc.error), "function")
    eq(type(protoc.resolve), "function")
    eq(type(protoc.typemap), "table")
    fails("custom failure", function() protoc.new():error "custom failure" end)
    fails("plain failure", protoc.error, "plain failure")
    local p = protoc.new()
    eq(p.typemap, {})
    assert(p.typemap ~= protoc.typemap, "every parser has its own")
    p:parse([[ package tm; message M { enum K { A = 0; } } enum E { Z = 0; } ]], "tm.proto")
    eq(p.typemap, { [".tm.M"] = "message", [".tm.M.K"] = "enum", [".tm.E"] = "enum" })
    -- resolve: names of a hand-made descriptor table, against the parser's types
    local info = { name = "hand.proto", package = "tm", message_type = {
      { name = "H", field = {
        { name = "m", number = 1, label = "LABEL_OPTIONAL", type_name = "M" },
        { name = "k", number = 2, label = "LABEL_OPTIONAL", type_name = "M.K" },
        { name = "h", number = 3, label = "LABEL_OPTIONAL", type_name = "H" } } } } }
    eq(p:resolve(info), info)
    local f = info.message_type[1].field
    eq({ f[1].type_name, f[1].type }, { ".tm.M", "TYPE_MESSAGE" })
    eq({ f[2].type_name, f[2].type }, { ".tm.M.K", "TYPE_ENUM" })
    eq({ f[3].type_name, f[3].type }, { ".tm.H", "TYPE_MESSAGE" })
    eq(p:resolve(nil, info), info, "also called as resolve(lex, info)")
    fails("unknown type 'Gone'", p.resolve, p, { name = "bad.proto", message_type = {
      { name = "B", field = { { name = "g", number = 1, label = "LABEL_OPTIONAL", type_name = "Gone" } } } } })
    -- reset forgets what was parsed
    p:reset()
    eq(p.loaded, {})
    eq(p.typemap, {})
    p:parse([[ package tm; message M {} ]], "tm.proto")
    -- the module itself is the shared default parser: its files serve later imports
    assert(protoc:load([[ package shared; message S { optional int32 v = 1; } ]], "shared.proto"))
    eq(protoc.typemap[".shared.S"], "message")
    assert(protoc:load [[ import "shared.proto"; message UsesShared { optional shared.S s = 1; } ]])
    roundtrip("UsesShared", { s = { v = 1 } })
  )lua");
}

// The open-source module's own expectations for its compiler (their tests' cases).
TEST_F(ModulesPbProtoc, MatchesTheOpenSourceCompilersTests) {
  EXPECT_LUA(R"lua(
    local function set_of(p, src, name)
      return pb.decode(".google.protobuf.FileDescriptorSet", p:compile(src, name))
    end
    local function first(src, name) return set_of(protoc.new(), src, name).file[1] end
    -- lexer
    local f = first([[ syntax = "proto2";
      enum E { OCT = 010; HEX = 0x11; NEG = -1; }
      message M {
        optional double a = 1 [default = 1e3]; optional double b = 2 [default = 1.5e-3];
        optional string c = 3 [default = "\x41\101"]; optional string d = 4 [default = "\x4142"];
        optional string e = 5 [default = "\1011"]; optional string g = 6 [default = "\400"];
        optional string h = 7 [default = "\777"];
        optional string i = 8 [default = "tab\there\nnl \\ \'q"];
      } ]], "lexer.proto")
    eq({ f.enum_type[1].value[1].number, f.enum_type[1].value[2].number, f.enum_type[1].value[3].number },
       { 8, 17, -1 })
    local d = {}
    for _, fld in ipairs(f.message_type[1].field) do d[fld.name] = fld.default_value end
    eq(d, { a = "1000", b = "0.0015", c = "AA", d = "A42", e = "A1", g = "\0", h = "\255",
            i = "tab\there\nnl \\ 'q" })
    -- maps, oneofs, services
    f = first([[ syntax = "proto3"; message M { map<string, int32> m = 1; map<int32, N> n = 2;
                 oneof body { int32 a = 3; string b = 4; } oneof other { bool c = 5; } }
                 message N { int32 x = 1; }
                 service S { rpc U(M) returns (N); rpc C(stream M) returns (N);
                             rpc B(stream M) returns (stream N) { option deprecated = true; } } ]],
               "shapes.proto")
    local m = f.message_type[1]
    eq(m.nested_type[1].name, "MEntry")
    eq(m.nested_type[1].options.map_entry, true)
    eq({ m.nested_type[1].field[1].type, m.nested_type[1].field[2].type }, { "TYPE_STRING", "TYPE_INT32" })
    eq({ m.field[1].type, m.field[1].type_name, m.field[1].label }, { "TYPE_MESSAGE", ".M.MEntry", "LABEL_REPEATED" })
    eq(m.nested_type[2].field[2].type_name, ".N")
    eq({ m.oneof_decl[1].name, m.oneof_decl[2].name }, { "body", "other" })
    eq({ m.field[3].oneof_index, m.field[4].oneof_index, m.field[5].oneof_index }, { 0, 0, 1 })
    local s = f.service[1]
    eq({ s.method[1].input_type, s.method[1].client_streaming, s.method[1].server_streaming },
       { ".M", nil, nil })
    eq({ s.method[2].client_streaming, s.method[3].server_streaming, s.method[3].options.deprecated },
       { true, true, true })
    -- ranges: message ends are exclusive ("to max" is 2^29), enum ends inclusive
    f = first([[ syntax = "proto2"; message M { extensions 100 to 200; extensions 300; extensions 400 to max;
                 reserved 500 to 510; reserved 520; reserved 600 to max; }
                 enum E { A = 0; reserved 5 to 7; reserved 400 to max; } ]], "ranges.proto")
    local r = f.message_type[1]
    eq({ r.extension_range[1]["end"], r.extension_range[2]["end"], r.extension_range[3]["end"] },
       { 201, 301, 536870912 })
    eq({ r.reserved_range[1]["end"], r.reserved_range[2]["end"], r.reserved_range[3]["end"] },
       { 511, 521, 536870912 })
    eq({ f.enum_type[1].reserved_range[1]["end"], f.enum_type[1].reserved_range[2]["end"] },
       { 7, 2147483647 })
    -- an option other than default leaves default_value unset
    f = first([[ syntax = "proto2"; message M { optional string s = 1 [deprecated = true];
                 repeated int32 r = 2 [packed = true]; } ]], "nodefault.proto")
    eq({ f.message_type[1].field[1].default_value, f.message_type[1].field[2].default_value }, { nil, nil })
    -- proto3 optional: one synthetic oneof per field, named as protoc names them, after the real ones
    f = first([[ syntax = "proto3"; message M { optional int32 _x = 1; oneof _y { int32 a = 2; }
                 optional int32 y = 3; } ]], "optnames.proto")
    local names = {}
    for i, o in ipairs(f.message_type[1].oneof_decl) do names[i] = o.name end
    eq(names, { "_y", "X_x", "X_y" })
    eq({ f.message_type[1].field[1].oneof_index, f.message_type[1].field[3].oneof_index }, { 1, 2 })
    -- a proto3 optional extension gets no oneof
    local p = protoc.new()
    p.unknown_type = true
    f = set_of(p, [[ syntax = "proto3"; extend google.protobuf.MessageOptions { optional string foo = 50000; } ]],
               "optext.proto").file[1]
    eq({ f.extension[1].proto3_optional, f.extension[1].oneof_index }, { true, nil })
    -- unknown types: a pattern, a callback naming the type and its kind, an absolute name
    p = protoc.new()
    p.unknown_type = function(self, name) return ".My" .. name, "enum" end
    eq(first and set_of(p, "message M { optional Foo f = 1; }", "cb.proto").file[1].message_type[1].field[1].type,
       "TYPE_ENUM")
    p = protoc.new()
    p.unknown_type = function(self, name) return ".X" .. name, "bogus" end
    fails("invalid type 'bogus'", p.parse, p, "message M { optional Foo f = 1; }", "bogus.proto")
    p = protoc.new()
    p.unknown_type = true
    eq(set_of(p, "message M { optional .Foo f = 1; }", "abs.proto").file[1].message_type[1].field[1].type_name,
       ".Foo")
    p = protoc.new()
    p.unknown_type = "Foo.*"
    assert(p:compile("message M { optional FooBar f = 1; }", "pat.proto"))
    fails("unknown type 'BarBar'", p.parse, p, "message M2 { optional BarBar f = 1; }", "pat2.proto")
    p = protoc.new()
    p.unknown_import = "foo%."
    eq(p:parse('import "foo.proto";', "ui.proto").dependency[1], "foo.proto")
    fails("module load error", p.parse, p, 'import "bar.proto";', "ui2.proto")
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

TEST_F(ModulesPbProtoc, ImportListsAndCallbacks) {
  EXPECT_LUA(R"lua(
    write("leaf.proto", [[ syntax = "proto2"; message Leaf { optional int32 i = 1; } ]])
    write("mid.proto", [[ syntax = "proto2"; import "leaf.proto"; message Mid { optional Leaf leaf = 1; } ]])
    write("top.proto", [[ syntax = "proto2"; import "mid.proto"; import "leaf.proto";
                          import public "pub.proto"; message Top { optional Mid mid = 1; } ]])
    write("pub.proto", [[ syntax = "proto2"; message Pub {} ]])
    write("self.proto", [[ import "self.proto"; message SelfImp {} ]])
    local p = protoc.new()
    p:addpath(TMP)
    p.include_imports = true
    local seen = {}
    p.on_import = function(info) seen[#seen + 1] = info.name end
    local set = pb.decode(".google.protobuf.FileDescriptorSet", p:compilefile "top.proto")
    local names = {}
    for i, f in ipairs(set.file) do names[i] = f.name end
    eq(names, { "leaf.proto", "mid.proto", "pub.proto", "top.proto" }, "each file once, imports first")
    eq(set.file[4].dependency, { "mid.proto", "leaf.proto", "pub.proto" })
    eq(set.file[4].public_dependency, { 2 })
    table.sort(seen)
    eq(seen, { "leaf.proto", "mid.proto", "pub.proto" })
    eq(p.loaded["leaf.proto"].name, "leaf.proto")
    -- an import missing but allowed is named, not written
    local q = protoc.new()
    q.include_imports, q.unknown_import, q.unknown_type = true, true, true
    set = pb.decode(".google.protobuf.FileDescriptorSet",
                    q:compile([[ import "gone.proto"; message M { optional int32 i = 1; } ]], "m.proto"))
    eq(#set.file, 1)
    eq(set.file[1].dependency, { "gone.proto" })
    local r = protoc.new()
    r:addpath(TMP)
    fails("loop loaded: self.proto", r.compilefile, r, "self.proto")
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

// The open-source module's own case: a file loaded while unknown imports and types were
// allowed is imported again once they are not, and its extensions name options.
TEST_F(ModulesPbProtoc, ReimportsAfterUnknownImportIsSwitchedOff) {
  EXPECT_LUA(R"lua(
    local P = protoc.new()
    P.unknown_import = true
    P.unknown_type = true
    assert(P:load([[
      syntax = "proto2";
      import "descriptor.proto";
      extend google.protobuf.EnumValueOptions { optional string name = 51000; }
      message Extendable {
        extend NestExtend { optional string ext_name = 100; }
        optional int32 id = 1;
        extensions 100 to max;
      } ]], "extend1.proto"))
    eq(pb.type "Extendable", ".Extendable")
    P.unknown_import = nil
    P.unknown_type = nil
    local chunk = assert(P:compile [[
      syntax = "proto2";
      import "extend1.proto"
      enum MyEnum {
        First  = 1 [(name) = "first"];
        Second = 2 [(name) = "second"];
        Third  = 3 [(name) = "third"];
      }
      message NestExtend {
        optional uint32 id = 1;
        extensions 100 to max;
      }
      extend Extendable { optional string ext_name = 100; } ]])
    assert(pb.load(chunk))
    assert(pb.type "MyEnum")
    roundtrip("Extendable", { ext_name = "foo", id = 10 })
    roundtrip("NestExtend", { ext_name = "foo", id = 10 })
    local data = pb.decode("google.protobuf.FileDescriptorSet", chunk)
    eq(data.file[1].enum_type[1].value[1].options.name, "first")
    eq(data.file[1].enum_type[1].value[2].options.name, "second")
    eq(data.file[1].enum_type[1].value[3].options.name, "third")
  )lua");
}

}  // namespace
}  // namespace pbtest
