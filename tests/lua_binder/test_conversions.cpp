// Value conversion between C++ and Lua, through bound functions and real scripts.
#include <map>
#include <optional>
#include <tuple>

#include "engine/object.h"
#include "tests/lua_binder/fixture.h"

namespace {

using bindtest::BinderTest;

struct Thing : eng::Object {
  std::string_view TypeName() const override { return "Thing"; }
};

eng::Value EchoValue(eng::Value v) { return v; }
std::string ValueKind(const eng::Value& v) {
  static const char* names[] = {"None", "Bool", "Int32", "Int64", "Double", "Text", "Bytes", "Object", "Script"};
  return names[static_cast<int>(v.type())];
}
int64_t EchoInt(int64_t v) { return v; }
double EchoDouble(double v) { return v; }
int Int8(int8_t v) { return v; }
uint32_t UInt32(uint32_t v) { return v; }
size_t StrLen(const std::string& s) { return s.size(); }
std::string EchoString(std::string s) { return s; }
std::string_view EchoView(std::string_view s) { return s; }
eng::Bytes EchoBytes(eng::Bytes b) { return b; }
std::vector<std::vector<int>> EchoNested(std::vector<std::vector<int>> v) { return v; }
eng::ValueArray EchoArray(eng::ValueArray a) { return a; }
eng::Vector3 EchoVec3(eng::Vector3 v) { return v; }
eng::Color EchoColor(eng::Color c) { return c; }
eng::Rect EchoRect(eng::Rect r) { return r; }
std::map<std::string, int> EchoMap(std::map<std::string, int> m) { return m; }
std::optional<int> EchoOpt(std::optional<int> v) { return v; }
std::tuple<int, std::string, bool> Triple() { return {7, "seven", true}; }
bool EchoBool(bool b) { return b; }

class BindConversionTest : public BinderTest {
 protected:
  void SetUp() override {
    binder.Module("Probe")
        .Function<&EchoValue>("EchoValue")
        .Function<&ValueKind>("Kind")
        .Function<&EchoInt>("EchoInt")
        .Function<&EchoDouble>("EchoDouble")
        .Function<&Int8>("Int8")
        .Function<&UInt32>("UInt32")
        .Function<&StrLen>("StrLen")
        .Function<&EchoString>("EchoString")
        .Function<&EchoView>("EchoView")
        .Function<&EchoBytes>("EchoBytes")
        .Function<&EchoNested>("EchoNested")
        .Function<&EchoArray>("EchoArray")
        .Function<&EchoVec3>("EchoVec3")
        .Function<&EchoColor>("EchoColor")
        .Function<&EchoRect>("EchoRect")
        .Function<&EchoMap>("EchoMap")
        .Function<&EchoOpt>("EchoOpt")
        .Function<&Triple>("Triple")
        .Function<&EchoBool>("EchoBool");
  }
};

TEST_F(BindConversionTest, LuaValuesBecomeTheRightValueKinds) {
  struct Case {
    const char* lua;
    const char* kind;
    const char* text;
  };
  const Case cases[] = {
      {"nil", "None", "none"},
      {"true", "Bool", "true"},
      {"false", "Bool", "false"},
      {"42", "Int64", "42"},
      {"-9007199254740993", "Int64", "-9007199254740993"},
      {"math.maxinteger", "Int64", "9223372036854775807"},
      {"42.0", "Double", "42"},
      {"0.5", "Double", "0.5"},
      {"'text'", "Text", "\"text\""},
      {"{}", "Script", nullptr},
      {"print", "Script", nullptr},
      {"coroutine.create(print)", "Script", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lua);
    EXPECT_EQ(Eval(std::string("Probe.Kind(") + c.lua + ")").AsText(), c.kind);
    eng::Value v = Eval(c.lua);
    EXPECT_EQ(ValueKind(v), c.kind);
    if (c.text) {
      EXPECT_EQ(v.ToString(), c.text);
    }
  }
}

TEST_F(BindConversionTest, NumbersKeepIntegerAndFloatBothWays) {
  struct Case {
    const char* lua;
    const char* mathType;
  };
  const Case cases[] = {
      {"Probe.EchoValue(3)", "integer"},         {"Probe.EchoValue(3.0)", "float"},
      {"Probe.EchoValue(-0.0)", "float"},        {"Probe.EchoInt(3.0)", "integer"},
      {"Probe.EchoDouble(3)", "float"},          {"Probe.EchoValue(math.mininteger)", "integer"},
      {"Probe.EchoInt(math.maxinteger)", "integer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lua);
    EXPECT_EQ(Eval(std::string("math.type(") + c.lua + ")").AsText(), c.mathType);
  }
  EXPECT_EQ(Eval("Probe.EchoInt(math.maxinteger) == math.maxinteger").AsBool(), true);

  binder.SetGlobal("i32", eng::Value(int32_t{-5}));
  binder.SetGlobal("i64", eng::Value(int64_t{1} << 40));
  binder.SetGlobal("dbl", eng::Value(2.0));
  EXPECT_EQ(Eval("math.type(i32) .. math.type(i64) .. math.type(dbl)").AsText(), "integerintegerfloat");
  EXPECT_EQ(Eval("i64").AsInt(), int64_t{1} << 40);
}

TEST_F(BindConversionTest, BadNumbersAreArgumentErrors) {
  struct Case {
    const char* call;
    const char* error;
  };
  const Case cases[] = {
      {"Probe.EchoInt(2.5)", "bad argument #1 to 'Probe.EchoInt' (number has no integer representation)"},
      {"Probe.EchoInt('x')", "bad argument #1 to 'Probe.EchoInt' (number expected, got string)"},
      {"Probe.EchoInt()", "bad argument #1 to 'Probe.EchoInt' (number expected, got no value)"},
      {"Probe.Int8(300)", "bad argument #1 to 'Probe.Int8' (number out of range)"},
      {"Probe.Int8(-129)", "bad argument #1 to 'Probe.Int8' (number out of range)"},
      {"Probe.UInt32(-1)", "bad argument #1 to 'Probe.UInt32' (number out of range)"},
      {"Probe.EchoDouble({})", "bad argument #1 to 'Probe.EchoDouble' (number expected, got table)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_NE(RunError(c.call).find(c.error), std::string::npos) << RunError(c.call);
  }
  EXPECT_EQ(Eval("Probe.Int8(-128)").AsInt(), -128);
  EXPECT_EQ(Eval("Probe.UInt32(4294967295)").AsInt(), 4294967295LL);
  EXPECT_EQ(Eval("Probe.EchoInt('12')").AsInt(), 12);  // Lua's own string-to-number rule
}

TEST_F(BindConversionTest, TextsAreBytesWithEmbeddedZeros) {
  // A long string with zeros, built in Lua, reaches C++ whole and comes back equal.
  EXPECT_EQ(Eval("Probe.StrLen(('a\\0b\\255'):rep(250000))").AsInt(), 1000000);
  EXPECT_TRUE(Run("local s = ('\\0x\\0'):rep(100000) return Probe.EchoString(s) == s").at(0).AsBool());
  EXPECT_TRUE(Run("local s = 'a\\0\\0z' return Probe.EchoView(s) == s").at(0).AsBool());
  EXPECT_TRUE(Run("local s = '\\0\\1\\2' return Probe.EchoBytes(s) == s").at(0).AsBool());

  std::string big(1 << 20, '\0');
  for (size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>(i & 0xff);
  binder.SetGlobal("big", big);
  EXPECT_EQ(Eval("#big").AsInt(), 1 << 20);
  EXPECT_EQ(binder.GetGlobal<std::string>("big"), big);
  binder.SetGlobal("raw", eng::Value(eng::Bytes{0, 1, 0, 255}));
  EXPECT_EQ(Eval("raw == '\\0\\1\\0\\255'").AsBool(), true);
  EXPECT_EQ(Eval("Probe.Kind(raw)").AsText(), "Text");  // bytes come back as text
}

TEST_F(BindConversionTest, NestedArraysRoundTrip) {
  auto r = Run(R"(
    local v = Probe.EchoNested({{1, 2, 3}, {}, {4}})
    return #v, #v[1], v[1][3], #v[2], v[3][1]
  )");
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0].AsInt(), 3);
  EXPECT_EQ(r[1].AsInt(), 3);
  EXPECT_EQ(r[2].AsInt(), 3);
  EXPECT_EQ(r[3].AsInt(), 0);
  EXPECT_EQ(r[4].AsInt(), 4);

  // A table inside a value array travels as a reference: the same table comes back.
  EXPECT_TRUE(Eval(R"((function()
    local inner = {1, 2}
    local out = Probe.EchoArray({1, 'two', inner, 4.5, true})
    return out[3] == inner and out[1] == 1 and out[2] == 'two' and out[4] == 4.5 and out[5] == true
      and math.type(out[1]) == 'integer' and #out == 5
  end)())").AsBool());

  EXPECT_NE(RunError("Probe.EchoNested({{1}, {'x'}})").find("element 2: element 1: number expected, got string"),
            std::string::npos);
  EXPECT_NE(RunError("Probe.EchoNested(5)").find("table expected, got number"), std::string::npos);
}

TEST_F(BindConversionTest, ValueKindsPushedFromCpp) {
  auto thing = std::make_shared<Thing>();
  thing->SetName("t1");
  eng::ValueArray arr{eng::Value(), eng::Value(true), eng::Value(int32_t{7}), eng::Value(int64_t{-8}),
                      eng::Value(1.25), eng::Value("hi"), eng::Value(eng::Bytes{'a', 0}),
                      eng::Value(thing)};
  binder.SetGlobal("arr", arr);
  auto r = Run(R"(
    return type(arr[1]), arr[2], math.type(arr[3]), math.type(arr[4]), math.type(arr[5]),
           arr[6], #arr[7], type(arr[8]), tostring(arr[8]), #arr
  )");
  ASSERT_EQ(r.size(), 10u);
  EXPECT_EQ(r[0].AsText(), "nil");
  EXPECT_TRUE(r[1].AsBool());
  EXPECT_EQ(r[2].AsText(), "integer");
  EXPECT_EQ(r[3].AsText(), "integer");
  EXPECT_EQ(r[4].AsText(), "float");
  EXPECT_EQ(r[5].AsText(), "hi");
  EXPECT_EQ(r[6].AsInt(), 2);
  EXPECT_EQ(r[7].AsText(), "userdata");
  EXPECT_EQ(r[8].AsText(), "t1 (Object)");
  EXPECT_EQ(r[9].AsInt(), 8);  // a leading nil leaves the border at the end here

  // The object comes back as the same C++ object.
  auto back = binder.GetGlobal<eng::ValueArray>("arr");
  ASSERT_EQ(back.size(), 8u);
  EXPECT_EQ(back[7].AsObject(), thing);
  EXPECT_EQ(back[2].type(), eng::Value::Type::Int64);  // Lua integers read as Int64

  // A script reference pushes back as its own value.
  auto tableRef = Eval("setmetatable({}, {__name = 'mine'})");
  ASSERT_EQ(tableRef.type(), eng::Value::Type::Script);
  EXPECT_EQ(tableRef.AsScript()->Describe(), "table");
  binder.SetGlobal("again", tableRef);
  binder.SetGlobal("again2", tableRef);
  EXPECT_TRUE(Eval("again == again2 and getmetatable(again).__name == 'mine'").AsBool());
}

TEST_F(BindConversionTest, ValueTypesAreSmallTables) {
  auto r = Run(R"(
    local v = Probe.EchoVec3({x = 1, y = 2.5})
    local c = Probe.EchoColor({r = 0.5})
    local rc = Probe.EchoRect({x = 1, y = 2, width = 3, height = 4})
    return v.x, v.y, v.z, math.type(v.x), c.r, c.a, rc.width, rc.height
  )");
  ASSERT_EQ(r.size(), 8u);
  EXPECT_EQ(r[0].AsDouble(), 1);
  EXPECT_EQ(r[1].AsDouble(), 2.5);
  EXPECT_EQ(r[2].AsDouble(), 0);
  EXPECT_EQ(r[3].AsText(), "float");
  EXPECT_EQ(r[4].AsDouble(), 0.5);
  EXPECT_EQ(r[5].AsDouble(), 1);  // missing alpha keeps the default
  EXPECT_EQ(r[6].AsDouble(), 3);
  EXPECT_EQ(r[7].AsDouble(), 4);
  EXPECT_NE(RunError("Probe.EchoVec3(3)").find("Vector3 expected, got number"), std::string::npos);
}

TEST_F(BindConversionTest, MapsOptionalsTuplesAndBools) {
  EXPECT_TRUE(Eval("(function() local m = Probe.EchoMap({a = 1, b = 2}) return m.a == 1 and m.b == 2 end)()").AsBool());
  EXPECT_NE(RunError("Probe.EchoMap({a = 'x'})").find("entry: number expected, got string"), std::string::npos);
  EXPECT_TRUE(Eval("Probe.EchoOpt(nil) == nil and Probe.EchoOpt() == nil and Probe.EchoOpt(4) == 4").AsBool());
  auto r = Run("return Probe.Triple()");
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].AsInt(), 7);
  EXPECT_EQ(r[1].AsText(), "seven");
  EXPECT_TRUE(r[2].AsBool());
  // Booleans follow Lua truth: only nil and false are false.
  EXPECT_TRUE(Eval("Probe.EchoBool(0) == true and Probe.EchoBool(nil) == false and Probe.EchoBool() == false").AsBool());
}

TEST_F(BindConversionTest, GlobalsFromCpp) {
  binder.SetGlobal("n", 5);
  binder.SetGlobal("s", std::string("x"));
  binder.SetGlobal("list", std::vector<std::string>{"a", "b"});
  EXPECT_EQ(Eval("n + 1").AsInt(), 6);
  EXPECT_EQ(Eval("s .. list[2]").AsText(), "xb");
  EXPECT_EQ(binder.GetGlobal<int>("n"), 5);
  EXPECT_EQ(binder.GetGlobal<std::vector<std::string>>("list").size(), 2u);
  EXPECT_THROW(binder.GetGlobal<int>("s"), lua::ArgError);
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(BindConversionTest, PreloadedModules) {
  binder.AddPreload("answer", [](lua_State* S) {
    lua_createtable(S, 0, 1);
    lua_pushinteger(S, 42);
    lua_setfield(S, -2, "value");
    return 1;
  });
  EXPECT_EQ(Eval("require('answer').value").AsInt(), 42);
  EXPECT_TRUE(Eval("require('answer') == require('answer')").AsBool());
}

}  // namespace
