#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/GameEvent.h"
#include "bus_fixture.h"
#include "engine/log.h"

namespace {

using app::GameEventBase;
using app::GameEventType;
using apptest::FakeScriptFn;
using apptest::Render;

class BusTest : public ::testing::Test {
 protected:
  app::EventDelegate Native(std::string label) {
    return [this, label](const eng::ValueArray& args) { trace.push_back("n:" + label + Render(args)); };
  }
  std::shared_ptr<FakeScriptFn> Script(std::string name, bool fails = false) {
    return std::make_shared<FakeScriptFn>(std::move(name), fails);
  }

  std::vector<std::string> trace;
  apptest::ScriptInvokerScope invoker{trace};
  GameEventBase bus;
};

TEST_F(BusTest, SendWithoutHandlersDoesNothing) {
  bus.RegisterEvent("A", GameEventType::G_AppPause, Native("a"));
  bus.SendEvent(GameEventType::G_AppResume, {"x"});
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(bus.Ids(), std::vector<int32_t>{30});
}

TEST_F(BusTest, HandlersRunInRegistrationOrderWithTheArguments) {
  bus.RegisterEvent("A", GameEventType::G_NetStatus, Native("first"));
  bus.RegisterEvent("B", GameEventType::G_NetStatus, Script("second"));
  bus.RegisterEvent("A", GameEventType::G_NetStatus, Native("third"));
  bus.SendEvent(GameEventType::G_NetStatus, {int32_t{3}, "text"});
  bus.SendEvent(GameEventType::G_NetStatus, {});
  EXPECT_EQ(trace, (std::vector<std::string>{"n:first(3,\"text\")", "s:second(3,\"text\")", "n:third(3,\"text\")",
                                              "n:first()", "s:second()", "n:third()"}));
}

TEST_F(BusTest, AFailingHandlerDoesNotStopTheOthers) {
  bus.RegisterEvent("A", GameEventType::G_LowMem, Native("before"));
  bus.RegisterEvent("A", GameEventType::G_LowMem, [](const eng::ValueArray&) { throw std::runtime_error("boom"); });
  bus.RegisterEvent("A", GameEventType::G_LowMem, [](const eng::ValueArray&) { throw 42; });
  bus.RegisterEvent("B", GameEventType::G_LowMem, Script("bad", /*fails=*/true));
  bus.RegisterEvent("B", GameEventType::G_LowMem, Native("after"));
  EXPECT_NO_THROW(bus.SendEvent(GameEventType::G_LowMem, {"low"}));
  EXPECT_EQ(trace, (std::vector<std::string>{"n:before(\"low\")", "s:bad(\"low\")", "n:after(\"low\")"}));
}

TEST_F(BusTest, TheSameHandlerRegisteredTwiceRunsTwice) {
  auto fn = Script("dup");
  auto native = Native("dup");
  for (int i = 0; i < 2; ++i) {
    bus.RegisterEvent("A", GameEventType::G_GameLog, fn);
    bus.RegisterEvent("A", GameEventType::G_GameLog, native);
  }
  bus.SendEvent(GameEventType::G_GameLog, {});
  EXPECT_EQ(trace, (std::vector<std::string>{"s:dup()", "n:dup()", "s:dup()", "n:dup()"}));
}

// A handler of owner "A" removes an owner while the dispatch runs. The rest of that dispatch walks
// the old list: removed native handlers still run, removed script handlers are skipped. The next
// send reaches only what is left.
struct RemovalCase {
  const char* name;
  std::optional<std::string_view> removed;
  std::vector<std::string> firstSend;
  std::vector<std::string> secondSend;
};

class RemovalDuringDispatch : public BusTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(RemovalDuringDispatch, OldListIsWalkedToItsEnd) {
  const RemovalCase& c = GetParam();
  bus.RegisterEvent("A", GameEventType::Res_OverUpdate, Native("a1"));
  bus.RegisterEvent("A", GameEventType::Res_OverUpdate, [&](const eng::ValueArray&) {
    trace.push_back("remove");
    bus.RemoveEvent(c.removed);
  });
  bus.RegisterEvent("B", GameEventType::Res_OverUpdate, Native("b1"));
  bus.RegisterEvent("A", GameEventType::Res_OverUpdate, Native("a2"));
  bus.RegisterEvent("A", GameEventType::Res_OverUpdate, Script("a3"));
  bus.RegisterEvent("B", GameEventType::Res_OverUpdate, Script("b2"));

