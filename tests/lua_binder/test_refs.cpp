// Script functions and tables standing in for C++ callbacks, and references held across the two
// sides: released only by the per-frame housekeeping step, from whatever thread dropped them.
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "tests/lua_binder/fixture.h"
#include "tests/support/log_capture.h"

namespace {

using bindtest::BinderTest;
using testsupport::LogCapture;

// A C++ owner of script callbacks, like a manager storing handlers.
struct Owner {
  std::vector<std::function<int(int)>> handlers;
  std::shared_ptr<lua::LuaRef> delegate;
  void Add(std::function<int(int)> f) { handlers.push_back(std::move(f)); }
  int Fire(int v) {
    int sum = 0;
    for (auto& h : handlers) sum += h(v);
    return sum;
  }
  void SetDelegate(std::shared_ptr<lua::LuaRef> d) { delegate = std::move(d); }
  std::function<int(int)> First() const { return handlers.empty() ? nullptr : handlers[0]; }
};

class BindRefTest : public BinderTest {
 protected:
  void SetUp() override {
    binder.Class<Owner>("Owner")
        .Constructor<>()
        .Method<&Owner::Add>("Add")
        .Method<&Owner::Fire>("Fire")
        .Method<&Owner::SetDelegate>("SetDelegate")
        .Method<&Owner::First>("First")
        .Static<[](std::function<std::string(std::string)> f) { return f("a") + f("b"); }>("CallNow")
        .Static<[]() { return std::function<int(int, int)>([](int a, int b) { return a * b; }); }>("Mul");
  }
};

TEST_F(BindRefTest, LuaFunctionsAsStdFunction) {
  auto owner = std::make_shared<Owner>();
  binder.SetGlobal("owner", owner);
  Run(R"(
    local base = 100
    owner:Add(function(v) return v + base end)
    owner:Add(setmetatable({}, {__call = function(self, v) return v * 2 end}))
  )");
  EXPECT_EQ(owner->Fire(1), 101 + 2);
  EXPECT_EQ(Eval("Owner.CallNow(function(s) return s:upper() end)").AsText(), "AB");
  EXPECT_EQ(Eval("Owner.Mul()(6, 7)").AsInt(), 42);
  // A Lua function stored in C++ comes back as the same function.
  EXPECT_TRUE(Eval("(function() local f = function() return 1 end local o = Owner.New() o:Add(f) return rawequal(o:First(), f) end)()").AsBool());
  EXPECT_NE(RunError("owner:Add(5)").find("bad argument #2 to 'Owner.Add' (function expected, got number)"),
            std::string::npos);
}

TEST_F(BindRefTest, CallbackErrorsAreLoggedWithTracebackNotPropagated) {
  LogCapture log;
  auto owner = std::make_shared<Owner>();
  binder.SetGlobal("owner", owner);
  Run(R"(
    owner:Add(function(v) error('handler broke') end)
    owner:Add(function(v) return v end)
    owner:Add(function(v) return 'not a number' end)
  )");
  EXPECT_EQ(owner->Fire(5), 5);  // the failing handlers give 0, the good one still runs
  auto errors = log.errors();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("handler broke"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("stack traceback:"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("bad result: number expected, got string"), std::string::npos) << errors[1];
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(BindRefTest, TryCallThrowsScriptErrorWithParts) {
  auto f = binder.RunOrThrow("return function(a, b) if b == 0 then error('zero') end return a // b, a % b end");
  auto ref = std::dynamic_pointer_cast<lua::LuaRef>(f.at(0).AsScript());
  ASSERT_TRUE(ref);
  auto [q, r] = ref->TryCall<std::tuple<int, int>>(17, 5);
  EXPECT_EQ(q, 3);
  EXPECT_EQ(r, 2);
  try {
    ref->TryCall<int>(1, 0);
    FAIL() << "no throw";
  } catch (const lua::ScriptError& e) {
    EXPECT_NE(e.message().find("zero"), std::string::npos);
    EXPECT_EQ(e.traceback().rfind("stack traceback:", 0), 0u) << e.traceback();
  }
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(BindRefTest, CallWithAnArrayUnpacked) {
  auto f = binder.RunOrThrow("return function(...) return select('#', ...), ... end").at(0).AsScript();
  auto ref = std::dynamic_pointer_cast<lua::LuaRef>(f);
  auto out = ref->TryCallArgs({eng::Value(int32_t{10}), eng::Value("x"), eng::Value(), eng::Value(2.5)});
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out[0].AsInt(), 4);
  EXPECT_EQ(out[1].AsInt(), 10);
  EXPECT_EQ(out[2].AsText(), "x");
  EXPECT_TRUE(out[3].IsNone());
  EXPECT_EQ(out[4].AsDouble(), 2.5);
  EXPECT_EQ(ref->TryCallArgs({}).at(0).AsInt(), 0);
  auto bad = std::dynamic_pointer_cast<lua::LuaRef>(binder.RunOrThrow("return function(a) error(a) end").at(0).AsScript());
  EXPECT_THROW(bad->TryCallArgs({eng::Value("nope")}), lua::ScriptError);
  LogCapture log;
  EXPECT_TRUE(bad->CallArgs({eng::Value("logged")}).empty());
  ASSERT_EQ(log.errors().size(), 1u);
  EXPECT_NE(log.errors()[0].find("logged"), std::string::npos);
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(BindRefTest, TablesAsDelegates) {
  auto owner = std::make_shared<Owner>();
  binder.SetGlobal("owner", owner);
  Run(R"(
    owner:SetDelegate({ name = 'd', OnSessionExpired = function(self, s) self.got = s return #s end })
  )");
  EXPECT_EQ(owner->delegate->TryCallMethod<int>("OnSessionExpired", std::string("abc")), 3);
  EXPECT_EQ(owner->delegate->Get<std::string>("got"), "abc");
  owner->delegate->Set("name", std::string("changed"));
  EXPECT_EQ(owner->delegate->Get<std::string>("name"), "changed");
  try {
    owner->delegate->TryCallMethod("Missing");
    FAIL() << "no throw";
  } catch (const lua::ScriptError& e) {
    EXPECT_EQ(e.message(), "no such function Missing");
  }
  // Lookups go through metamethods, protected: a raising __index is a script error, not a crash.
  Run("owner:SetDelegate(setmetatable({}, {__index = function(t, k) error('no ' .. k) end}))");
  try {
    owner->delegate->TryCallMethod("Any", 1, 2);
    FAIL() << "no throw";
  } catch (const lua::ScriptError& e) {
    EXPECT_NE(e.message().find("no Any"), std::string::npos) << e.what();
  }
  Run("owner:SetDelegate(setmetatable({}, {__index = {Sum = function(self, a, b) return a + b end}}))");
  EXPECT_EQ(owner->delegate->TryCallMethod<int>("Sum", 1, 2), 3);
  LogCapture log;
  owner->delegate->CallMethod("Missing");
  ASSERT_EQ(log.errors().size(), 1u);
  EXPECT_NE(log.errors()[0].find("no such function Missing"), std::string::npos);
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(BindRefTest, RefsAreReleasedByHousekeepingWhenTheOwnerDies) {
  const int registryBefore = CountRegistryRefs();
  auto owner = std::make_shared<Owner>();
  binder.SetGlobal("owner", owner);
  Run("for i = 1, 50 do owner:Add(function(v) return i end) end owner = nil");
  EXPECT_EQ(binder.LiveRefCount(), 50);
  EXPECT_EQ(CountRegistryRefs(), registryBefore + 50);
  FullGc();
  owner.reset();  // the C++ owner dies: its std::function copies drop their refs
  EXPECT_EQ(binder.PendingReleaseCount(), 50u);
  EXPECT_EQ(CountRegistryRefs(), registryBefore + 50);  // nothing touched Lua yet
  EXPECT_EQ(binder.Housekeeping(), 50u);
  EXPECT_EQ(binder.LiveRefCount(), 0);
  EXPECT_EQ(CountRegistryRefs(), registryBefore);
  EXPECT_EQ(binder.Housekeeping(), 0u);
}

TEST_F(BindRefTest, RefsDroppedOnOtherThreadsAreQueued) {
  std::vector<std::shared_ptr<lua::LuaRef>> refs;
  Run("funcs = {} for i = 1, 200 do funcs[i] = function() return i end end");
  lua_getglobal(L, "funcs");
  for (int i = 1; i <= 200; ++i) {
    lua_rawgeti(L, -1, i);
    refs.push_back(binder.Ref(-1));
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  EXPECT_EQ(binder.LiveRefCount(), 200);
  LogCapture log;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    std::vector<std::shared_ptr<lua::LuaRef>> mine(refs.begin() + t * 50, refs.begin() + (t + 1) * 50);
    threads.emplace_back([batch = std::move(mine)]() mutable {
      // Calling from here is refused (logged), never touches Lua.
      batch[0]->Call();
      batch.clear();
    });
  }
  refs.clear();
  for (auto& th : threads) th.join();
  EXPECT_EQ(log.errors().size(), 4u);
  EXPECT_EQ(binder.PendingReleaseCount(), 200u);
  EXPECT_EQ(binder.Housekeeping(), 200u);
  EXPECT_EQ(binder.LiveRefCount(), 0);
}

TEST_F(BindRefTest, RefsOutlivingTheBinderAreHarmless) {
  std::shared_ptr<lua::LuaRef> kept;
  {
    lua::Binder other;
    other.Run("function f() return 1 end", "x");
    kept = other.GlobalRef("f");
    EXPECT_EQ(kept->Call<int>(), 1);
  }
  LogCapture log;
  EXPECT_EQ(kept->Call<int>(), 0);
  EXPECT_EQ(log.errors().size(), 1u);
  EXPECT_THROW(kept->TryCall(), lua::ScriptError);
  kept.reset();  // the queue is closed: nothing to do
}

TEST_F(BindRefTest, RefFromAnotherStateDoesNotPush) {
  lua::Binder other;
  other.Run("function f() end", "x");
  auto foreign = other.GlobalRef("f");
  binder.SetGlobal("g", eng::Value(std::static_pointer_cast<eng::ScriptRef>(foreign)));
  EXPECT_TRUE(Eval("g == nil").AsBool());
}

}  // namespace
