// Class registration: methods, overloads, properties, statics, constructors, inheritance, identity.
#include <memory>
#include <string>

#include "tests/lua_binder/fixture.h"

namespace {

using bindtest::BinderTest;

struct Counter {
  Counter() = default;
  explicit Counter(int v) : value(v) {}
  Counter(int v, std::string l) : value(v), label(std::move(l)) {}
  virtual ~Counter() = default;

  int value = 0;
  std::string label;
  const int id = 99;

  int Add(int d) { return value += d; }
  int Get() const { return value; }
  void SetValue(int v) { value = v; }
  virtual std::string Describe() const { return "counter " + std::to_string(value); }

  std::string Pick(int) { return "int"; }
  std::string Pick(double) { return "double"; }
  std::string Pick(const std::string&) { return "string"; }
  std::string Pick(int, int) { return "int,int"; }
  std::string Pick(const Counter&) { return "counter"; }
  std::string Pick(bool) { return "bool"; }

  static int total;
  static int Total() { return total; }
  static void SetTotal(int t) { total = t; }
  static std::shared_ptr<Counter> Make(int v) { return std::make_shared<Counter>(v); }
};
int Counter::total = 0;

struct Special : Counter {
  using Counter::Counter;
  int bonus = 5;
  int Extra() const { return value + bonus; }
  std::string Describe() const override { return "special " + std::to_string(value); }
};

// A plain value type, boxed by copy.
struct Point {
  int x = 0, y = 0;
  int Sum() const { return x + y; }
};
Point MakePoint(int x, int y) { return {x, y}; }
int PointSum(Point p) { return p.x + p.y; }

Counter gGlobalCounter{3};
Counter* GlobalCounter() { return &gGlobalCounter; }

class BindClassTest : public BinderTest {
 protected:
  void SetUp() override {
    binder.Class<Counter>("Counter")
        .Constructors<&lua::detail::Construct<Counter>, &lua::detail::Construct<Counter, int>,
                      &lua::detail::Construct<Counter, int, std::string>>()
        .Method<&Counter::Add>("Add")
        .Method<&Counter::Describe>("Describe")
        .Method<[](Counter& c, int times) { return c.value * times; }>("Times")
        .Overloads<static_cast<std::string (Counter::*)(int)>(&Counter::Pick),
                   static_cast<std::string (Counter::*)(double)>(&Counter::Pick),
                   static_cast<std::string (Counter::*)(const std::string&)>(&Counter::Pick),
                   static_cast<std::string (Counter::*)(int, int)>(&Counter::Pick),
                   static_cast<std::string (Counter::*)(const Counter&)>(&Counter::Pick),
                   static_cast<std::string (Counter::*)(bool)>(&Counter::Pick)>("Pick")
        .Property<&Counter::Get, &Counter::SetValue>("value")
        .Property<&Counter::label>("label")
        .Property<&Counter::id>("id")
        .Static<&Counter::Make>("Make")
        .StaticProperty<&Counter::Total, &Counter::SetTotal>("Total")
        .Static<&GlobalCounter>("Global")
        .Constant("MAX", 10);
    binder.Class<Special>("Special")
        .Base<Counter>()
        .Constructor<int>()
        .Method<&Special::Extra>("Extra")
        .Property<&Special::bonus>("bonus");
    binder.Class<Point>("Point").Property<&Point::x>("x").Property<&Point::y>("y").Method<&Point::Sum>("Sum");
    binder.Module("Points").Function<&MakePoint>("Make").Function<&PointSum>("Sum");
    Counter::total = 0;
    gGlobalCounter.value = 3;
  }
};

TEST_F(BindClassTest, MethodsPropertiesAndConstructors) {
  auto r = Run(R"(
    local c = Counter.New(2)
    local d = Counter(1, 'named')
    local e = Counter()
    c:Add(5)
    c.value = c.value + 1
    d.label = d.label .. '!'
    return c.value, c:Describe(), d.label, e.value, c:Times(3), c.id, Counter.MAX
  )");
  ASSERT_EQ(r.size(), 7u);
  EXPECT_EQ(r[0].AsInt(), 8);
  EXPECT_EQ(r[1].AsText(), "counter 8");
  EXPECT_EQ(r[2].AsText(), "named!");
  EXPECT_EQ(r[3].AsInt(), 0);
  EXPECT_EQ(r[4].AsInt(), 24);
  EXPECT_EQ(r[5].AsInt(), 99);
  EXPECT_EQ(r[6].AsInt(), 10);
}

TEST_F(BindClassTest, PropertyErrors) {
  EXPECT_NE(RunError("Counter.New().id = 1").find("property 'Counter.id' is read-only"), std::string::npos);
  EXPECT_NE(RunError("Counter.New().nothing = 1").find("Counter has no property 'nothing'"), std::string::npos);
  EXPECT_NE(RunError("Counter.New().value = 'x'").find("Counter.value: number expected, got string"),
            std::string::npos);
  EXPECT_TRUE(Eval("Counter.New().nothing == nil").AsBool());  // unknown reads are nil
}

TEST_F(BindClassTest, OverloadDispatchByCountAndType) {
  struct Case {
    const char* args;
    const char* picked;
  };
  const Case cases[] = {
      {"1", "int"},          {"1.5", "double"},  {"'s'", "string"},       {"1, 2", "int,int"},
      {"Counter.New()", "counter"}, {"Special.New(1)", "counter"}, {"true", "bool"},
      {"2.0", "double"},  // an exact float beats the integer overload
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(Eval(std::string("Counter.New():Pick(") + c.args + ")").AsText(), c.picked);
  }
  EXPECT_NE(RunError("Counter.New():Pick({}, {})").find("Counter.Pick: no overload takes (Counter, table, table)"),
            std::string::npos);
  // Constructors overload on the argument count.
  EXPECT_EQ(Eval("Counter.New(4, 'x').label").AsText(), "x");
  EXPECT_NE(RunError("Counter.New('x', 'y', 'z', 'w')").find("no overload takes"), std::string::npos);
}

TEST_F(BindClassTest, StaticsAndStaticProperties) {
  auto r = Run(R"(
    Counter.Total = 41
    Counter.Total = Counter.Total + 1
    local m = Counter.Make(6)
    Counter.helper = function() return 'mine' end   -- scripts may add fields
    return Counter.Total, m.value, Counter.helper(), Counter.Add(m, 1)
  )");
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].AsInt(), 42);
  EXPECT_EQ(Counter::total, 42);
  EXPECT_EQ(r[1].AsInt(), 6);
  EXPECT_EQ(r[2].AsText(), "mine");
  EXPECT_EQ(r[3].AsInt(), 7);  // Class.Method(obj, ...) reaches the instance method
  EXPECT_NE(RunError("Points()").find("Points"), std::string::npos);  // a module cannot be called
}

