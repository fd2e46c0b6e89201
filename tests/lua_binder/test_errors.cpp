// C++ exceptions inside bound calls become Lua errors with a traceback; nothing leaks (the ASan
// build runs these too) and the stack stays balanced.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/lua_binder/fixture.h"

namespace {

using bindtest::BinderTest;

int gAlive = 0;
struct Tracked {
  Tracked() { ++gAlive; }
  Tracked(const Tracked&) { ++gAlive; }
  ~Tracked() { --gAlive; }
};

void Fail(const std::string& why) { throw std::runtime_error("boom: " + why); }
// Holds heap objects on the frame while it throws.
void FailHolding(std::string text, std::vector<std::string> list) {
  Tracked t;
  auto big = std::make_unique<std::vector<int>>(1000, 1);
  throw std::runtime_error("failed with " + std::to_string(list.size()) + " items and " + text);
}
void ThrowOdd() { throw 42; }
int Divide(int a, int b) {
  if (b == 0) throw std::invalid_argument("division by zero");
  return a / b;
}

class BindErrorTest : public BinderTest {
 protected:
  void SetUp() override {
    binder.Module("Err")
        .Function<&Fail>("Fail")
        .Function<&FailHolding>("FailHolding")
        .Function<&ThrowOdd>("Odd")
        .Function<&Divide>("Divide")
        .Function<[](const Tracked&) {}>("TakeTracked");
    binder.Class<Tracked>("Tracked").Constructor<>();
  }
};

TEST_F(BindErrorTest, ExceptionBecomesLuaErrorWithNameAndTraceback) {
  const std::string err = RunError("local function deep() Err.Fail('x') end\nlocal function outer() deep() end\nouter()");
  EXPECT_NE(err.find("[string \"test\"]:1: Err.Fail: boom: x"), std::string::npos) << err;
  EXPECT_NE(err.find("stack traceback:"), std::string::npos) << err;
  EXPECT_NE(err.find("'deep'"), std::string::npos) << err;
  EXPECT_NE(err.find("in local 'outer'"), std::string::npos) << err;
  // Only one traceback, although the host adds its own handler.
  EXPECT_EQ(err.find("stack traceback:"), err.rfind("stack traceback:")) << err;
}

TEST_F(BindErrorTest, ScriptsCatchBoundErrorsWithPcall) {
  auto r = Run(R"(
    local ok, e = pcall(Err.Divide, 1, 0)
    local ok2, v = pcall(Err.Divide, 9, 3)
    local ok3, e3 = pcall(Err.Odd)
    return ok, e, ok2, v, ok3, e3
  )");
  ASSERT_EQ(r.size(), 6u);
  EXPECT_FALSE(r[0].AsBool());
  EXPECT_NE(r[1].AsText().find("Err.Divide: division by zero"), std::string::npos);
  EXPECT_TRUE(r[2].AsBool());
  EXPECT_EQ(r[3].AsInt(), 3);
  EXPECT_FALSE(r[4].AsBool());
  EXPECT_NE(r[5].AsText().find("Err.Odd: unknown C++ exception"), std::string::npos);
}

TEST_F(BindErrorTest, NothingLeaksWhenConversionsOrCallsThrow) {
  // Converted arguments (strings, vectors, a local with a destructor) are destroyed before the
  // Lua error is raised. Under ASan, LeakSanitizer would report anything lost here.
  Run(R"(
    for i = 1, 200 do
      pcall(Err.FailHolding, ('x'):rep(1000), {'a', 'b', 'c'})
      pcall(Err.FailHolding, 'ok', {'a', 5})          -- the second element fails to convert
      pcall(Err.FailHolding, ('y'):rep(100), 'not a table')
    end
  )");
  EXPECT_EQ(gAlive, 0);
  const std::string err = RunError("Err.FailHolding('t', {'a', {}})");
  EXPECT_NE(err.find("bad argument #2 to 'Err.FailHolding' (element 2: string expected, got table)"),
            std::string::npos)
      << err;
  Run("local t = Tracked.New() Err.TakeTracked(t) t = nil");
  FullGc();
  EXPECT_EQ(gAlive, 0);
  // A long message is cut, never overflows.
  binder.Module("Err").Function<[] { throw std::runtime_error(std::string(100000, 'm')); }>("Long");
  EXPECT_NE(RunError("Err.Long()").find("Err.Long: mmmm"), std::string::npos);
}

TEST_F(BindErrorTest, ErrorsInsideCoroutinesStayThere) {
  auto r = Run(R"(
    local co = coroutine.create(function() Err.Fail('co') end)
    local ok, e = coroutine.resume(co)
    return ok, e, coroutine.status(co)
  )");
  ASSERT_EQ(r.size(), 3u);
  EXPECT_FALSE(r[0].AsBool());
  EXPECT_NE(r[1].AsText().find("Err.Fail: boom: co"), std::string::npos);
  EXPECT_EQ(r[2].AsText(), "dead");
}

TEST_F(BindErrorTest, StackCheckReportsImbalance) {
#ifdef NDEBUG
  GTEST_SKIP() << "stack checks are debug-only";
#else
  std::vector<std::string> seen;
  lua::SetStackCheckHandler([&](const std::string& what, int expected, int actual) {
    seen.push_back(what + " " + std::to_string(expected) + " " + std::to_string(actual));
  });
  {
    lua::StackCheck balanced(L, 1, "push one");
    lua_pushnil(L);
  }
  {
    lua::StackCheck leaky(L, 0, "leaky");
    lua_pushnil(L);
  }
  lua::SetStackCheckHandler(nullptr);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "leaky 1 2");
  lua_settop(L, 0);
#endif
}

}  // namespace
