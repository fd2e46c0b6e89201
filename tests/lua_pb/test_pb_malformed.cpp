// Bad bytes never crash: a known field's bad value raises a Lua error naming the offset, other
// damage ends the message with what was read; a stream of corrupted messages is decoded under
// the sanitizers.
#include "lua_fixture.h"
#include "oracle3.pb.h"

namespace pbtest {
namespace {

class ModulesPbMalformed : public LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    SetGlobalString("DESC3", ReadFileBytes(PB_ORACLE3_DESC));
    ASSERT_EQ(Run("assert(pb.load(DESC3))"), "");
  }
};

// A malformed value of a known field raises an error naming the offset; bytes that cannot even
// be read as a tag, or an unknown field whose value is malformed, end the message quietly with
// what was read so far (the open-source module answers both this way).
TEST_F(ModulesPbMalformed, KnownFieldsRaiseTheRestStopsTheMessage) {
  EXPECT_LUA(R"lua(
    pb.option "no_default_values"
    local raises = {
      -- bytes                        message part
      { "\16\255",                    "invalid varint value at offset 2" },
      { "\18\5\1\2",                  "unfinished bytes (len 5 at offset 3)" },
      { "\10\255",                    "invalid bytes length: 0 (at offset 2)" },
      { "\10\3\8\1",                  "unfinished bytes (len 3 at offset 3)" },
      { "\10\2\9\1",                  "invalid fixed64 value at offset 4" },
      { "\10\2\21\1",                 "invalid fixed32 value at offset 4" },
      { "\10\2\74\9",                 "unfinished bytes (len 9 at offset 5)" },
      { "\42\1",                      "unfinished bytes (len 1 at offset 3)" },
      { "\10\1\9",                    "invalid fixed64 value at offset 4" },
      { "\58\3\10\5\120",             "unfinished bytes (len 5 at offset 5)" },
      { "\13\1\2\3\4",                "type mismatch for field 'scalars' at offset 2, bytes expected for type message, got 32bit" },
      { "\15",                        "type mismatch for field 'scalars' at offset 2, bytes expected for type message, got <unknown>" },
      { "\12",                        "type mismatch for field 'scalars' at offset 2, bytes expected for type message, got gend" },
    }
    for i, c in ipairs(raises) do
      local ok, err = pcall(pb.decode, "oracle.Outer", c[1])
      assert(not ok, "case " .. i .. " decoded")
      assert(tostring(err):find(c[2], 1, true), "case " .. i .. ": " .. tostring(err))
    end
    local stops = {
      { "\16\1\0",                    { packed_ints = { 1 } } },      -- tag 0, no value
      { "\16\1\255\255\255\255",      { packed_ints = { 1 } } },      -- truncated tag
      { "\16\1" .. ("\255"):rep(10),  { packed_ints = { 1 } } },      -- overlong tag
      { "\16\1\240\1\255",            { packed_ints = { 1 } } },      -- unknown varint cut short
      { "\16\1\242\1\9",              { packed_ints = { 1 } } },      -- unknown bytes past the end
      { "\16\1\241\1\1\2",            { packed_ints = { 1 } } },      -- unknown 64bit cut short
      { "\16\1\247\1\16\2",           { packed_ints = { 1 } } },      -- wire type 7
      { "\244\1\16\1",                { packed_ints = { 1 } } },      -- a stray end tag is skipped
      { "\243\1\16\7\244\1\16\1",     { packed_ints = { 1 } } },      -- an unknown group is skipped
      { "\243\1\16\1",                { packed_ints = { 1 } } },      -- a group that never ends
      -- a sub-message that stops inside ends itself only
      { "\50\4\10\1a\0\16\3",         { inners = { { name = "a" } }, packed_ints = { 3 } } },
    }
    for i, c in ipairs(stops) do
      local ok, t = pcall(pb.decode, "oracle.Outer", c[1])
      assert(ok, "case " .. i .. ": " .. tostring(t))
      eq(t, c[2], "case " .. i)
    end
    -- the open-source module's own expectations for a proto2 message
    load_proto [[ message Phone { optional string name = 1; optional int64 phonenumber = 2; }
                  message Person { optional string name = 1; optional int32 age = 2;
                                   optional string address = 3; repeated Phone contacts = 4; } ]]
    for _, bytes in ipairs { "\240\255\255\255\255\255\255\255\255\1\1",
                             "\240\255\255\255\255\255\255\255\255\255", "\240\255\255\255\255",
                             "\242\255\255\255\255\1\255", "\x71", "\x33\1\2\3\4\x34",
                             "\x33\1\2\3\4\x44", "\x33\1\2\3\4", "\x75", "\x75\1\1\1\1" } do
      eq(pb.decode("Person", bytes), {})
    end
    fails("type mismatch for field 'name' at offset 2, bytes expected for type string, got varint",
          pb.decode, "Person", "\8\1")
    fails("unfinished bytes (len 10 at offset 3)", pb.decode, "Person", "\10\10")
    fails("type 'Foo' does not exists", pb.decode, "Foo", "")
    fails("string/buffer/slice expected, got boolean", pb.decode, "Person", true)
    -- pb.unpack answers the same way
    eq({ pb.unpack("Person", "\16\5\x75") }, { nil, 5, nil, nil })
    fails("invalid varint value at offset 2", pb.unpack, "Person", "\16\255")
    pb.option "auto_default_values"
  )lua");
}

