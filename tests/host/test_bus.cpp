// The scripts' side of the event bus: arguments unpacked from the array, script handlers removed
// during a running dispatch are skipped while native ones still run, failing handlers, removal of
// everything, and the references the bus lets go of.
#include "tests/host/host_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using app::GameEvent;
using app::GameEventType;
using hosttest::HostTest;
using testsupport::LogCapture;

class BusTest : public HostTest {
 protected:
  void SetUp() override { Init("seen = {}"); }
  std::string Seen() {
    auto r = Run("local t = {} for i, v in ipairs(seen) do t[i] = tostring(v) end return table.concat(t, ',')");
    return r.at(0).AsText();
  }
};

TEST_F(BusTest, TheArrayIsUnpackedAsArguments) {
  Run(R"(
    GameEvent.RegisterEvent('test', GameEventType.Res_UpdateProgress, function(...)
      got = table.pack(...)
    end)
  )");
  auto go = eng::GameObject::Create("Arg");
  binder().SetGlobal("go", go);
  GameEvent::SendEvent(GameEventType::Res_UpdateProgress,
                       {eng::Value(0.85), eng::Value(int32_t{3}), eng::Value(int64_t{1} << 40), eng::Value("text"),
                        eng::Value(go)});
  EXPECT_EQ(Eval("got.n").AsInt(), 5);
  EXPECT_DOUBLE_EQ(Eval("got[1]").AsDouble(), 0.85);
  EXPECT_EQ(Eval("math.type(got[2])").AsText(), "integer");
  EXPECT_EQ(Eval("got[2]").AsInt(), 3);
  EXPECT_EQ(Eval("got[3]").AsInt(), int64_t{1} << 40);
  EXPECT_EQ(Eval("got[4]").AsText(), "text");
  EXPECT_TRUE(Eval("got[5] == go").AsBool());
  // An empty array: a call without arguments.
  GameEvent::SendEvent(GameEventType::Res_UpdateProgress, {});
  EXPECT_EQ(Eval("got.n").AsInt(), 0);
  // From a script, with and without the array.
  Run("GameEvent.SendEvent(GameEventType.Res_UpdateProgress, {1, 'b'})");
  EXPECT_EQ(Eval("got.n").AsInt(), 2);
  EXPECT_EQ(Eval("got[2]").AsText(), "b");
  Run("GameEvent.SendEvent(GameEventType.Res_UpdateProgress)");
  EXPECT_EQ(Eval("got.n").AsInt(), 0);
}

