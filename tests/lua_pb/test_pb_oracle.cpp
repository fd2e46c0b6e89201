// libprotobuf as the oracle: messages built with generated code decode in Lua to the same
// values, and tables encoded in Lua parse in C++ to the same values. The descriptors are the
// ones `protoc --descriptor_set_out` wrote at build time.
#include <cmath>
#include <limits>

#include "lua_fixture.h"
#include "oracle2.pb.h"
#include "oracle3.pb.h"

namespace pbtest {
namespace {

class ModulesPbOracle : public LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    SetGlobalString("DESC3", ReadFileBytes(PB_ORACLE3_DESC));
    SetGlobalString("DESC2", ReadFileBytes(PB_ORACLE2_DESC));
    ASSERT_EQ(Run("assert(pb.load(DESC3)); assert(pb.load(DESC2))"), "");
  }
};

oracle::Outer SampleOuter() {
  oracle::Outer m;
  oracle::Scalars* s = m.mutable_scalars();
  s->set_f_double(-1.5e300);
  s->set_f_float(3.25f);
  s->set_f_int64(std::numeric_limits<int64_t>::min());
  s->set_f_uint64(std::numeric_limits<uint64_t>::max());
  s->set_f_int32(-2147483647 - 1);
  s->set_f_fixed64(0x8000000000000001ull);
  s->set_f_fixed32(0xFFFFFFFFu);
  s->set_f_bool(true);
  s->set_f_string("h\xC3\xA9llo");
  s->set_f_bytes(std::string("\0\1\xFF", 3));
  s->set_f_uint32(4294967295u);
  s->set_f_enum(oracle::NEGATIVE);
  s->set_f_sfixed32(-5);
  s->set_f_sfixed64(-(int64_t(1) << 40));
  s->set_f_sint32(-2147483647 - 1);
  s->set_f_sint64(std::numeric_limits<int64_t>::max());
  for (int v : {1, -1, 300, 2147483647}) m.add_packed_ints(v);
  for (int64_t v : {int64_t(-1), int64_t(1) << 50, std::numeric_limits<int64_t>::min()})
    m.add_packed_sints(v);
  m.add_packed_doubles(0.5);
  m.add_packed_doubles(-0.0);
  m.add_names("a");
  m.add_names("");
  oracle::Inner* in = m.add_inners();
  in->set_name("root");
  in->set_id(1);
  in->add_children()->set_name("leaf");
  (*m.mutable_counts())["x"] = int64_t(1) << 33;
  (*m.mutable_counts())["y"] = -7;
  (*m.mutable_by_id())[-3].set_name("neg");
  m.set_choice_num(0);
  m.add_colors(oracle::RED);
  m.add_colors(oracle::COLOR_UNSET);
  m.set_maybe(0);
  (*m.mutable_flags())[true] = "yes";
  m.add_packed_fixed(~0ull);
  return m;
}

TEST_F(ModulesPbOracle, LibprotobufBytesDecodeToTheSameValues) {
  SetGlobalString("BYTES", SampleOuter().SerializeAsString());
  EXPECT_LUA(R"lua(
    local t = pb.decode("oracle.Outer", BYTES)
    local s = t.scalars
    eq(s.f_double, -1.5e300)
    eq(s.f_float, 3.25)
    eq(s.f_int64, math.mininteger)
    eq(s.f_uint64, -1)        -- all 64 bits, as a Lua integer
    eq(s.f_int32, -2147483648)
    eq(s.f_fixed64, math.mininteger + 1)
    eq(s.f_fixed32, 4294967295)
    eq(s.f_bool, true)
    eq(s.f_string, "h\xC3\xA9llo")
    eq(s.f_bytes, "\0\1\255")
    eq(s.f_uint32, 4294967295)
    eq(s.f_enum, "NEGATIVE")
    eq(s.f_sfixed32, -5)
    eq(s.f_sfixed64, -(1 << 40))
    eq(s.f_sint32, -2147483648)
    eq(s.f_sint64, math.maxinteger)
    eq(t.packed_ints, { 1, -1, 300, 2147483647 })
    eq(t.packed_sints, { -1, 1 << 50, math.mininteger })
    eq(t.packed_doubles[1], 0.5)
    eq(t.names, { "a", "" })
    eq(t.inners[1].name, "root")
    eq(t.inners[1].children[1], { name = "leaf", id = 0, children = {} })
    eq(t.counts, { x = 1 << 33, y = -7 })
    eq(t.by_id[-3].name, "neg")
    eq(t.choice_num, 0)
    eq(t.choice, "choice_num")
    eq(t.colors, { "RED", "COLOR_UNSET" })
    eq(t.maybe, 0)
    eq(t._maybe, "maybe")
    eq(t.flags, { [true] = "yes" })
    eq(t.packed_fixed, { -1 })
    pb.option "int64_as_string"
    local u = pb.decode("oracle.Outer", BYTES)
    eq(u.scalars.f_uint64, "#18446744073709551615")
    eq(u.scalars.f_int64, "#-9223372036854775808")
    eq(u.scalars.f_fixed32, 4294967295)
    pb.option "int64_as_number"
    -- and back: re-encoding gives bytes that decode to the same table
    eq(pb.decode("oracle.Outer", pb.encode("oracle.Outer", t)), t)
  )lua");
}

