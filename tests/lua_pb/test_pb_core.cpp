// pb: schema loading, type information, options and the codec, driven from real Lua.
#include "lua_fixture.h"

namespace pbtest {
namespace {

class ModulesPbCore : public LuaTest {};

TEST_F(ModulesPbCore, EveryScalarTypeRoundTripsInBothSyntaxes) {
  EXPECT_LUA(R"lua(
    pb.option "no_default_values"  -- compare only what was sent
    for _, syntax in ipairs { "proto2", "proto3" } do
      local label = syntax == "proto2" and "optional " or ""
      load_proto(([[
        syntax = "%s";
        package rt_%s;
        message All {
          %sdouble dv = 1;  %sfloat fv = 2;   %sint64 i64 = 3;  %suint64 u64 = 4;
          %sint32 i32 = 5;  %sfixed64 f64 = 6; %sfixed32 f32 = 7; %sbool bv = 8;
          %sstring sv = 9;  %sbytes bt = 12;  %suint32 u32 = 13; %ssfixed32 sf32 = 15;
          %ssfixed64 sf64 = 16; %ssint32 s32 = 17; %ssint64 s64 = 18;
        } ]]):format(syntax, syntax, label, label, label, label, label, label, label, label,
                     label, label, label, label, label, label, label))
      local name = "rt_" .. syntax .. ".All"
      local cases = {
        { dv = 0.125, fv = 0.5, i64 = -12345678901234567, u64 = 12345678901234567,
          i32 = -2101112222, f64 = 12345678901234567, f32 = 1231231234, bv = true,
          sv = "foo", bt = "\0\1\255", u32 = 2101112222, sf32 = -123, sf64 = -456,
          s32 = -1234, s64 = -4321 },
        { i64 = math.mininteger, u64 = -1, i32 = -2147483648, u32 = 4294967295,
          f32 = 4294967295, sf32 = -2147483648, sf64 = math.mininteger, s32 = 2147483647,
          s64 = math.maxinteger, f64 = -1, dv = -1e300, fv = -2.5 },
        { i64 = 4294967296, s64 = -4294967297, sf64 = 4294967296, u64 = 1 << 40 },
      }
      for i, c in ipairs(cases) do
        roundtrip(name, c)
      end
      -- integers arrive as Lua integers, floats as floats
      local t = pb.decode(name, pb.encode(name, { i32 = 7, dv = 7 }))
      assert(math.type(t.i32) == "integer" and math.type(t.dv) == "float")
    end
  )lua");
}

TEST_F(ModulesPbCore, Proto3SkipsZeroValuesProto2KeepsThem) {
  EXPECT_LUA(R"lua(
    load_proto [[ syntax = "proto3"; message Z3 { int32 a = 1; string s = 2; bool b = 3; } ]]
    load_proto [[ message Z2 { optional int32 a = 1; optional string s = 2; } ]]
    eq(pb.encode("Z3", { a = 0, s = "", b = false }), "")
    eq(pb.tohex(pb.encode("Z2", { a = 0 })), "08 00")
    pb.option "encode_default_values"
    eq(pb.tohex(pb.encode("Z3", { a = 0 })), "08 00")
    pb.option "no_encode_default_values"
  )lua");
}

TEST_F(ModulesPbCore, EnumsByNameOrValue) {
  EXPECT_LUA(R"lua(
    load_proto [[
      enum Color { Red = 0; Green = 1; Blue = 2; }
      message TestEnum { optional Color color = 1; }
      message TestAlias {
        enum AliasedEnum { option allow_alias = true; ZERO = 0; ONE = 1; TWO = 2; FIRST = 1; }
        repeated AliasedEnum aliased_enumf = 2;
      } ]]
    eq(pb.enum("Color", 0), "Red")
    eq(pb.enum("Color", "Green"), 1)
    eq(pb.enum("Color", "Nope"), nil)
    local t = {}
    for name, number in pb.fields "Color" do t[name] = number end
    eq(t, { Red = 0, Green = 1, Blue = 2 })
    eq({ pb.field("TestEnum", "color") }, { "color", 1, ".Color", nil, "optional" })
    roundtrip("TestEnum", { color = "Red" })
    roundtrip("TestEnum", { color = 123 })
    roundtrip("TestEnum", { color = "#2" }, { color = "Blue" })
    pb.option "enum_as_value"
    roundtrip("TestEnum", { color = "Green" }, { color = 1 })
    pb.option "enum_as_name"
    fails("invalid varint value at offset 2", pb.decode, "TestEnum", "\8\255")
    fails("number/string expected at enum field 'color', got boolean", pb.encode, "TestEnum",
          { color = true })
    fails("can not encode unknown enum 'foo' at enum field 'color'", pb.encode, "TestEnum",
          { color = "foo" })
    roundtrip("TestAlias", { aliased_enumf = { "ZERO", "FIRST", "TWO", 23, "ONE" } },
              { aliased_enumf = { "ZERO", "FIRST", "TWO", 23, "FIRST" } })
  )lua");
}

TEST_F(ModulesPbCore, TypeInformation) {
  EXPECT_LUA(R"lua(
    load_proto [[
      syntax = "proto3";
      package info;
      message Person {
        string name = 1;
        repeated int32 scores = 3;
        repeated string tags = 4;
        map<string, int32> counts = 5;
        oneof contact { string email = 6; string phone = 7; }
        int32 age = 2;
      } ]]
    eq({ pb.type "info.Person" }, { ".info.Person", "Person", "message" })
    eq({ pb.type ".info.Person.CountsEntry" }, { ".info.Person.CountsEntry", "CountsEntry", "map" })
    eq(pb.type "info.Missing", nil)
    local names = {}
    for name, number, type, default, label in pb.fields "info.Person" do
      names[#names + 1] = ("%s=%d:%s:%s"):format(name, number, type, label)
    end
    eq(names, { "name=1:string:optional", "age=2:int32:optional", "scores=3:int32:packed",
                "tags=4:string:repeated", "counts=5:.info.Person.CountsEntry:repeated",
                "email=6:string:optional", "phone=7:string:optional" })
    eq({ pb.field("info.Person", "phone") },
       { "phone", 7, "string", nil, "optional", "contact", 0 })
    eq(pb.field("info.Person", 2), "age")
    local found = {}
    for name, base, kind in pb.types() do found[name] = kind end
    eq(found[".info.Person"], "message")
    eq(pb.types()(nil, "not-exists"), nil)
    eq({ pb.typefmt "int32" }, { "i", 0 })
    eq({ pb.typefmt "J" }, { "sint64", 18 })
    eq({ pb.typefmt "info.Person" }, { "message", 2 })
    eq(pb.typefmt "32bit", "d")
    eq(pb.typefmt "whatever", "!")
  )lua");
}

TEST_F(ModulesPbCore, DefaultValueModes) {
  EXPECT_LUA(R"lua(
    load_proto [[
      enum TestDefaultColor { RED = 0; GREEN = 1; BLUE = 2; }
      message TestDefault {
        optional int32 foo = 1;
        optional uint32 defaulted_uint = 18 [ default = 666 ];
        optional int32 defaulted_int = 10 [ default = 777 ];
        optional bool defaulted_bool = 11 [ default = true ];
        optional string defaulted_str = 12 [ default = "foo" ];
        optional float defaulted_num = 13 [ default = 0.125 ];
        optional TestDefaultColor color = 14 [default = GREEN];
        optional bool bool1 = 15 [default=false];
        repeated int32 array = 17;
      } ]]
    local function plain(t)
      local r = {}
      for k, v in pairs(t) do if k ~= "__index" then r[k] = v end end
      return r
    end
    local d = pb.defaults "TestDefault"
    eq(plain(d), { defaulted_uint = 666, defaulted_int = 777, defaulted_bool = true,
                   defaulted_str = "foo", defaulted_num = 0.125, color = "GREEN", bool1 = false })
    pb.option "enum_as_value"
    eq(pb.defaults("TestDefault").color, "GREEN", "cached")
    pb.defaults("TestDefault", "clear")
    eq(pb.defaults("TestDefault").color, 1, "rebuilt")
    pb.option "enum_as_name"
    pb.defaults("TestDefault", "clear")
    fails("type not found", pb.defaults, "-invalid-type-")
    -- proto2: auto mode copies nothing
    eq(pb.decode("TestDefault", ""), {})
    pb.option "use_default_values"
    eq(pb.decode("TestDefault", "").defaulted_int, 777)
    pb.option "use_default_metatable"
    local dt = pb.decode("TestDefault", "")
    assert(getmetatable(dt) == pb.defaults "TestDefault")
    eq(dt.defaulted_str, "foo")
    eq(rawget(dt, "defaulted_str"), nil)
    pb.option "no_default_values"
    pb.option "decode_default_array"
    eq(pb.decode("TestDefault", ""), { array = {} })
    pb.option "no_decode_default_array"
    pb.option "auto_default_values"

    load_proto [[
      syntax = "proto3";
      enum Color3 { C_RED = 0; C_GREEN = 1; }
      message Nest {}
      message Nest1 { Nest nest = 1; }
      message Nest2 { Nest1 nest = 1; }
      message Default3 {
        int32 i = 1; string s = 2; bool b = 3; double d = 4; Color3 c = 5;
        Nest nest = 6; repeated int32 arr = 7; map<string, int32> m = 8;
        oneof o { int32 oi = 9; }
      } ]]
    eq(pb.decode("Default3", ""), { i = 0, s = "", b = false, d = 0.0, c = "C_RED",
                                    arr = {}, m = {} })
    pb.option "decode_default_message"
    eq(pb.decode("Nest2", ""), { nest = { nest = {} } })
    pb.option "no_decode_default_message"
    pb.option "no_default_values"
    eq(pb.decode("Default3", ""), {})
    pb.option "auto_default_values"
    -- decode into a table the caller gives
    local into = { keep = 1 }
    eq(pb.decode("Default3", pb.encode("Default3", { i = 5 }), into), into)
    eq(into, { keep = 1, i = 5 })
    eq(pb.decode("Default3"), pb.decode("Default3", ""))
  )lua");
}

TEST_F(ModulesPbCore, ArrayAndMapMetatables) {
  EXPECT_LUA(R"lua(
    load_proto [[ syntax = "proto3"; message AM { repeated int32 a = 1; map<string,int32> m = 2; } ]]
    local amt, mmt = {}, {}
    eq(pb.defaults("*array", amt), nil)
    pb.defaults("*map", mmt)
    local t = pb.decode("AM", pb.encode("AM", { a = { 1 }, m = { x = 1 } }))
    assert(getmetatable(t.a) == amt and getmetatable(t.m) == mmt)
    eq(pb.defaults("*array", nil), amt)
    assert(getmetatable(pb.decode("AM", "").a) == nil)
    pb.defaults("*map", nil)
  )lua");
}

// pb.defaults("*map") / ("*array", also "*arr") hand out the metatable of decoded maps and
// arrays, creating it on first ask; arrays made by decode_default_array get it too.
TEST_F(ModulesPbCore, DefaultMetatablesForMapsAndArrays) {
  EXPECT_LUA(R"lua(
    load_proto [[ message D2 { repeated int32 a = 1; map<string, int32> m = 2; } ]]
    local amt, mmt = pb.defaults "*arr", pb.defaults "*map"
    assert(type(amt) == "table" and type(mmt) == "table" and amt ~= mmt)
    assert(pb.defaults "*array" == amt and pb.defaults "*map" == mmt, "the same each time")
    local t = pb.decode("D2", pb.encode("D2", { a = { 1 }, m = { k = 2 } }))
    assert(getmetatable(t.a) == amt and getmetatable(t.m) == mmt)
    pb.option "decode_default_array"
    local empty = pb.decode("D2", "")
    assert(getmetatable(empty.a) == amt and getmetatable(empty.m) == mmt)
    pb.option "no_decode_default_array"
    eq(pb.defaults("*arr", "clear"), amt)
    assert(getmetatable(pb.decode("D2", "\8\1").a) == nil)
    assert(pb.defaults "*arr" ~= amt, "a fresh one after clearing")
    pb.defaults("*arr", true)
    pb.defaults("*map", true)
    assert(getmetatable(pb.decode("D2", "\18\3\10\1k").m) == nil)
  )lua");
}

TEST_F(ModulesPbCore, OneofMarksTheChosenField) {
  EXPECT_LUA(R"lua(
    load_proto [[
      syntax = "proto3";
      message M1 {} message M3 { int32 value = 1; }
      message TestOneof {
        oneof body { M1 m1 = 100; M3 m3 = 300; uint32 foo = 1; string bar = 2; }
      } ]]
    roundtrip("TestOneof", {})
    roundtrip("TestOneof", { m1 = {}, body = "m1" })
    roundtrip("TestOneof", { m3 = { value = 0 }, body = "m3" })
    roundtrip("TestOneof", { foo = 0, body = "foo" })
    roundtrip("TestOneof", { bar = "", body = "bar" })
    pb.clear("TestOneof", "bar")
    eq(pb.field("TestOneof", "bar"), nil)
    pb.clear "TestOneof"
    eq(pb.type "TestOneof", nil)
  )lua");
}

TEST_F(ModulesPbCore, MapsAndPackedFields) {
  EXPECT_LUA(R"lua(
    load_proto [[
      syntax = "proto3";
      message TestEmpty {}
      message TestNum { int32 f = 1; }
      message TestMap {
        map<string, int32> map = 1;
        map<string, TestEmpty> msg_map = 3;
        repeated int32 ints = 4;
        repeated TestNum nums = 5;
      } ]]
    roundtrip("TestMap", { map = { one = 1, two = 2 }, msg_map = { e = {} }, ints = { 1, -2, 3 },
                           nums = { {}, { f = 1 } } },
              { map = { one = 1, two = 2 }, msg_map = { e = {} }, ints = { 1, -2, 3 },
                nums = { { f = 0 }, { f = 1 } } })
    eq(pb.tohex(pb.encode("TestMap", { ints = { 1, 2, 3 } })), "22 03 01 02 03")
    eq(pb.tohex(pb.encode("TestMap", { ints = {} })), "22 00")  -- an empty packed list
    eq(pb.decode("TestMap", pb.encode("TestMap", { ints = {} })).ints, {})
    fails("string expected for field 'key', got number", pb.encode, "TestMap",
          { map = { [1] = 1 } })
    fails("type mismatch for repeated field 'map' at offset 2, bytes expected for type message, got varint",
          pb.decode, "TestMap", pb.encode("TestNum", { f = 123 }))
    eq(pb.decode("TestMap", "\10\0").map, { [""] = 0 })
    eq(pb.decode("TestMap", "\26\0").msg_map, { [""] = {} })
    -- an unpacked encoding of a packed field is accepted, and vice versa
    load_proto [[ message P2 { repeated int32 v = 1; } ]]
    load_proto [[ syntax = "proto3"; message P3 { repeated int32 v = 1; } ]]
    local t = { v = { 1, 2, 3, 4, 5 } }
    eq(pb.decode("P3", pb.encode("P2", t)), t)
    eq(pb.decode("P2", pb.encode("P3", t)), t)
    fails("table expected at field 'v', got boolean", pb.encode, "P2", { v = true })
  )lua");
}

TEST_F(ModulesPbCore, DecodeAndEncodeHooks) {
  EXPECT_LUA(R"lua(
    load_proto [[
      enum Type { HOME = 1; WORK = 2; }
      message Phone { optional string name = 1; optional int64 number = 2; optional Type type = 3; }
      message Person { optional string name = 1; repeated Phone contacts = 4; } ]]
    fails("function expected, got boolean", pb.hook, "Phone", true)
    fails("type not found", pb.hook, "-invalid-type-")
    local log = {}
    assert(pb.hook("Phone", function(t) log[#log + 1] = "Phone:" .. t.name; t.hooked = true end) == nil)
    pb.hook("Type", function(v) log[#log + 1] = "Type:" .. v; return { enum = v } end)
    pb.encode_hook("Phone", function(s)
      local name, ty, num = s:match "(%w+)|(%w+)|(%d+)"
      return { name = name, type = ty, number = tonumber(num) }
    end)
    local data = { name = "ilse", contacts = { "alice|HOME|12312341234" } }
    -- hooks are off by default
    fails("table expected at field 'contacts'", pb.encode, "Person", data)
    pb.option "enable_enchooks"
    local bytes = pb.encode("Person", data)
    local plain = pb.decode("Person", bytes)
    eq(plain.contacts[1], { name = "alice", type = "HOME", number = 12312341234 })
    pb.option "enable_hooks"
    local res = pb.decode("Person", bytes)
    eq(table.concat(log, ","), "Type:HOME,Phone:alice")
    assert(res.contacts[1].hooked)
    eq(res.contacts[1].type, { enum = "HOME" })
    -- a hook may encode and decode itself (the scratch buffer is not shared)
    pb.encode_hook("Phone", function(p)
      assert(pb.decode("Person", pb.encode("Person", { name = "x" })).name == "x")
    end)
    eq(pb.decode("Person", pb.encode("Person", { contacts = { { name = "y" } } })).contacts[1].name, "y")
    -- a hook may even clear every type while a decode is running
    pb.hook("Phone", function(t) pb.clear() end)
    pb.decode("Person", bytes)
    eq(pb.type "Person", nil)
    pb.option "disable_hooks"
    pb.option "disable_enchooks"
  )lua");
}

TEST_F(ModulesPbCore, EncodeOrderMatchesFieldNumbers) {
  EXPECT_LUA(R"lua(
    load_proto [[ message Ord { optional int32 c = 3; optional int32 a = 1; optional string b = 2; } ]]
    pb.option "encode_order"
    eq(pb.tohex(pb.encode("Ord", { c = 3, b = "x", a = 1 })), "08 01 12 01 78 18 03")
    pb.option "no_encode_order"
  )lua");
}

TEST_F(ModulesPbCore, PackAndUnpackFollowFieldNumbers) {
  EXPECT_LUA(R"lua(
    load_proto [[
      syntax = "proto3";
      message Phone { string name = 1; int64 number = 2; }
      message Person {
        repeated Phone friends = 200;
        map<string, Phone> map = 100;
        string name = 1;
        int32 age = 2;
        repeated Phone contacts = 4;
      } ]]
    local contacts = { { name = "alice", number = 12312341234 } }
    local b = pb.pack("Person", "ilse", 18, contacts, { k = { name = "bob" } })
    local p = pb.decode("Person", b)
    eq(p.name, "ilse")
    eq(p.map.k.name, "bob")
    local n, a, c, m, f = pb.unpack("Person", b)
    eq({ n, a }, { "ilse", 18 })
    eq(c, contacts)
    eq(m, { k = { name = "bob", number = 0 } })
    eq(f, { name = "", number = 0 })
    fails("number/'#number' expected for field 'age', got string", pb.pack, "Person", nil, "abc")
    fails("bad argument #2 to 'pb.pack' (string expected for field 'name', got number)", pb.pack,
          "Person", 100)
    fails("type mismatch for field 'name' at offset 2, bytes expected for type string, got 32bit",
          pb.unpack, "Person", "\13\1\0\0\0")
    local buf = require "pb.buffer".new()
    assert(pb.pack("Person", buf, nil, 3) == buf)
    eq(select(2, pb.unpack("Person", buf)), 3)
    pb.option "no_default_values"
    eq(select("#", pb.unpack("Person", "")), 5)
    eq(pb.unpack("Person", ""), nil)
    pb.option "auto_default_values"
  )lua");
}

TEST_F(ModulesPbCore, PartialSchemasAndClearing) {
  EXPECT_LUA(R"lua(
    -- a message whose field type is not loaded yet works, with an empty placeholder type
    local set2 = compile_proto([[
      syntax = "proto2";
      package dep;
      message Depend1Msg { optional int32 id = 1; optional string name = 2; }
      message Depend2Msg { optional Depend1Msg dep1 = 1; optional int32 other = 2; } ]])
    local desc = pb.decode
    -- load only Depend2Msg by dropping Depend1Msg from the descriptor
    require "protoc"
    local fds = pb.decode("google.protobuf.FileDescriptorSet", set2)
    local d1 = table.remove(fds.file[1].message_type, 1)
    assert(pb.load(pb.encode("google.protobuf.FileDescriptorSet", fds)))
    local t = { dep1 = { id = 1, name = "foo" }, other = 2 }
    roundtrip("dep.Depend2Msg", t, { dep1 = {}, other = 2 })
    eq({ pb.type "dep.Depend1Msg" }, { ".dep.Depend1Msg", "Depend1Msg", "message" })
    assert(pb.load(set2))
    roundtrip("dep.Depend2Msg", t)
    local bytes = pb.encode("dep.Depend2Msg", t)
    pb.clear "dep.Depend1Msg"
    eq(pb.type "dep.Depend1Msg", nil)
    eq(pb.decode("dep.Depend2Msg", bytes), { other = 2 })
    eq(pb.decode("dep.Depend2Msg", pb.encode("dep.Depend2Msg", t)), { other = 2 })
    assert(pb.load(set2))
    roundtrip("dep.Depend2Msg", t)
    fails("type 'Foo' does not exists", pb.encode, "Foo", {})
    fails("type 'Foo' does not exists", pb.decode, "Foo", "")
    pb.clear "not-exists"
    pb.clear()
    eq(pb.type "dep.Depend2Msg", nil)
    eq(pb.type ".google.protobuf.FileDescriptorSet", nil)
  )lua");
}

TEST_F(ModulesPbCore, StatesAreSeparateDatabasesWithTheirOwnOptions) {
  EXPECT_LUA(R"lua(
    load_proto [[ message InOld { optional int64 v = 1; } ]]
    pb.option "int64_as_string"
    local old = pb.state(nil)
    assert(old.setdefault)
    eq(pb.type "InOld", nil)
    load_proto [[ message InNew { optional int64 v = 1; } ]]
    eq(pb.decode("InNew", pb.encode("InNew", { v = 1 << 40 })).v, 1 << 40)  -- fresh options
    local new = pb.state(old)
    assert(new ~= old and pb.state() == old)
    eq(pb.type "InNew", nil)
    eq(pb.decode("InOld", pb.encode("InOld", { v = 1 << 40 })).v, "#1099511627776")
    pb.option "int64_as_number"
  )lua");
}

TEST_F(ModulesPbCore, Int64Representations) {
  EXPECT_LUA(R"lua(
    load_proto [[ message W { optional int64 s = 1; optional uint64 u = 2; repeated uint64 r = 3;
                               optional fixed64 f = 4; optional int32 small = 5; } ]]
    local big = { s = -9223372036854775807 - 1, u = "#18446744073709551615", f = "0xFFFFFFFFFFFFFFFF",
                  small = -1, r = { 1231234123, "#45645674567", "#18446744073709551615" } }
    pb.option "int64_as_string"
    eq(pb.decode("W", pb.encode("W", big)),
       { s = "#-9223372036854775808", u = "#18446744073709551615", f = "#18446744073709551615",
         small = -1, r = { 1231234123, "#45645674567", "#18446744073709551615" } })
    pb.option "int64_as_hexstring"
    eq(pb.decode("W", pb.encode("W", { u = 1 << 40, s = -(1 << 40) })),
       { u = "#0x10000000000", s = "#-0x10000000000" })
    eq(pb.decode("W", pb.encode("W", { u = "#0x10000000000" })).u, "#0x10000000000")
    pb.option "int64_as_number"
    eq(pb.decode("W", pb.encode("W", { u = "#18446744073709551615" })).u, -1)
    eq(pb.decode("W", pb.encode("W", { s = "-4294967296" })).s, -4294967296)
    eq(pb.decode("W", pb.encode("W", { s = 2.0^40 })).s, 1 << 40)
    fails("integer format error: '1.5'", pb.encode, "W", { s = 1.5 })
    fails("number/'#number' expected for field 's', got string", pb.encode, "W", { s = "abc" })
    fails("number/'#number' expected for field 's', got string", pb.encode, "W",
          { s = "#18446744073709551616" })
  )lua");
}

TEST_F(ModulesPbCore, LoadReportsWhereABadDescriptorStops) {
  EXPECT_LUA(R"lua(
    local buffer = require "pb.buffer"
    eq({ pb.load "\16\255\255\1\10\2\18\3" }, { false, 8 })
    eq({ pb.load "" }, { true, 1 })
    eq({ pb.load "\10" }, { false, 2 })
    eq((pb.load "\255"), false)
    local buf = buffer.new()
    local function v(n) return n * 8 + 0 end
    local function s(n) return n * 8 + 2 end
    -- unknown entries everywhere are skipped
    buf:pack("v(v(vsv(vsvvvvv(vvvv)vv)vvv(vv)v(vv)))vv",
             s(1), s(4), s(1), "load_test", s(2), s(1), "test_unknown", v(3), 1, v(4), 1,
             s(8), v(2), 1, v(100), 0, v(100), 0, v(100), 0, s(8), v(100), 0, s(7), v(100), 0,
             v(100), 0)
    eq(pb.load(buf:result()), true)
    fails("unknown type <unknown>", pb.encode, "load_test", { test_unknown = 1 })
    fails("field 'test_unknown' at offset 2, <unknown> expected for type <unknown>, got varint",
          pb.decode, "load_test", "\8\1")
    -- a field without a name, a message field without a type name, an extension without
    -- an extendee: refused
    for _, args in ipairs {
      { "v(v(vsv(vvvv)))", s(1), s(4), s(1), "load_test", s(2), v(3), 1, v(4), 1 },
      { "v(v(vsv(vsvvvvvv)))", s(1), s(4), s(1), "lt", s(2), s(1), "f", v(3), 1, v(4), 1, v(5), 11 },
      { "v(v(vsv(vsvvvv)))", s(1), s(4), s(1), "lt", s(6), s(1), "x", v(3), 1, v(4), 1 },
    } do
      buf:reset()
      buf:pack(table.unpack(args))
      eq(pb.load(buf:result()), false)
    end
    buf:reset()
    buf:pack("v(v(v(vx)))", s(1), s(4), s(6), v(3), -1)
    eq({ pb.load(buf:result()) }, { false, 8 })
    -- a refused descriptor changes nothing
    eq(pb.type "lt", nil)
    fails("-not-exists-", function() assert(pb.loadfile "-not-exists-") end)
  )lua");
}

}  // namespace
}  // namespace pbtest