TEST_F(BindClassTest, InheritanceReachesBaseMembers) {
  auto r = Run(R"(
    local s = Special.New(10)
    s:Add(1)
    s.bonus = 2
    s.label = 'sp'
    return s.value, s:Extra(), s:Describe(), s.label, s:Pick(1), Special.Make(1).value, Special.MAX
  )");
  ASSERT_EQ(r.size(), 7u);
  EXPECT_EQ(r[0].AsInt(), 11);
  EXPECT_EQ(r[1].AsInt(), 13);
  EXPECT_EQ(r[2].AsText(), "special 11");  // the virtual override runs
  EXPECT_EQ(r[3].AsText(), "sp");
  EXPECT_EQ(r[4].AsText(), "int");
  EXPECT_EQ(r[5].AsInt(), 1);   // base statics through the derived class table
  EXPECT_EQ(r[6].AsInt(), 10);
  // A derived method does not accept a base object.
  EXPECT_NE(RunError("Special.Extra(Counter.New())").find("bad argument #1 to 'Special.Extra' (Special expected, got Counter)"),
            std::string::npos);

  // Members added to the base later reach the derived class too.
  binder.Class<Counter>("Counter").Method<[](Counter& c) { return c.value + 1000; }>("Late");
  EXPECT_EQ(Eval("Special.New(1):Late()").AsInt(), 1001);
  // A derived member of the same name wins over the base one.
  binder.Class<Special>("Special").Method<[](Special&) { return std::string("own"); }>("Describe");
  binder.Class<Counter>("Counter").Method<&Counter::Describe>("Describe");
  EXPECT_EQ(Eval("Special.New(1):Describe()").AsText(), "own");
}

