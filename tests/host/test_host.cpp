// The script host: start-up, the per-frame calls and their error lines, SafeDoString, LoadScript,
// LoadOutsideFile, the login hand-off, the dispose module, and scripts that fail at each entry
// point while the shell goes on.
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/time.h"
#include "tests/host/host_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using hosttest::HostTest;
using testsupport::LogCapture;
using script::LuaManager;

// "prefix" + message + "\n" + traceback, the traceback starting with "stack traceback:".
void ExpectFrameError(const std::string& line, const std::string& prefix, const std::string& message) {
  ASSERT_EQ(line.rfind(prefix + message + "\nstack traceback:", 0), 0u) << line;
}

TEST_F(HostTest, BeforeInitNothingRuns) {
  LogCapture log;
  EXPECT_EQ(manager->GetLuaEnv(), nullptr);
  EXPECT_FALSE(manager->SafeDoString("return 1", "chunk"));
  EXPECT_FALSE(manager->LoadScript("anything"));
  Frame();
  Frame();
  EXPECT_TRUE(log.errors().empty());
}

TEST_F(HostTest, FrameFunctionsGetTheirTimeSteps) {
  Init(R"(
    calls = {}
    function Update(dt, udt) calls[#calls + 1] = {'Update', dt, udt} end
    function FixedUpdate(fdt) calls[#calls + 1] = {'FixedUpdate', fdt} end
  )");
  EXPECT_TRUE(manager->HasUpdate());
  EXPECT_TRUE(manager->HasFixedUpdate());
  EXPECT_FALSE(manager->HasLateUpdate());
  // Defined after the lookup: never called.
  Run("function LateUpdate() calls[#calls + 1] = {'LateUpdate'} end");

  eng::Time::SetTimeScale(0.5);
  engine.Step(0.1);  // scaled 0.05: two fixed steps of 0.02
  eng::Time::SetTimeScale(1);
  EXPECT_EQ(Eval("#calls").AsInt(), 3);
  EXPECT_EQ(Eval("calls[1][1]").AsText(), "FixedUpdate");
  EXPECT_DOUBLE_EQ(Eval("calls[1][2]").AsDouble(), 0.02);
  EXPECT_EQ(Eval("calls[2][1]").AsText(), "FixedUpdate");
  EXPECT_EQ(Eval("calls[3][1]").AsText(), "Update");
  EXPECT_NEAR(Eval("calls[3][2]").AsDouble(), 0.05, 1e-12);
  EXPECT_NEAR(Eval("calls[3][3]").AsDouble(), 0.1, 1e-12);
  Frame();
  EXPECT_EQ(Eval("calls[#calls][1]").AsText(), "Update");
  EXPECT_EQ(Eval("(function() for _, c in ipairs(calls) do if c[1] == 'LateUpdate' then return true end end return false end)()").AsBool(), false);
}

// Each per-frame function that raises is logged with its own prefix, once per frame, and called
// again the next frame; a failing Update does not stop LateUpdate in the same frame.
TEST_F(HostTest, FrameErrorsAreLoggedEachFrame) {
  struct Case {
    const char* failing;
    const char* prefix;
  };
  const Case cases[] = {
      {"Update", "luaUpdate err : "},
      {"LateUpdate", "luaLateUpdate err : "},
      {"FixedUpdate", "luaFixedUpdate err : "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failing);
    LuaManager::CloseLuaEnv();
    const std::string f = c.failing;
    auto body = [&](const std::string& name) {
      return "function " + name + "() counts." + name + " = counts." + name + " + 1 " +
             (f == name ? "error('broke ' .. counts." + name + ")" : std::string()) + " end\n";
    };
    Init("counts = {Update = 0, LateUpdate = 0, FixedUpdate = 0}\n" + body("Update") + body("LateUpdate") +
         body("FixedUpdate"));
    const int line = f == "Update" ? 2 : f == "LateUpdate" ? 3 : 4;
    LogCapture log;
    engine.Step(0.02);  // one fixed step, one Update, one LateUpdate
    engine.Step(0.02);
    EXPECT_EQ(Eval("counts.Update").AsInt(), 2);
    EXPECT_EQ(Eval("counts.LateUpdate").AsInt(), 2);
    EXPECT_EQ(Eval("counts.FixedUpdate").AsInt(), 2);
    auto errors = log.errors();
    ASSERT_EQ(errors.size(), 2u);
    const std::string where = "FrameWork/Base/BaseRequire.lua:" + std::to_string(line) + ": broke ";
    ExpectFrameError(errors[0], c.prefix, where + "1");
    ExpectFrameError(errors[1], c.prefix, where + "2");
    EXPECT_NE(errors[0].find("BaseRequire.lua:" + std::to_string(line) + ": in function '" + f + "'"), std::string::npos)
        << errors[0];
    EXPECT_EQ(lua_gettop(L()), 0);
  }
}

TEST_F(HostTest, OnlyTheDefinedFrameFunctionsRun) {
  Init("n = 0 function Update() n = n + 1 end");
  EXPECT_FALSE(manager->HasFixedUpdate());
  EXPECT_FALSE(manager->HasLateUpdate());
  LogCapture log;
  engine.Step(0.05);
  Frame();
  EXPECT_EQ(Eval("n").AsInt(), 2);
  EXPECT_TRUE(log.errors().empty());
}

TEST_F(HostTest, SafeDoStringResultsAndFailures) {
  Init("");
  auto r = manager->SafeDoString("return 1, 'two', 3.5, nil, true", "chunk");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->size(), 5u);
  EXPECT_EQ((*r)[0].AsInt(), 1);
  EXPECT_EQ((*r)[1].AsText(), "two");
  EXPECT_DOUBLE_EQ((*r)[2].AsDouble(), 3.5);
  EXPECT_TRUE((*r)[3].IsNone());
  EXPECT_TRUE((*r)[4].AsBool());
  auto empty = manager->SafeDoString("local x = 1", "chunk");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());

  struct Case {
    const char* text;
    const char* message;  // the error message line
    bool traceback;       // a text that does not compile never ran: no stack to show
  };
  const Case cases[] = {
      {"error('bad thing')", "[string \"chunk\"]:1: bad thing", true},
      {"local x = = 1", "[string \"chunk\"]:1: unexpected symbol near '='", false},
      {"local t = nil\nreturn t.field", "[string \"chunk\"]:2: attempt to index a nil value (local 't')", true},
      {"error({})", "(error object is a table value)", true},
  };
  for (const auto& c : cases) {
    LogCapture log;
    EXPECT_FALSE(manager->SafeDoString(c.text, "chunk")) << c.text;
    auto errors = log.errors();
    ASSERT_EQ(errors.size(), 1u) << c.text;
    // Three parts on their own lines: the exception with the script text, the message, the traceback.
    const std::string head = std::string("ScriptError: ") + c.text + "\n" + c.message + "\n";
    EXPECT_EQ(errors[0].rfind(head, 0), 0u) << errors[0];
    EXPECT_EQ(errors[0].find("stack traceback:", head.size()) == head.size(), c.traceback) << errors[0];
    EXPECT_EQ(lua_gettop(L()), 0);
  }
  // Another chunk name shows in the message.
  LogCapture log;
  EXPECT_FALSE(manager->SafeDoString("error('x')", "mychunk"));
  ASSERT_EQ(log.errors().size(), 1u);
  EXPECT_NE(log.errors()[0].find("[string \"mychunk\"]:1: x"), std::string::npos);
}

