#include "host/ScriptRunner.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "engine/application.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "net/NetComponent.h"
#include "net/NetWorkManager.h"
#include "lua/binder/binder.h"
#include "host/LuaManager.h"

namespace script {

namespace {

using Clock = std::chrono::steady_clock;

// The helpers of the Runner table, on top of Runner.Now (seconds on a steady clock).
constexpr const char* kPrelude = R"lua(
local Runner = ...
function Runner.Frame() return coroutine.yield() end
function Runner.Wait(seconds)
  local untilTime = Runner.Now() + (seconds or 0)
  repeat coroutine.yield() until Runner.Now() >= untilTime
end
function Runner.WaitUntil(condition, timeout)
  local start = Runner.Now()
  while not condition() do
    if timeout and Runner.Now() - start >= timeout then return false end
    coroutine.yield()
  end
  return true
end
)lua";

int Now(lua_State* L) {
  static const Clock::time_point start = Clock::now();
  lua_pushnumber(L, std::chrono::duration<double>(Clock::now() - start).count());
  return 1;
}

bool ReadWhole(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return false;
  out = ss.str();
  return true;
}

std::string ErrorAt(lua_State* L, int idx) {
  size_t n = 0;
  const char* s = lua_tolstring(L, idx, &n);
  return s ? std::string(s, n) : std::string("(error object is not a string)");
}

// The exit status a finished chunk's first result stands for.
int StatusOf(lua_State* co, int nres) {
  if (nres == 0) return 0;
  const int first = lua_gettop(co) - nres + 1;
  switch (lua_type(co, first)) {
    case LUA_TNIL: return 0;
    case LUA_TBOOLEAN: return lua_toboolean(co, first) ? 0 : kRunScriptFailed;
    case LUA_TNUMBER: {
      const double d = lua_tonumber(co, first);
      return std::isfinite(d) ? static_cast<int>(d) : kRunScriptFailed;
    }
    default:
      eng::Log::Warning(std::string("script runner: the script returned a ") + luaL_typename(co, first) +
                        ", which is no status; exiting with 1");
      return kRunScriptFailed;
  }
}

}  // namespace

// The bare world: the runner's own host object.
std::shared_ptr<LuaManager> BareWorld() {
  auto host = eng::GameObject::Create("LuaRunner");
  eng::GameObject::DontDestroyOnLoad(host);
  auto manager = host->AddComponent<LuaManager>();
  host->AddComponent<net::NetComponent>();
  net::NetWorkManager::Instance()->OnStart();
  return manager;
}

// A failure of the file: message (file:line: text) and traceback, at error level.
void ReportScriptError(const std::string& text) { eng::Log::Error(text); }

int RunScriptFile(const std::string& path, const std::vector<std::string>& args, const RunOptions& options) {
  const double timeLimitSeconds = options.timeLimitSeconds;
  std::string source;
  if (!ReadWhole(path, source)) {
    ReportScriptError("script runner: cannot read '" + path + "'");
    return kRunCannotRead;
  }

  eng::Engine engine;
  struct Cleanup {
    ~Cleanup() {
      if (auto* nm = net::NetWorkManager::InstanceIfCreated()) nm->DisConnect(0);
      LuaManager::CloseLuaEnv();
    }
  } cleanup;

  const std::shared_ptr<LuaManager> manager = options.world ? options.world() : BareWorld();
  if (!manager || !manager->CreateLuaEnv()) {
    eng::Log::Error("InitLuaEnv failed!");
    return kRunScriptFailed;
  }
  lua_State* L = manager->GetLuaState();

  // Runner table, arg table.
  lua_newtable(L);
  lua_pushcfunction(L, &Now);
  lua_setfield(L, -2, "Now");
  lua_createtable(L, static_cast<int>(args.size()), 1);
  for (size_t i = 0; i < args.size(); ++i) {
    lua_pushlstring(L, args[i].data(), args[i].size());
    lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
  }
  lua_pushvalue(L, -1);
  lua_setfield(L, -3, "args");
  lua_pushlstring(L, path.data(), path.size());
  lua_rawseti(L, -2, 0);
  lua_setglobal(L, "arg");
  lua_pushvalue(L, -1);
  lua_setglobal(L, "Runner");
  if (luaL_loadbufferx(L, kPrelude, std::char_traits<char>::length(kPrelude), "=runner", "t") != LUA_OK) {
    eng::Log::Error("script runner: " + ErrorAt(L, -1));
    return kRunScriptFailed;
  }
  lua_insert(L, -2);
  if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
    eng::Log::Error("script runner: " + ErrorAt(L, -1));
    return kRunScriptFailed;
  }

  // The file, as a coroutine kept in the registry.
  lua_State* co = lua_newthread(L);
  const int coRef = luaL_ref(L, LUA_REGISTRYINDEX);
  if (luaL_loadbufferx(co, source.data(), source.size(), ("@" + path).c_str(), "t") != LUA_OK) {
    ReportScriptError("script runner: " + ErrorAt(co, -1));
    luaL_unref(L, LUA_REGISTRYINDEX, coRef);
    return kRunScriptFailed;
  }
  for (const auto& a : args) lua_pushlstring(co, a.data(), a.size());
  int pendingArgs = static_cast<int>(args.size());

  const Clock::time_point start = Clock::now();
  const auto frame = std::chrono::duration<double>(1.0 / 60.0);
  Clock::time_point last = start;
  bool firstSlice = true;
  int status = 0;
  for (;;) {
    int nres = 0;
    int rc;
    {
      LuaManager::RunScope running;
      rc = lua_resume(co, L, pendingArgs, &nres);
    }
    pendingArgs = 0;
    bool done = false;
    if (rc == LUA_OK) {
      status = StatusOf(co, nres);
      done = true;
    } else if (rc == LUA_YIELD) {
      lua_pop(co, nres);
    } else {
      const std::string message = ErrorAt(co, -1);
      luaL_traceback(L, co, nullptr, 0);
      const std::string traceback = ErrorAt(L, -1);
      lua_pop(L, 1);
      ReportScriptError("script runner: " + message + "\n" + traceback);
      status = kRunScriptFailed;
      done = true;
    }
    if (firstSlice) {
      manager->BindFrameFunctions();
      firstSlice = false;
    }
    if (eng::Application::quitRequested()) {
      status = eng::Application::exitCode();
      done = true;
    }
    if (done) break;

    // One frame, paced in real time.
    const Clock::time_point due = last + std::chrono::duration_cast<Clock::duration>(frame);
    if (Clock::now() < due) std::this_thread::sleep_until(due);
    if (options.beforeFrame && !options.beforeFrame()) break;
    const Clock::time_point now = Clock::now();
    engine.Step(std::chrono::duration<double>(now - last).count());
    last = now;
    if (options.afterFrame) options.afterFrame();
    if (eng::Application::quitRequested()) {
      status = eng::Application::exitCode();
      break;
    }
    if (std::chrono::duration<double>(Clock::now() - start).count() >= timeLimitSeconds) {
      eng::Log::Error("script runner: '" + path + "' did not finish within " + std::to_string(timeLimitSeconds) + " s");
      status = kRunTimedOut;
      break;
    }
  }
  luaL_unref(L, LUA_REGISTRYINDEX, coRef);
  return status;
}

}  // namespace script