  bus.SendEvent(GameEventType::Res_OverUpdate, {});
  EXPECT_EQ(trace, c.firstSend);
  trace.clear();
  bus.SendEvent(GameEventType::Res_OverUpdate, {});
  EXPECT_EQ(trace, c.secondSend);
}

INSTANTIATE_TEST_SUITE_P(
    Bus, RemovalDuringDispatch,
    ::testing::Values(
        RemovalCase{"OwnOwner", "A", {"n:a1()", "remove", "n:b1()", "n:a2()", "s:b2()"}, {"n:b1()", "s:b2()"}},
        RemovalCase{"OtherOwner",
                    "B",
                    {"n:a1()", "remove", "n:b1()", "n:a2()", "s:a3()"},
                    {"n:a1()", "remove", "n:a2()", "s:a3()"}},
        RemovalCase{"UnknownOwner",
                    "C",
                    {"n:a1()", "remove", "n:b1()", "n:a2()", "s:a3()", "s:b2()"},
                    {"n:a1()", "remove", "n:b1()", "n:a2()", "s:a3()", "s:b2()"}},
        RemovalCase{"AllOwners", std::nullopt, {"n:a1()", "remove", "n:b1()", "n:a2()"}, {}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(BusTest, RemovingAnOwnerKeepsTheOthersInOrderAndDropsEmptyIds) {
  bus.RegisterEvent("A", GameEventType::G_AppPause, Native("a"));
  bus.RegisterEvent("B", GameEventType::G_AppPause, Native("b1"));
  bus.RegisterEvent("A", GameEventType::G_AppPause, Native("a"));
  bus.RegisterEvent("B", GameEventType::G_AppPause, Native("b2"));
  bus.RegisterEvent("A", GameEventType::G_AppResume, Native("a"));
  bus.RegisterEvent("AA", GameEventType::G_AppResume, Native("aa"));  // ordinal match, not prefix
  bus.RemoveEvent("A");
  EXPECT_EQ(bus.Owners(GameEventType::G_AppPause), (std::vector<std::string>{"B", "B"}));
  EXPECT_EQ(bus.Owners(GameEventType::G_AppResume), std::vector<std::string>{"AA"});
  bus.RemoveEvent("AA");
  EXPECT_EQ(bus.Ids(), std::vector<int32_t>{30});
  bus.SendEvent(GameEventType::G_AppPause, {});
  EXPECT_EQ(trace, (std::vector<std::string>{"n:b1()", "n:b2()"}));
}

TEST_F(BusTest, RemovingEverythingReleasesTheScriptFunctions) {
  auto fn = Script("held");
  std::weak_ptr<FakeScriptFn> watch = fn;
  bus.RegisterEvent("A", GameEventType::Vusk_NewMessage, std::move(fn));
  bus.RegisterEvent("B", GameEventType::G_NetStatus, Native("b"));
  ASSERT_FALSE(watch.expired());
  bus.RemoveEvent(std::nullopt);
  EXPECT_TRUE(watch.expired());
  EXPECT_TRUE(bus.empty());
  bus.SendEvent(GameEventType::Vusk_NewMessage, {int32_t{1}});
  bus.SendEvent(GameEventType::G_NetStatus, {int32_t{1}});
  EXPECT_TRUE(trace.empty());
}

TEST_F(BusTest, RemovingAnOwnerReleasesOnlyItsScriptFunctions) {
  auto mine = Script("mine");
  auto theirs = Script("theirs");
  std::weak_ptr<FakeScriptFn> watchMine = mine, watchTheirs = theirs;
  bus.RegisterEvent("A", GameEventType::G_Base, std::move(mine));
  bus.RegisterEvent("B", GameEventType::G_Base, std::move(theirs));
  bus.RemoveEvent("A");
  EXPECT_TRUE(watchMine.expired());
  EXPECT_FALSE(watchTheirs.expired());
}

TEST_F(BusTest, SharedValue7008ReachesBothNames) {
  bus.RegisterEvent("LoadingTEX", GameEventType::Loading_Refresh, Native("loading"));
  bus.RegisterEvent("ResUpdate", GameEventType::Res_ManualRecoverDownLoad, Native("downloader"));
  bus.SendEvent(GameEventType::Res_ManualRecoverDownLoad, {});
  bus.SendEvent(GameEventType::Loading_Refresh, {"{\"uri\":\"a.png\"}"});
  EXPECT_EQ(trace, (std::vector<std::string>{"n:loading()", "n:downloader()", "n:loading(\"{\"uri\":\"a.png\"}\")",
                                              "n:downloader(\"{\"uri\":\"a.png\"}\")"}));
}

TEST_F(BusTest, HandlerRegisteredDuringDispatchRunsFromTheNextSend) {
  bool added = false;
  bus.RegisterEvent("A", GameEventType::G_AppPause, [&](const eng::ValueArray&) {
    trace.push_back("adder");
    if (added) return;
    added = true;
    // Enough registrations to grow the list being walked, plus a new id.
    for (int i = 0; i < 16; ++i) bus.RegisterEvent("B", GameEventType::G_AppPause, Native("late"));
    bus.RegisterEvent("B", GameEventType::G_AppResume, Native("other"));
  });
  bus.RegisterEvent("A", GameEventType::G_AppPause, Native("second"));
  bus.SendEvent(GameEventType::G_AppPause, {});
  EXPECT_EQ(trace, (std::vector<std::string>{"adder", "n:second()"}));
  trace.clear();
  bus.SendEvent(GameEventType::G_AppPause, {});
  EXPECT_EQ(trace.size(), 18u);
}

TEST_F(BusTest, NestedSendWithRemovalInsideIsSafe) {
  bus.RegisterEvent("A", GameEventType::G_AppPause, [&](const eng::ValueArray&) {
    trace.push_back("outer");
    bus.SendEvent(GameEventType::G_AppResume, {});
  });
  bus.RegisterEvent("A", GameEventType::G_AppPause, Native("outer-late"));
  bus.RegisterEvent("A", GameEventType::G_AppResume, [&](const eng::ValueArray&) {
    trace.push_back("inner");
    bus.RemoveEvent("A");
  });
  bus.RegisterEvent("A", GameEventType::G_AppResume, Native("inner-late"));
  bus.SendEvent(GameEventType::G_AppPause, {});
  EXPECT_EQ(trace, (std::vector<std::string>{"outer", "inner", "n:inner-late()", "n:outer-late()"}));
  EXPECT_TRUE(bus.empty());
}

TEST_F(BusTest, ReleaseDropsOnlyTheScriptFunction) {
  app::GameEventItem native("A", Native("x"));
  native.Release();
  EXPECT_TRUE(static_cast<bool>(native.Func));
  app::GameEventItem script("A", app::LuaFunction(Script("y")));
  script.Release();
  EXPECT_EQ(script.LuaFunc, nullptr);
}

TEST(BusNoScriptHost, ScriptHandlerIsSkippedWithAWarning) {
  GameEventBase bus;
  std::vector<std::string> warnings;
  const int sub = eng::Log::Subscribe([&](eng::LogLevel level, const std::string& msg, const std::string&) {
    if (level == eng::LogLevel::Warning) warnings.push_back(msg);
  });
  bool ran = false;
  bus.RegisterEvent("A", GameEventType::G_Base, std::make_shared<FakeScriptFn>("f"));
  bus.RegisterEvent("A", GameEventType::G_Base, [&](const eng::ValueArray&) { ran = true; });
  bus.SendEvent(GameEventType::G_Base, {});
  eng::Log::Unsubscribe(sub);
  EXPECT_TRUE(ran);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("function f"), std::string::npos);
}

TEST(GameEventStatic, ProcessBusRoundTrip) {
  std::vector<std::string> trace;
  apptest::ScriptInvokerScope invoker(trace);
  app::GameEvent::RegisterEvent("T", GameEventType::ADMOB_AdReward,
                                [&](const eng::ValueArray& a) { trace.push_back("n" + Render(a)); });
  app::GameEvent::RegisterEvent("T", GameEventType::ADMOB_AdReward, std::make_shared<FakeScriptFn>("f"));
  app::GameEvent::SendEvent(GameEventType::ADMOB_AdReward);
  app::GameEvent::RemoveEvent("T");
  app::GameEvent::SendEvent(GameEventType::ADMOB_AdReward);
  EXPECT_EQ(trace, (std::vector<std::string>{"n()", "s:f()"}));
  EXPECT_EQ(app::GameEvent::Base().Count(GameEventType::ADMOB_AdReward), 0u);
}

TEST(GameEventTypeTable, NamesAndValues) {
  int n7008 = 0;
  for (auto& e : app::GameEventTypeTable())
    if (e.value == 7008) ++n7008;
  EXPECT_EQ(n7008, 2);
  EXPECT_EQ(app::GameEventTypeTable().size(), 33u);
  EXPECT_EQ(app::GameEventTypeName(20002), "SDKInit_ConfigSucc");
  EXPECT_EQ(app::GameEventTypeName(7008), "Res_ManualRecoverDownLoad");
  EXPECT_EQ(app::GameEventTypeName(99), "");
}

}  // namespace