TEST_F(HostTest, LoadScriptRunsAModuleOnce) {
  Script("game/Counter.lua", "loads = (loads or 0) + 1 return {value = 7}");
  Init("");
  auto first = manager->LoadScript("game.Counter");
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->empty());  // a bare require statement returns nothing
  auto second = manager->LoadScript("game/Counter");
  ASSERT_TRUE(second);
  EXPECT_EQ(Eval("loads").AsInt(), 2);  // two spellings: two package.loaded keys
  manager->LoadScript("game.Counter");
  EXPECT_EQ(Eval("loads").AsInt(), 2);

  LogCapture log;
  EXPECT_FALSE(manager->LoadScript("game.Missing"));
  ASSERT_EQ(log.errors().size(), 1u);
  EXPECT_EQ(log.errors()[0].rfind("ScriptError: require('game.Missing')\n", 0), 0u) << log.errors()[0];
  EXPECT_NE(log.errors()[0].find("module 'game.Missing' not found"), std::string::npos);
  // The name stays a name: quotes cannot break out of the chunk.
  log.Clear();
  EXPECT_FALSE(manager->LoadScript("x') injected = true --"));
  EXPECT_TRUE(Eval("injected == nil").AsBool());
}

TEST_F(HostTest, LoadOutsideFile) {
  Init("");
  testsupport::WriteFile(dir.str() + "/outside.lua", "\xEF\xBB\xBFoutside = 'ran' return 5");
  auto r = manager->LoadOutsideFile(dir.str() + "/outside.lua");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ((*r)[0].AsInt(), 5);
  EXPECT_EQ(Eval("outside").AsText(), "ran");
  // Read failures are not caught here.
  EXPECT_THROW(manager->LoadOutsideFile(dir.str() + "/none.lua"), std::runtime_error);
  // A script failure is: logged, none.
  testsupport::WriteFile(dir.str() + "/bad.lua", "error('outside broke')");
  LogCapture log;
  EXPECT_FALSE(manager->LoadOutsideFile(dir.str() + "/bad.lua"));
  ASSERT_EQ(log.errors().size(), 1u);
  EXPECT_NE(log.errors()[0].find("[string \"chunk\"]:1: outside broke"), std::string::npos);
}

