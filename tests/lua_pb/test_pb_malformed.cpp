// Bad bytes give a Lua error naming the offset (and the field where there is one), never a
// crash; a stream of corrupted messages is decoded under the sanitizers.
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

TEST_F(ModulesPbMalformed, TruncatedAndMalformedBytes) {
  EXPECT_LUA(R"lua(
    local cases = {
      -- bytes                        message part
      { "\16\255",                    "invalid varint value at offset 2 in field 'packed_ints'" },
      { "\18\5\1\2",                  "unfinished bytes (len 5 at offset 3) in field 'packed_ints'" },
      { "\10\255",                    "invalid bytes length: 0 (at offset 2) in field 'scalars'" },
      { "\10\3\8\1",                  "unfinished bytes (len 3 at offset 3) in field 'scalars'" },
      { "\10\2\9\1",                  "invalid fixed64 value at offset 4 in field 'f_double'" },
      { "\10\2\21\1",                 "invalid fixed32 value at offset 4 in field 'f_float'" },
      { "\10\2\74\9",                 "unfinished bytes (len 9 at offset 5) in field 'f_string'" },
      { "\42\1",                      "unfinished bytes (len 1 at offset 3) in field 'names'" },
      { "\16\1\0",                    "invalid tag at offset 3" },
      { "\255\255\255\255\255\255",   "invalid tag at offset 1" },
      { "\15",                        "invalid wire type 7 at offset 1" },
      { "\240\1\255",                 "invalid value for unknown field 30 (wire type varint) at offset 3" },
      { "\242\1\9",                   "invalid value for unknown field 30 (wire type bytes) at offset 3" },
      { "\243\1\8\1",                 "invalid value for unknown field 30 (wire type gstart) at offset 3" },
      { "\244\1",                     "unexpected end of group 30 at offset 3" },
      { "\10\1\9",                    "invalid fixed64 value at offset 4 in field 'f_double'" },
      { "\58\3\10\5\120",             "unfinished bytes (len 5 at offset 5) in field 'key'" },
      { "\13\1\2\3\4",               "type mismatch for field 'scalars' at offset 2, bytes expected for type message, got 32bit" },
    }
    for i, c in ipairs(cases) do
      local ok, err = pcall(pb.decode, "oracle.Outer", c[1])
      assert(not ok, "case " .. i .. " decoded")
      assert(tostring(err):find(c[2], 1, true), "case " .. i .. ": " .. tostring(err))
    end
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
