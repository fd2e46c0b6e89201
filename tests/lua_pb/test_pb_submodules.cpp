// pb.buffer, pb.slice, pb.conv, pb.io and pb.unsafe.
#include <cstdio>
#include <filesystem>

#include "lua_fixture.h"

namespace pbtest {
namespace {

class ModulesPbSub : public LuaTest {};

TEST_F(ModulesPbSub, BufferPacksWireValues) {
  EXPECT_LUA(R"lua(
    local buffer = require "pb.buffer"
    eq(buffer.pack("vvv", 1, 2, 3), "\1\2\3")
    eq(buffer.tohex(buffer.pack("d", 4294967295)), "FF FF FF FF")
    eq(buffer.tohex(buffer.pack("q", 9223372036854775807)), "FF FF FF FF FF FF FF 7F")
    eq(buffer.pack("s", "foo"), "\3foo")
    eq(buffer.pack("cc", "foo", "bar"), "foobar")
    eq(buffer():pack("vvv", 1, 2, 3):result(), "\1\2\3")
    eq(buffer("foo", "bar"):result(), "foobar")
    eq(buffer.new("foo", "bar"):result(), "foobar")
    eq(pb.fromhex "01 23 456789ABCDEF", "\1\35\69\103\137\171\205\239")
    local b = buffer.new()
    b:pack("b", true);       eq(b:tohex(-1), "01")
    b:pack("f", 0.125);      eq(b:tohex(-4), "00 00 00 3E")
    b:pack("F", 0.125);      eq(b:tohex(-8), "00 00 00 00 00 00 C0 3F")
    b:pack("i", 4294967295); eq(b:tohex(-10), "FF FF FF FF FF FF FF FF FF 01")
    b:pack("j", 4294967295); eq(b:tohex(-1), "01")
    b:pack("u", 4294967295); eq(b:tohex(-5), "FF FF FF FF 0F")
    b:pack("x", 4294967295); eq(b:tohex(-4), "FF FF FF FF")
    b:pack("J", 9223372036854775807); eq(b:tohex(-10), "FE FF FF FF FF FF FF FF FF 01")
    b:pack("U", "#18446744073709551615"); eq(b:tohex(-10), "FF FF FF FF FF FF FF FF FF 01")
    assert(#b:reset() == 0)
    assert(tostring(b):match "pb.Buffer")
    eq(b:pack("(vvv)", 1, 2, 3):tohex(-4), "03 01 02 03")
    eq(b:pack("((vvv))", 1, 2, 3):tohex(-5), "04 03 01 02 03")
    fails("unmatch '(' in format", buffer.pack, "(")
    fails("unexpected ')' in format", buffer.pack, ")")
    fails("number/'#number' expected for type 'int32', got string", buffer.pack, "i", "foo")
    fails("invalid formater: '!'", buffer.pack, "!")
    fails("integer format error: 'foo'", buffer.pack, "v", "foo")
    fails("integer format error", buffer.pack, "v", 1e308)
    b = buffer.new()
    fails("encode bytes failed", b.pack, b, "#", 10)
    load_proto [[ message Test { optional int32 value = 1; } ]]
    eq(pb.encode("Test", { value = 1 }, b), b)
    b:pack("#", 0)
    eq(b:tohex(), "02 08 01")
    eq(pb.decode("Test", buffer.new("\8\7")), { value = 7 })
    b = buffer.new("foo")
    b:delete()
    eq(#b, 0)
  )lua");
}

TEST_F(ModulesPbSub, SliceReadsWithViews) {
  EXPECT_LUA(R"lua(
    local slice = require "pb.slice"
    local s = slice.new "\3\1\2\3"
    eq(#s, 4)
    eq(s:level(), 1)
    eq({ s:level(-1) }, { 1, 1, 4 })
    eq(s:enter(), s)
    eq(s:level(), 2)
    eq({ s:level(-1) }, { 2, 2, 4 })
    eq({ s:level(1) }, { 5, 1, 4 })
    eq({ s:unpack "vvv" }, { 1, 2, 3 })
    eq(s:unpack "v", nil)
    eq(s:leave(), s)
    eq(s:unpack("+s", -4), "\1\2\3")
    s = slice "\3\1\2\3"
    for i = 2, 20 do s:enter(1, 4); eq(s:level(), i) end
    eq(s:tohex(), "03 01 02 03")
    eq(s:result(-3), "\1\2\3")
    eq(#s:reset(), 0)
    eq(#s:reset "foo", 3)
    eq({ slice.unpack("\255\1", "v@") }, { 255, 3 })
    eq({ slice.unpack("\1", "v*v", 1) }, { 1, 1 })
    eq(slice.unpack("\255\255\255\255", "d"), 4294967295)
    eq({ slice.unpack("foobar", "cc", 3, 3) }, { "foo", "bar" })
    eq(slice.unpack("\255\255\255\127\255", "v"), 0xFFFFFFF)
    fails("invalid varint value at offset 1", slice.unpack, ("\255"):rep(10), "v")
    fails("invalid bytes value at offset 1", slice.unpack, "\3\1\2", "s")
    fails("invalid fixed32 value at offset 1", slice.unpack, "\1\2\3", "d")
    fails("invalid fixed64 value at offset 1", slice.unpack, "\1\2\3", "q")
    fails("invalid sub string at offset 1", slice.unpack, "\3\1\2", "c", 5)
    fails("invalid formater: '!'", slice.unpack, "\1", "!")
    fails("string/buffer/slice expected, got boolean", slice.unpack, true, "v")
    fails("bytes wireformat expected at offset 1", function() slice "\1":enter() end)
    fails("level (3) exceed max level 2", function()
      local s1 = slice.new "\1\2\3"
      s1:enter()
      s1:leave(3)
    end)
    s:reset "\1\2\3"
    eq({ s:leave() }, { s, 1 })
    eq({ s:level(-1) }, { 1, 1, 3 })
    pb.option "int64_as_string"
    eq(slice.unpack("\255\255\255\255\255\255\255\127", "q"), "#9223372036854775807")
    pb.option "int64_as_number"
    -- decoding walks a slice like a string
    load_proto [[ message SV { optional string s = 1; } ]]
    eq(pb.decode("SV", slice.new("xx\10\2hi", 3)), { s = "hi" })
  )lua");
}

// Offsets a script gives are clamped to the bytes the slice holds; nothing reads past them.
TEST_F(ModulesPbSub, SliceViewsStayInsideTheirString) {
  EXPECT_LUA(R"lua(
    local slice = require "pb.slice"
    local t = slice.new "0123456789"
    t:enter(40, 50)
    eq(#t, 0)
    eq(t:unpack("*q", 30), nil)
    eq(t:unpack("+q", math.maxinteger), nil)
    eq(t:unpack("*d", math.mininteger), nil)
    t:leave()
    -- a view is relative to the view it was entered from
    t:enter(3, 5)
    eq(#t, 3)
    eq(t:unpack("c", 3), "234")
    t:enter(2, 100)
    eq(t:unpack("c", 2), "34")
    eq({ t:level(-1) }, { 6, 4, 5 })
    t:leave(2)
    local huge = 1 << 40
    eq(#slice.new("0123456789", huge, huge + 5), 0)
    eq(#slice.new("0123456789", -huge, huge), 10)
    eq(slice.new("0123456789", huge):unpack "v", nil)
    eq(pb.tohex("0123456789", huge, huge + 2), "")
    eq(pb.result("0123456789", 9, huge), "89")
    eq(pb.result("0123456789", -huge, 2), "01")
    local s = slice.new "\1\2\3"
    s:enter(huge, -huge)
    eq(#s, 0)
    eq(s:unpack "v", nil)
  )lua");
}

TEST_F(ModulesPbSub, ConvConvertsIntegers) {
  EXPECT_LUA(R"lua(
    local conv = require "pb.conv"
    eq(conv.encode_uint32(-1), 0xFFFFFFFF)
    eq(conv.decode_uint32(0xFFFFFFFF), 0xFFFFFFFF)
    pb.option "int64_as_string"
    eq(conv.encode_int32(-1), "#18446744073709551615")
    pb.option "int64_as_number"
    eq(conv.encode_int32(0x12300000123), 0x123)
    eq(conv.encode_int32(0xFFFFFFFF), -1)
    eq(conv.decode_int32(0x123FFFFFFFE), -2)
    eq(conv.encode_sint32(-1), 1)
    eq(conv.encode_sint32(123), 246)
    eq(conv.encode_sint64(-123), 245)
    eq(conv.decode_sint32(245), -123)
    eq(conv.decode_sint32(0xFFFFFFFF), -0x80000000)
    eq(conv.decode_sint64(0xFFFFFFFE), 0x7FFFFFFF)
    eq(conv.decode_float(conv.encode_float(123.125)), 123.125)
    eq(conv.decode_double(conv.encode_double(123.125)), 123.125)
    pb.option "int64_as_hexstring"
    eq(conv.decode_sint64(conv.encode_sint64("#0x1234567890ABCDEF")), "#0x1234567890ABCDEF")
    pb.option "int64_as_number"
    eq(conv.decode_sint64(conv.encode_sint64("#0x1234567890ABCDEF")), 0x1234567890ABCDEF)
    eq(conv.encode_sint32 "---1", 1)
    fails("number/string expected, got boolean", conv.encode_sint64, true)
    fails("integer format error: '@xyz'", conv.encode_sint64, "@xyz")
  )lua");
}

TEST_F(ModulesPbSub, IoReadsAndWritesBinaryFiles) {
  char tmpl[] = "/tmp/pb_io_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string dir = tmpl;
  SetGlobalString("TMP", dir);
  EXPECT_LUA(R"lua(
    local pbio = require "pb.io"
    local data = "\0\1\2\255binary"
    assert(pbio.dump(TMP .. "/a.bin", data, "tail"))
    eq(pbio.read(TMP .. "/a.bin"), data .. "tail")
    local ok, err = pbio.read(TMP .. "/-not-exists-")
    assert(ok == nil and err:find("-not-exists-", 1, true), err)
    -- a descriptor file on disk, as scripts ship them
    assert(pbio.dump(TMP .. "/s.pb", compile_proto [[ message FromFile { optional int32 v = 1; } ]]))
    assert(pb.loadfile(TMP .. "/s.pb"))
    eq(pb.decode("FromFile", "\8\3"), { v = 3 })
    local nok, msg = pb.loadfile(TMP .. "/missing.pb")
    assert(nok == nil and msg:find "missing.pb")
  )lua");
  std::filesystem::remove_all(dir);
}

TEST_F(ModulesPbSub, UnsafeAccess) {
  EXPECT_LUA(R"lua(
    local unsafe = require "pb.unsafe"
    fails("userdata expected, got boolean", unsafe.decode, "", true, 1)
    fails("userdata expected, got boolean", unsafe.slice, true, 1)
    local p0, n0 = unsafe.touserdata(io.stdin, 0)
    fails("userdata expected, got userdata", unsafe.slice, p0, n0)
    load_proto [[ message TestType { optional int32 v = 1; } ]]
    local keep = "\8\42"
    local p, n = unsafe.touserdata(keep)
    eq(n, 2)
    eq(unsafe.decode("TestType", p, n), { v = 42 })
    eq(pb.decode("TestType", unsafe.slice(p, n)), { v = 42 })
    -- a schema given by address loads like pb.load
    local schema = compile_proto [[ message ByAddress { optional string s = 1; } ]]
    local sp, sn = unsafe.touserdata(schema)
    eq({ unsafe.load(sp, sn) }, { true, #schema + 1 })
    eq(pb.decode("ByAddress", "\10\2hi"), { s = "hi" })
    eq({ unsafe.load(sp, 3) }, { false, 2 })
    fails("userdata expected, got number", unsafe.load, 1, 1)
    eq(unsafe.use "global", true)
    eq(pb.decode("TestType", keep), { v = 42 })
    eq(unsafe.use "local", true)
  )lua");
}

}  // namespace
}  // namespace pbtest