TEST_F(HostTest, StartLoginAndOnLoginOk) {
  Script("LuaMain.lua", "function LuaMain() started = (started or 0) + 1 LuaManager.Instance:OnLoginOk() end");
  Init("");
  LogCapture log;
  int called = 0;
  manager->StartLogin([&] { ++called; });
  EXPECT_EQ(called, 1);
  EXPECT_EQ(Eval("started").AsInt(), 1);
  EXPECT_EQ(log.CountContaining("LuaManager.OnLoginOk"), 1);
  // The callback was cleared: a second OnLoginOk only logs.
  manager->OnLoginOk();
  EXPECT_EQ(called, 1);
  EXPECT_EQ(log.CountContaining("LuaManager.OnLoginOk"), 2);
  EXPECT_TRUE(log.errors().empty());
}

TEST_F(HostTest, OnLoginOkWithoutCallbackOnlyLogs) {
  LogCapture log;
  manager->OnLoginOk();
  auto lines = log.entries();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, eng::LogLevel::Info);
}

TEST_F(HostTest, DisposeModuleRunsOnceWhenTheHostIsDisabled) {
  Script("FrameWork/Base/LuaDispose.lua", "disposed = (disposed or 0) + 1");
  Init("");
  host->SetActive(false);
  EXPECT_EQ(Eval("disposed").AsInt(), 1);
  host->SetActive(true);
  host->SetActive(false);
  EXPECT_EQ(Eval("disposed").AsInt(), 1);
}

TEST_F(HostTest, FailingDisposeModuleIsLoggedAndTheShellGoesOn) {
  Script("FrameWork/Base/LuaDispose.lua", "error('dispose broke')");
  Init("ticks = 0 function Update() ticks = ticks + 1 end");
  LogCapture log;
  host->SetActive(false);
  auto errors = log.errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("ScriptError: require('FrameWork/Base/LuaDispose')\n"
                            "FrameWork/Base/LuaDispose.lua:1: dispose broke\nstack traceback:", 0), 0u)
      << errors[0];
  host->SetActive(true);
  Frame();
  EXPECT_EQ(Eval("ticks").AsInt(), 1);
}

TEST_F(HostTest, BuiltinModulesAndLoaderFromScripts) {
  Script("tools/Echo.lua", "return 'echo'");
  Init("");
  EXPECT_EQ(Eval("type(require('lpeg').P)").AsText(), "function");
  EXPECT_EQ(Eval("type(require('pb').encode)").AsText(), "function");
  EXPECT_EQ(Eval("require('rapidjson').encode({1, 2})").AsText(), "[1,2]");
  auto r = Run("return LuaManager.CustomLoader('tools.Echo')");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].AsText(), "return 'echo'");
  EXPECT_EQ(r[1].AsText(), "tools/Echo.lua");
  EXPECT_TRUE(Eval("LuaManager.CustomLoader('tools.None') == nil").AsBool());
  EXPECT_TRUE(Eval("LuaManager.Instance:GetLuaEnv() == _G").AsBool());
  EXPECT_EQ(Eval("LuaManager.Instance:SafeDoString('return 6 * 7')[1]").AsInt(), 42);
}