TEST_F(ModulesPbOracle, LuaEncodingParsesInLibprotobuf) {
  EXPECT_LUA(R"lua(
    OUT = pb.encode("oracle.Outer", {
      scalars = { f_double = -1.5e300, f_float = 3.25, f_int64 = "#-9223372036854775808",
                  f_uint64 = "#18446744073709551615", f_int32 = -2147483648,
                  f_fixed64 = "0x8000000000000001", f_fixed32 = 4294967295, f_bool = true,
                  f_string = "h\xC3\xA9llo", f_bytes = "\0\1\255", f_uint32 = 4294967295,
                  f_enum = "NEGATIVE", f_sfixed32 = -5, f_sfixed64 = -(1 << 40),
                  f_sint32 = -2147483648, f_sint64 = math.maxinteger },
      packed_ints = { 1, -1, 300, 2147483647 },
      packed_sints = { -1, 1 << 50, math.mininteger },
      packed_doubles = { 0.5, -0.0 },
      names = { "a", "" },
      inners = { { name = "root", id = 1, children = { { name = "leaf" } } } },
      counts = { x = 1 << 33, y = -7 },
      by_id = { [-3] = { name = "neg" } },
      choice_num = 0,
      colors = { "RED", 0 },
      maybe = 0,
      flags = { [true] = "yes" },
      packed_fixed = { -1 },
    })
  )lua");
  oracle::Outer got;
  ASSERT_TRUE(got.ParseFromString(GetGlobalString("OUT")));
  oracle::Outer want = SampleOuter();
  EXPECT_EQ(got.DebugString(), want.DebugString());
  EXPECT_TRUE(got.has_maybe());
  EXPECT_EQ(got.choice_case(), oracle::Outer::kChoiceNum);
}

TEST_F(ModulesPbOracle, EncodeOrderGivesLibprotobufsBytes) {
  // For known fields in number order our output is byte-for-byte what libprotobuf writes.
  oracle::Scalars s = SampleOuter().scalars();
  SetGlobalString("BYTES", s.SerializeAsString());
  EXPECT_LUA(R"lua(
    pb.option "encode_order"
    OUT = pb.encode("oracle.Scalars", pb.decode("oracle.Scalars", BYTES))
    pb.option "no_encode_order"
  )lua");
  EXPECT_EQ(GetGlobalString("OUT"), s.SerializeAsString());
}

TEST_F(ModulesPbOracle, Proto2DefaultsGroupsAndRequired) {
  oracle2::Legacy m;
  m.set_must(-(int64_t(1) << 62));
  m.add_plain(5);
  m.add_plain(-5);
  m.add_packed(7);
  m.mutable_grp()->set_g1(11);
  m.mutable_grp()->set_g2("in a group");
  m.set_s64(-1);
  m.set_i32(0);
  SetGlobalString("BYTES", m.SerializeAsString());
  EXPECT_LUA(R"lua(
    local t = pb.decode("oracle2.Legacy", BYTES)
    eq(t, { must = -(1 << 62), plain = { 5, -5 }, packed = { 7 }, grp = { g1 = 11, g2 = "in a group" },
            s64 = -1, i32 = 0 })
    pb.option "use_default_values"
    local d = pb.decode("oracle2.Legacy", "")
    eq(d, { i32 = -7, u64 = -1, text = "hello", flag = true, ratio = 0.25, mode = "MODE_B" })
    pb.option "auto_default_values"
    OUT = pb.encode("oracle2.Legacy", t)
  )lua");
  oracle2::Legacy back;
  ASSERT_TRUE(back.ParseFromString(GetGlobalString("OUT")));
  EXPECT_EQ(back.DebugString(), m.DebugString());
  // proto2 writes a zero it was given; libprotobuf sees the field as set
  EXPECT_TRUE(back.has_i32());
}

TEST_F(ModulesPbOracle, RandomMessagesAgreeBothWays) {
  // A fixed-seed generator of varied messages; each is checked in both directions.
  uint64_t seed = 0x9E3779B97F4A7C15ull;
  auto next = [&seed]() {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  };
  for (int round = 0; round < 40; ++round) {
    oracle::Outer m;
    oracle::Scalars* s = m.mutable_scalars();
    s->set_f_int64(int64_t(next()));
    s->set_f_uint64(next());
    s->set_f_int32(int32_t(next()));
    s->set_f_uint32(uint32_t(next()));
    s->set_f_sint32(int32_t(next()));
    s->set_f_sint64(int64_t(next()));
    s->set_f_fixed32(uint32_t(next()));
    s->set_f_fixed64(next());
    s->set_f_sfixed32(int32_t(next()));
    s->set_f_sfixed64(int64_t(next()));
    s->set_f_double(double(int64_t(next())) / 3.0);
    s->set_f_float(float(int32_t(next() >> 40)) / 7.0f);
    s->set_f_bool(next() & 1);
    s->set_f_string(std::string(next() % 20, char('a' + round % 26)));
    int n = int(next() % 6);
    for (int i = 0; i < n; ++i) {
      m.add_packed_sints(int64_t(next()));
      (*m.mutable_counts())["k" + std::to_string(i)] = int64_t(next());
      m.add_inners()->set_id(int32_t(next()));
    }
    std::string bytes = m.SerializeAsString();
    SetGlobalString("BYTES", bytes);
    ASSERT_EQ(Run(R"lua(
      pb.option "encode_order"
      OUT = pb.encode("oracle.Outer", pb.decode("oracle.Outer", BYTES))
      pb.option "no_encode_order"
    )lua"), "");
    oracle::Outer back;
    ASSERT_TRUE(back.ParseFromString(GetGlobalString("OUT")));
    ASSERT_EQ(back.DebugString(), m.DebugString()) << "round " << round;
  }
}

}  // namespace
}  // namespace pbtest