// Fields of a map entry other than its key and value are skipped like any unknown field.
TEST_F(ModulesPbMalformed, MapEntriesSkipUnknownFields) {
  EXPECT_LUA(R"lua(
    -- key, value, a bytes field 3, a group 4 holding a field, a 64-bit field 5
    local entry = "\10\1k\16\5" .. "\26\2\8\1" .. "\35\8\9\36" .. "\41\7\0\0\0\0\0\0\0"
    local t = pb.decode("oracle.Outer", "\58" .. string.char(#entry) .. entry)
    eq(t.counts, { k = 5 })
    -- the open-source module's expectations: a group start that never ends is skipped alone
    eq(pb.decode("oracle.Outer", "\58\4\3\10\1\1").counts, { ["\1"] = 0 })
    eq(pb.decode("oracle.Outer", "\58\0").counts, { [""] = 0 })
    eq(pb.decode("oracle.Outer", "\66\0").by_id, { [0] = { name = "", id = 0, children = {} } })
  )lua");
}

TEST_F(ModulesPbMalformed, NestingIsBounded) {
  EXPECT_LUA(R"lua(
    local t = {}
    local node = t
    for i = 1, 150 do node.children = { {} }; node = node.children[1] end
    fails("message nesting too deep", pb.encode, "oracle.Inner", t)
    local cyclic = { name = "loop" }
    cyclic.children = { cyclic }
    fails("message nesting too deep", pb.encode, "oracle.Inner", cyclic)
    local buffer = require "pb.buffer"
    local bytes = ""
    for i = 1, 120 do bytes = buffer.pack("vs", 26, bytes) end
    fails("message nesting too deep", pb.decode, "oracle.Inner", bytes)
    -- a huge declared length is rejected before anything is allocated
    fails("unfinished bytes (len 2147483647", pb.decode, "oracle.Outer", "\42\255\255\255\255\7")
    fails("invalid bytes length", pb.decode, "oracle.Outer", "\42\255\255\255\255\255\255\1")
  )lua");
}

TEST_F(ModulesPbMalformed, CorruptedMessagesNeverCrash) {
  oracle::Outer m;
  m.mutable_scalars()->set_f_string("payload");
  m.mutable_scalars()->set_f_sint64(-99);
  for (int i = 0; i < 5; ++i) {
    m.add_packed_ints(i * 1000);
    (*m.mutable_counts())["k" + std::to_string(i)] = i;
    m.add_inners()->add_children()->set_name("c");
  }
  SetGlobalString("GOOD", m.SerializeAsString());
  EXPECT_LUA(R"lua(
    local seed = 12345
    local function rnd(n) seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n end
    local errors, decoded = 0, 0
    for round = 1, 3000 do
      local b = { GOOD:byte(1, -1) }
      for k = 1, 1 + rnd(4) do
        local at = 1 + rnd(#b)
        local what = rnd(3)
        if what == 0 then b[at] = rnd(256)
        elseif what == 1 then table.remove(b, at)
        else table.insert(b, at, rnd(256)) end
      end
      local cut = rnd(5) == 0 and rnd(#b) or #b
      local s = string.char(table.unpack(b, 1, cut))
      local ok, err = pcall(pb.decode, "oracle.Outer", s)
      if ok then decoded = decoded + 1
      else
        errors = errors + 1
        assert(tostring(err):find("offset %d+"), err)
      end
    end
    assert(errors > 100 and decoded > 100, errors .. "/" .. decoded)
  )lua");
}

}  // namespace
}  // namespace pbtest