// A second LuaManager asked for an environment while a script of the first runs (what
// GameManager.Instance.luaMar:InitLuaEnv() does from a script in a world with two managers): the
// running environment is neither replaced nor closed, the second manager is refused with a log
// line, and closing the environment from inside the running script is refused too. Once the first
// manager is gone, the second one takes the environment over.
TEST_F(HostTest, ASecondEnvironmentIsRefusedAndTheRunningOneStays) {
  Init("kept = 'alive'");
  auto second = eng::GameObject::Create("Second")->AddComponent<LuaManager>();
  bool closed = true;
  binder().SetGlobal("StartSecond", std::function<void()>([&] {
    second->InitLuaEnv();
    closed = LuaManager::CloseLuaEnv();
  }));
  LogCapture log;
  auto r = Run("StartSecond(); local t = {} for i = 1, 1000 do t[i] = tostring(i) end; collectgarbage(); return kept, #t");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].AsText(), "alive");
  EXPECT_EQ(r[1].AsInt(), 1000);
  EXPECT_FALSE(closed);
  EXPECT_EQ(second->GetLuaEnv(), nullptr);
  EXPECT_EQ(log.errors(), (std::vector<std::string>{
                              "LuaManager: the process's Lua environment belongs to the LuaManager on 'GameManager'; "
                              "no second environment is made",
                              "InitLuaEnv failed!",
                              "LuaManager: the Lua environment is running code; it is not closed"}));
  Frame();
  EXPECT_EQ(Eval("kept").AsText(), "alive");

  // Outside any call the environment closes; a manager whose owner is gone takes one over.
  EXPECT_FALSE(LuaManager::IsEnvRunning());
  lua::Binder* env = manager->GetLuaEnv();
  eng::Object::DestroyImmediate(manager);
  manager.reset();
  second->InitLuaEnv();
  EXPECT_EQ(second->GetLuaEnv(), env);
  auto kept = second->SafeDoString("return kept");
  ASSERT_TRUE(kept);
  EXPECT_EQ((*kept)[0].AsText(), "alive");
  EXPECT_TRUE(LuaManager::CloseLuaEnv());
  EXPECT_EQ(second->GetLuaEnv(), nullptr);
}

TEST_F(HostTest, InitTwiceDoesNotRunTheFrameworkAgain) {
  Init("inits = (inits or 0) + 1");
  LogCapture log;
  manager->InitLuaEnv();
  EXPECT_EQ(Eval("inits").AsInt(), 1);
  EXPECT_EQ(log.warnings().size(), 1u);
}

// A framework module that is missing, does not compile or raises: logged, the environment stays
// usable, and the per-frame functions defined before a raise are still found.
TEST_F(HostTest, FrameworkModuleFailuresAreLoggedAndTheShellGoesOn) {
  struct Case {
    const char* text;  // nullptr: no module file
    const char* logged;
    bool hasUpdate;
  };
  const Case cases[] = {
      {nullptr, "module 'FrameWork/Base/BaseRequire' not found", false},
      {"function Update( end", "error loading module 'FrameWork/Base/BaseRequire' from the shell's loader", false},
      {"function Update() ticks = (ticks or 0) + 1 end\nerror('framework broke')",
       "FrameWork/Base/BaseRequire.lua:2: framework broke", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logged);
    LuaManager::CloseLuaEnv();
    std::filesystem::remove(LuaDir() + "FrameWork/Base/BaseRequire.lua");
    if (c.text) Script("FrameWork/Base/BaseRequire.lua", c.text);
    LogCapture log;
    manager->InitLuaEnv();
    ASSERT_NE(manager->GetLuaEnv(), nullptr);
    auto errors = log.errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("ScriptError: require('FrameWork/Base/BaseRequire')\n", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find(c.logged), std::string::npos) << errors[0];
    EXPECT_EQ(manager->HasUpdate(), c.hasUpdate);
    Frame();
    EXPECT_EQ(Eval("1 + 1").AsInt(), 2);
    if (c.hasUpdate) {
      EXPECT_EQ(Eval("ticks").AsInt(), 1);
    }
  }
}

TEST_F(HostTest, LoginModuleFailuresAreLogged) {
  Script("LuaMain.lua", "function LuaMain() error('login broke') end");
  Init("");
  LogCapture log;
  bool called = false;
  manager->StartLogin([&] { called = true; });
  EXPECT_FALSE(called);
  auto errors = log.errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("ScriptError: LuaMain()\nLuaMain.lua:1: login broke\nstack traceback:", 0), 0u) << errors[0];
  Frame();
}

}  // namespace