// An owner removes itself from inside its own handler: in that dispatch its later native handler
// still runs and its later script handler is skipped; the next send reaches only the other owner.
TEST_F(BusTest, RemovedScriptHandlersAreSkippedInTheRunningDispatch) {
  int nativeRuns = 0;
  Run(R"(
    GameEvent.RegisterEvent('A', GameEventType.G_NetStatus, function(s)
      seen[#seen + 1] = 'A1:' .. s
      GameEvent.RemoveEvent('A')
    end)
  )");
  GameEvent::RegisterEvent("A", GameEventType::G_NetStatus, [&](const eng::ValueArray&) { ++nativeRuns; });
  Run(R"(
    GameEvent.RegisterEvent('A', GameEventType.G_NetStatus, function(s) seen[#seen + 1] = 'A2:' .. s end)
    GameEvent.RegisterEvent('B', GameEventType.G_NetStatus, function(s) seen[#seen + 1] = 'B:' .. s end)
  )");
  GameEvent::SendEvent(GameEventType::G_NetStatus, {eng::Value(int32_t{3})});
  EXPECT_EQ(Seen(), "A1:3,B:3");
  EXPECT_EQ(nativeRuns, 1);
  GameEvent::SendEvent(GameEventType::G_NetStatus, {eng::Value(int32_t{4})});
  EXPECT_EQ(Seen(), "A1:3,B:3,B:4");
  EXPECT_EQ(nativeRuns, 1);
  EXPECT_EQ(GameEvent::Base().Owners(GameEventType::G_NetStatus), std::vector<std::string>{"B"});
}

TEST_F(BusTest, FailingHandlersAreLoggedAndTheRestRun) {
  Run(R"(
    local function h(x) seen[#seen + 1] = x end
    GameEvent.RegisterEvent('m', GameEventType.G_LowMem, h)
    GameEvent.RegisterEvent('m', GameEventType.G_LowMem, function(x) error('handler broke') end)
    GameEvent.RegisterEvent('m', GameEventType.G_LowMem, h)  -- twice: runs twice
  )");
  LogCapture log;
  GameEvent::SendEvent(GameEventType::G_LowMem, {eng::Value("low")});
  EXPECT_EQ(Seen(), "low,low");
  auto errors = log.errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("GameEvent script handler failed: [string \"test\"]:4: handler broke\nstack traceback:", 0), 0u)
      << errors[0];
  // A send with no handlers is nothing.
  GameEvent::SendEvent(GameEventType::G_AppResume, {eng::Value("x")});
  // A handler that is not a function is refused at registration.
  const std::string err = Eval("select(2, pcall(GameEvent.RegisterEvent, 'm', 10, 5))").AsText();
  EXPECT_NE(err.find("a function is expected as the handler"), std::string::npos) << err;
}

TEST_F(BusTest, SharedIdReachesBothNames) {
  Run(R"(
    GameEvent.RegisterEvent('l', GameEventType.Loading_Refresh, function() seen[#seen + 1] = 'refresh' end)
    GameEvent.RegisterEvent('r', GameEventType.Res_ManualRecoverDownLoad, function() seen[#seen + 1] = 'recover' end)
  )");
  GameEvent::SendEvent(GameEventType::Res_ManualRecoverDownLoad);
  Run("GameEvent.SendEvent(GameEventType.Loading_Refresh, {})");
  EXPECT_EQ(Seen(), "refresh,recover,refresh,recover");
}

// A handler registered by a handler during a dispatch: the dispatch completes; it runs from the
// next send on.
TEST_F(BusTest, RegisteringDuringADispatch) {
  Run(R"(
    GameEvent.RegisterEvent('a', GameEventType.G_AppPause, function()
      seen[#seen + 1] = 'first'
      GameEvent.RegisterEvent('a', GameEventType.G_AppPause, function() seen[#seen + 1] = 'late' end)
    end)
    GameEvent.RegisterEvent('b', GameEventType.G_AppPause, function() seen[#seen + 1] = 'second' end)
  )");
  GameEvent::SendEvent(GameEventType::G_AppPause, {eng::Value("p")});
  EXPECT_EQ(Seen(), "first,second");
  Run("seen = {}");
  GameEvent::SendEvent(GameEventType::G_AppPause, {eng::Value("p")});
  EXPECT_EQ(Seen(), "first,second,late");
}

// Removing every registration (a nil owner): nothing is reached any more and the script functions
// are no longer held once the housekeeping step has run.
TEST_F(BusTest, RemoveAllReleasesTheScriptFunctions) {
  Frame();
  const int64_t before = binder().LiveRefCount();
  Run(R"(
    for i = 1, 20 do
      GameEvent.RegisterEvent('o' .. (i % 3), GameEventType.G_NetStatus, function() seen[#seen + 1] = i end)
    end
    collectable = setmetatable({}, {__mode = 'v'})
    collectable[1] = function() end
    GameEvent.RegisterEvent('z', GameEventType.G_LowMem, collectable[1])
  )");
  EXPECT_EQ(binder().LiveRefCount(), before + 21);
  Run("GameEvent.RemoveEvent('o1')");
  Frame();
  EXPECT_EQ(binder().LiveRefCount(), before + 21 - 7);
  Run("GameEvent.RemoveEvent()");
  GameEvent::SendEvent(GameEventType::G_NetStatus, {eng::Value(int32_t{1})});
  EXPECT_EQ(Seen(), "");
  Frame();
  EXPECT_EQ(binder().LiveRefCount(), before);
  EXPECT_TRUE(GameEvent::Base().empty());
  Run("collectgarbage() collectgarbage()");
  EXPECT_TRUE(Eval("collectable[1] == nil").AsBool());
}

}  // namespace