TEST_F(BindClassTest, SharedObjectsKeepIdentityAndOwnership) {
  auto c = std::make_shared<Counter>(1);
  binder.SetGlobal("a", c);
  binder.SetGlobal("b", c);
  EXPECT_TRUE(Eval("rawequal(a, b)").AsBool());
  EXPECT_EQ(c.use_count(), 2);  // one userdata shares it
  EXPECT_TRUE(Eval("(function() a:Add(1) return b.value == 2 end)()").AsBool());
  auto back = binder.GetGlobal<std::shared_ptr<Counter>>("a");
  EXPECT_EQ(back, c);
  back.reset();
  Run("a = nil b = nil");
  FullGc();
  EXPECT_EQ(c.use_count(), 1);  // the userdata was collected and let go
}

TEST_F(BindClassTest, BorrowedPointersAndValueTypes) {
  EXPECT_TRUE(Eval("rawequal(Counter.Global(), Counter.Global())").AsBool());
  Run("Counter.Global():Add(4)");
  EXPECT_EQ(gGlobalCounter.value, 7);
  // C++ cannot take shared ownership of a borrowed object.
  binder.Class<Counter>("Counter").Static<[](std::shared_ptr<Counter> c) { return c->value; }>("Own");
  EXPECT_NE(RunError("Counter.Own(Counter.Global())").find("a shared Counter expected"), std::string::npos);

  auto r = Run(R"(
    local p = Points.Make(2, 3)
    local q = Points.Make(2, 3)
    p.x = 10
    return p:Sum(), Points.Sum(p), q.x, rawequal(p, q), p == q
  )");
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0].AsInt(), 13);
  EXPECT_EQ(r[1].AsInt(), 13);
  EXPECT_EQ(r[2].AsInt(), 2);  // values are copies
  EXPECT_FALSE(r[3].AsBool());
  EXPECT_FALSE(r[4].AsBool());
}

TEST_F(BindClassTest, RuntimeCallablesAndRawFunctions) {
  int calls = 0;
  binder.Module("Rt")
      .Function("Count", [&calls](int n) { return calls += n; })
      .Raw("Two", [](lua_State* S) {
        lua_pushinteger(S, 1);
        lua_pushinteger(S, 2);
        return 2;
      });
  binder.Class<Counter>("Counter").Method("Scaled", [factor = 10](Counter& c) { return c.value * factor; });
  EXPECT_EQ(Eval("Rt.Count(2) + Rt.Count(3)").AsInt(), 7);
  EXPECT_EQ(calls, 5);
  EXPECT_EQ(Eval("select('#', Rt.Two())").AsInt(), 2);
  EXPECT_EQ(Eval("Counter.New(3):Scaled()").AsInt(), 30);
  EXPECT_NE(RunError("Rt.Count('x')").find("bad argument #1 to 'Rt.Count'"), std::string::npos);
}

TEST_F(BindClassTest, RegistrationMistakesAreReported) {
  EXPECT_THROW(binder.Class<Counter>("Other"), std::logic_error);
  EXPECT_THROW(binder.Class<Point>("Counter"), std::logic_error);
  EXPECT_THROW(binder.Module("Counter"), std::logic_error);
  EXPECT_THROW(binder.Class<Special>("Special").Base<Counter>().Base<Special>(), std::logic_error);
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(BindClassTest, NestedNames) {
  binder.Module("Game.Util").Function<[](int a) { return a * 2; }>("Double");
  EXPECT_EQ(Eval("Game.Util.Double(4)").AsInt(), 8);
}

}  // namespace
