#include "host/LuaManager.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <stdexcept>

#include "core/AppConfig.h"
#include "core/GameEvent.h"
#include "content/ResDownLoadManager.h"
#include "device/GameHelpUtil.h"
#include "device/Util.h"
#include "engine/log.h"
#include "engine/time.h"
#include "net/NetScriptSink.h"
#include "net/NetWorkManager.h"
#include "lua/binder/binder.h"
#include "host/LuaFileManager.h"
#include "host/ObjectArray.h"
#include "host/ScriptCalls.h"
#include "lua/modules/pb/lua_pb.h"
#include "lua/modules/rapidjson/lua_rapidjson.h"

extern "C" int luaopen_lpeg(lua_State* L);

namespace script {

namespace {

std::mutex gRegistrarMutex;
LuaManager::BindingsRegistrar& Registrar() {
  static auto* registrar = new LuaManager::BindingsRegistrar();
  return *registrar;
}

LuaManager* gInstance = nullptr;

std::string ErrorText(lua_State* L, int idx) {
  size_t n = 0;
  const char* s = lua_tolstring(L, idx, &n);
  return s ? std::string(s, n) : std::string("(error object is not a string)");
}

// Delivers received game-server messages to the scripts' "CSToLuaSendNetMsg".
class HostNetSink final : public net::NetScriptSink {
 public:
  explicit HostNetSink(lua::Binder* binder) : binder_(binder) {}

  bool CallNetMsg(uint32_t msgId, const std::vector<uint8_t>& msgData, uint32_t res) override {
    if (!binder_) return false;
    lua_State* L = binder_->state();
    if (!handler_) {
      lua::detail::TopRestorer restore{L, lua_gettop(L)};
      if (lua_getglobal(L, "CSToLuaSendNetMsg") != LUA_TFUNCTION) return false;
      handler_ = binder_->Ref(L, -1);
    }
    std::string failure;
    {
      const int base = lua_gettop(L);
      lua::detail::TopRestorer restore{L, base};
      lua_pushcfunction(L, lua::TracebackHandler);
      lua_rawgeti(L, LUA_REGISTRYINDEX, handler_->id());
      lua_pushinteger(L, static_cast<lua_Integer>(msgId));
      lua_pushlstring(L, reinterpret_cast<const char*>(msgData.data()), msgData.size());
      lua_pushinteger(L, static_cast<lua_Integer>(res));
      if (lua_pcall(L, 3, 0, base + 1) != LUA_OK) failure = ErrorText(L, -1);
    }
    if (!failure.empty()) {
      std::string message, traceback;
      lua::SplitTraceback(failure, message, traceback);
      throw lua::ScriptError("CSToLuaSendNetMsg: " + message, traceback);
    }
    return true;
  }

  void ResetHandler() override { handler_.reset(); }
  void Detach() {
    handler_.reset();
    binder_ = nullptr;
  }

 private:
  lua::Binder* binder_;
  std::shared_ptr<lua::LuaRef> handler_;
};

// The one environment of the process. Reachable from here until CloseLuaEnv, so a process that
// simply ends leaves nothing behind that looks lost.
struct ProcessEnv {
  std::unique_ptr<lua::Binder> binder;
  LuaManager* owner = nullptr;
  std::shared_ptr<HostNetSink> netSink;
};
ProcessEnv* gEnv = nullptr;
int gRunScopes = 0;  // open LuaManager::RunScope objects

// require's searcher for the shell's loader: (name) -> chunk, chunk name | message.
int ShellSearcher(lua_State* L) {
  size_t n = 0;
  const char* s = luaL_checklstring(L, 1, &n);
  bool found = false;
  int status = LUA_OK;
  {
    std::string name(s, n);
    std::optional<eng::Bytes> bytes;
    try {
      bytes = LuaManager::CustomLoader(name);
    } catch (const std::exception& e) {
      eng::Log::Error("LuaManager.CustomLoader failed for '" + name + "': " + e.what());
    } catch (...) {
      eng::Log::Error("LuaManager.CustomLoader failed for '" + name + "'");
    }
    if (bytes) {
      found = true;
      const std::string chunkName = "@" + name;
      // Text only: compiled chunks are not verified by Lua and must never come from content.
      status = luaL_loadbufferx(L, reinterpret_cast<const char*>(bytes->data()), bytes->size(), chunkName.c_str(), "t");
      lua_pushlstring(L, name.data(), name.size());
    }
  }
  if (!found) {
    lua_pushfstring(L, "no shell script '%s'", lua_tostring(L, 1));
    return 1;
  }
  if (status != LUA_OK) {
    return luaL_error(L, "error loading module '%s' from the shell's loader:\n\t%s", lua_tostring(L, 1),
                      lua_tostring(L, -2));
  }
  return 2;
}

// load(chunk [, name [, mode [, env]]]) and loadfile(file [, mode [, env]]) with the mode always
// "t": compiled chunks are not verified by Lua, so none is ever loaded, whatever the script asks.
template <int ModeArg>
int TextOnly(lua_State* L) {
  if (lua_gettop(L) < ModeArg) lua_settop(L, ModeArg);
  lua_pushliteral(L, "t");
  lua_replace(L, ModeArg);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

int DofileDone(lua_State* L, int, lua_KContext) { return lua_gettop(L) - 1; }

// dofile([file]) of text chunks only.
int TextOnlyDofile(lua_State* L) {
  const char* fname = luaL_optstring(L, 1, nullptr);
  lua_settop(L, 1);
  if (luaL_loadfilex(L, fname, "t") != LUA_OK) return lua_error(L);
  lua_callk(L, 0, LUA_MULTRET, 0, &DofileDone);
  return DofileDone(L, 0, 0);
}

void ReplaceGlobal(lua_State* L, const char* name, lua_CFunction fn) {
  lua_getglobal(L, name);
  lua_pushcclosure(L, fn, 1);
  lua_setglobal(L, name);
}

// package.searchers = { preload, shell loader }. Lua's own file and C searchers are dropped: a
// module is what the shell's loader gives (loose files under the script folder or script
// bundles), never a file found on package.path or package.cpath (the working folder, the
// system's Lua folders), and never a native library. Every chunk is text.
void InstallLoader(lua_State* L) {
  lua::StackCheck check(L, 0, "InstallLoader");
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "searchers");
  lua_createtable(L, 2, 0);
  lua_rawgeti(L, -2, 1);
  lua_rawseti(L, -2, 1);
  lua_pushcfunction(L, &ShellSearcher);
  lua_rawseti(L, -2, 2);
  lua_setfield(L, -3, "searchers");
  lua_pop(L, 2);
  ReplaceGlobal(L, "load", &TextOnly<3>);
  ReplaceGlobal(L, "loadfile", &TextOnly<2>);
  lua_pushcfunction(L, &TextOnlyDofile);
  lua_setglobal(L, "dofile");
}

void OpenBuiltins(lua_State* L) {
  lua::StackCheck check(L, 0, "OpenBuiltins");
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "preload");
  lua_pushcfunction(L, &luaopen_lpeg);
  lua_setfield(L, -2, "lpeg");
  lua_pushcfunction(L, &luaopen_rapidjson);
  lua_setfield(L, -2, "rapidjson");
  lua_pop(L, 2);
  PreloadPbModules(L);
}

lua::LuaRef* AsLuaRef(eng::ScriptRef* r) { return dynamic_cast<lua::LuaRef*>(r); }

void InstallHooks(ProcessEnv& env) {
  app::GameEvent::SetScriptInvoker([](eng::ScriptRef& fn, const eng::ValueArray& args) {
    lua::LuaRef* ref = AsLuaRef(&fn);
    if (!ref) throw std::invalid_argument("not a script function");
    std::string error;
    if (!CallWithArguments(*ref, args, &error)) {
      eng::Log::Error("GameEvent script handler failed: " + error);
      throw lua::ScriptError(error, "");
    }
  });
  device::Util::SetTryFunctionCatchHook(
      [](const device::Util::LuaFunction& action, const device::Util::LuaFunction& onError, const eng::ValueArray& params) {
        lua::LuaRef* fn = AsLuaRef(action.get());
        if (!fn) return;
        std::string error;
        if (CallWithArguments(*fn, params, &error)) return;
        std::string message, traceback;
        lua::SplitTraceback(error, message, traceback);
        lua::LuaRef* handler = AsLuaRef(onError.get());
        if (!handler) {
          eng::Log::Error("TryFunctionCatch: " + error);
          return;
        }
        std::string second;
        if (!CallWithArguments(*handler, {eng::Value(message)}, &second))
          eng::Log::Error("TryFunctionCatch error handler failed: " + second);
      });
  device::GameHelpUtil::SetLoadPBFileHook(
      [](const std::string& path) { return LuaFileManager::Instance()->LoadPBFile(path); });
  env.netSink = std::make_shared<HostNetSink>(env.binder.get());
  net::NetWorkManager::Instance()->SetScriptSink(env.netSink);
}

void RemoveHooks(ProcessEnv& env) {
  app::GameEvent::SetScriptInvoker({});
  device::Util::SetTryFunctionCatchHook({});
  if (env.netSink) {
    env.netSink->Detach();
    if (auto* nm = net::NetWorkManager::InstanceIfCreated(); nm && nm->scriptSink() == env.netSink)
      nm->SetScriptSink(nullptr);
  }
}

std::shared_ptr<lua::LuaRef> GlobalFunction(lua::Binder& binder, const char* name) {
  lua_State* L = binder.state();
  lua::detail::TopRestorer restore{L, lua_gettop(L)};
  if (lua_getglobal(L, name) != LUA_TFUNCTION) return nullptr;
  return binder.Ref(L, -1);
}

[[gnu::noinline]] void ReportFrameError(lua_State* L, const char* prefix) {
  std::string message, traceback;
  lua::SplitTraceback(ErrorText(L, -1), message, traceback);
  lua_pop(L, 1);
  eng::Log::Error(prefix + message + "\n" + traceback);
}

}  // namespace

std::string QuoteLuaString(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('\'');
  for (unsigned char c : text) {
    if (c == '\'' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03u", static_cast<unsigned>(c));
      out += buf;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  out.push_back('\'');
  return out;
}

void LuaManager::SetBindingsRegistrar(BindingsRegistrar registrar) {
  std::lock_guard lock(gRegistrarMutex);
  Registrar() = std::move(registrar);
}

bool LuaManager::HasBindingsRegistrar() {
  std::lock_guard lock(gRegistrarMutex);
  return static_cast<bool>(Registrar());
}

LuaManager::LuaManager() { gInstance = this; }

LuaManager::~LuaManager() {
  if (gInstance == this) gInstance = nullptr;
  if (gEnv && gEnv->owner == this) gEnv->owner = nullptr;
}

LuaManager* LuaManager::Instance() { return gInstance; }

lua_State* LuaManager::GetLuaState() const { return luaEnv ? luaEnv->state() : nullptr; }

bool LuaManager::CreateLuaEnv() {
  if (luaEnv) return true;
  if (gEnv) {
    // One environment per process. It may be running the very script that asked for a new one,
    // so it is never replaced: when its manager is gone (destroyed) this one takes it over, else
    // this one is refused.
    if (LuaManager* old = gEnv->owner; old && !old->IsAlive()) {
      old->luaUpdate.reset();
      old->luaLateUpdate.reset();
      old->luaFixedUpdate.reset();
      old->luaEnv = nullptr;
      gEnv->owner = nullptr;
    }
    if (!gEnv->owner) {
      gEnv->owner = this;
      luaEnv = gEnv->binder.get();
      if (gEnv->netSink) gEnv->netSink->ResetHandler();
      return true;
    }
    const eng::GameObject* holder = gEnv->owner->gameObject();
    eng::Log::Error("LuaManager: the process's Lua environment belongs to the LuaManager on '" +
                    (holder ? holder->name() : std::string("?")) + "'; no second environment is made");
    return false;
  }
  std::unique_ptr<lua::Binder> binder;
  try {
    binder = std::make_unique<lua::Binder>();
  } catch (const std::exception& e) {
    eng::Log::Error(std::string("LuaManager: the Lua state could not be created: ") + e.what());
    return false;
  }
  lua_State* L = binder->state();
  InstallLoader(L);
  OpenBuiltins(L);
  RegisterObjectArray(*binder);

  BindingsRegistrar registrar;
  {
    std::lock_guard lock(gRegistrarMutex);
    registrar = Registrar();
  }
  if (registrar) {
    try {
      registrar(L);
    } catch (const std::exception& e) {
      eng::Log::Error(std::string("LuaManager: registering the shell's classes failed: ") + e.what());
    }
  } else {
    eng::Log::Warning("LuaManager: no bindings registrar is installed; scripts see no shell classes");
  }
  lua_settop(L, 0);

  gEnv = new ProcessEnv();
  gEnv->binder = std::move(binder);
  gEnv->owner = this;
  luaEnv = gEnv->binder.get();
  InstallHooks(*gEnv);
  return true;
}

void LuaManager::BindFrameFunctions() {
  if (!luaEnv) return;
  luaUpdate = GlobalFunction(*luaEnv, "Update");
  luaLateUpdate = GlobalFunction(*luaEnv, "LateUpdate");
  luaFixedUpdate = GlobalFunction(*luaEnv, "FixedUpdate");
}

void LuaManager::InitLuaEnv() {
  if (luaEnv) {
    eng::Log::Warning("LuaManager: InitLuaEnv called again; the environment already runs");
    return;
  }
  if (!CreateLuaEnv()) {
    eng::Log::Error("InitLuaEnv failed!");
    return;
  }
  LoadScript("FrameWork/Base/BaseRequire");
  BindFrameFunctions();
}

bool LuaManager::IsEnvRunning() {
  if (!gEnv) return false;
  if (gRunScopes > 0) return true;
  lua_Debug ar;
  return lua_getstack(gEnv->binder->state(), 0, &ar) != 0;
}

LuaManager::RunScope::RunScope() { ++gRunScopes; }
LuaManager::RunScope::~RunScope() { --gRunScopes; }

bool LuaManager::CloseLuaEnv() {
  ProcessEnv* env = gEnv;
  if (!env) return true;
  if (IsEnvRunning()) {
    eng::Log::Error("LuaManager: the Lua environment is running code; it is not closed");
    return false;
  }
  gEnv = nullptr;
  RemoveHooks(*env);
  if (LuaManager* owner = env->owner) {
    owner->luaUpdate.reset();
    owner->luaLateUpdate.reset();
    owner->luaFixedUpdate.reset();
    owner->luaEnv = nullptr;
  }
  delete env;
  return true;
}

std::optional<eng::ValueArray> LuaManager::SafeDoString(std::string_view scriptContent, std::string_view chunkName) {
  static const eng::ValueArray kNoArgs;
  return SafeDoString(scriptContent, chunkName, kNoArgs);
}

std::optional<eng::ValueArray> LuaManager::SafeDoString(std::string_view scriptContent, std::string_view chunkName,
                                                        const eng::ValueArray& args) {
  if (!luaEnv) return std::nullopt;
  lua_State* L = luaEnv->state();
  std::string failure;
  eng::ValueArray results;
  bool ok = false;
  {
    const int base = lua_gettop(L);
    lua::detail::TopRestorer restore{L, base};
    lua_pushcfunction(L, lua::TracebackHandler);
    const std::string name(chunkName);
    int rc = luaL_loadbufferx(L, scriptContent.data(), scriptContent.size(), name.c_str(), "t");
    if (rc == LUA_OK && !lua_checkstack(L, static_cast<int>(args.size()) + LUA_MINSTACK)) {
      lua_pushliteral(L, "too many arguments for the chunk");
      rc = LUA_ERRMEM;
    }
    if (rc == LUA_OK) {
      for (const eng::Value& v : args) lua::Stack<eng::Value>::Push(L, v);
      rc = lua_pcall(L, static_cast<int>(args.size()), LUA_MULTRET, base + 1);
    }
    if (rc != LUA_OK) {
      failure = ErrorText(L, -1);
    } else {
      const int top = lua_gettop(L);
      results.reserve(static_cast<size_t>(top - base - 1));
      for (int i = base + 2; i <= top; ++i) results.push_back(lua::Stack<eng::Value>::Get(L, i));
      ok = true;
    }
  }
  if (!ok) {
    std::string message, traceback;
    lua::SplitTraceback(failure, message, traceback);
    eng::Log::Error("ScriptError: " + std::string(scriptContent) + "\n" + message + "\n" + traceback);
    return std::nullopt;
  }
  return results;
}

std::optional<eng::ValueArray> LuaManager::LoadScript(std::string_view scriptName) {
  return SafeDoString("require(" + QuoteLuaString(scriptName) + ")", "chunk");
}

std::optional<eng::ValueArray> LuaManager::LoadOutsideFile(const std::string& file_path) {
  const std::string text = device::Util::GetFileText(file_path);
  return SafeDoString(text, "chunk");
}

void LuaManager::StartLogin(std::function<void()> login_ok) {
  onLoginOk = std::move(login_ok);
  LoadScript("LuaMain");
  SafeDoString("LuaMain()", "chunk");
}

void LuaManager::OnLoginOk() {
  eng::Log::Info("LuaManager.OnLoginOk");
  auto callback = std::move(onLoginOk);
  onLoginOk = nullptr;
  if (callback) callback();
}

std::optional<eng::Bytes> LuaManager::CustomLoader(std::string& name) {
  if (!LuaFileManager::IsAcceptableName(name, "module")) return std::nullopt;
  if (!app::AppConfig::LuaBundleMode) {
    std::string rel = name;
    std::replace(rel.begin(), rel.end(), '.', '/');
    rel += ".lua";
    name = rel;
    std::string dir = app::AppConfig::LuaAssetsDir();
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
    return device::Util::GetFileBytes(dir + rel);
  }
  const std::string contentRoot = app::AppConfig::DataPath() + app::AppConfig::OsDir();
  if (name.find(contentRoot) != std::string::npos) {
    name += ".lua";
    return device::Util::GetFileBytes(name);
  }
  return LuaFileManager::Instance()->ReadFile(name);
}

// Inlined into the three callers, so the argument count is a constant there.
[[gnu::always_inline]] inline void LuaManager::CallFrameFunction(const lua::LuaRef& fn, int nargs, double a, double b, const char* errorPrefix) {
  lua_State* L = luaEnv->state();
  lua_pushcfunction(L, lua::TracebackHandler);
  lua_rawgeti(L, LUA_REGISTRYINDEX, fn.id());
  if (nargs > 0) lua_pushnumber(L, a);
  if (nargs > 1) lua_pushnumber(L, b);
  if (lua_pcall(L, nargs, 0, -nargs - 2) != LUA_OK) ReportFrameError(L, errorPrefix);
  lua_pop(L, 1);
}

void LuaManager::Update() {
  if (!luaEnv) return;
  if (luaEnv->HasPendingReleases()) luaEnv->Housekeeping();
  if (luaUpdate)
    CallFrameFunction(*luaUpdate, 2, eng::Time::deltaTime(), eng::Time::unscaledDeltaTime(), "luaUpdate err : ");
}

void LuaManager::LateUpdate() {
  if (luaEnv && luaLateUpdate) CallFrameFunction(*luaLateUpdate, 0, 0, 0, "luaLateUpdate err : ");
}

void LuaManager::FixedUpdate() {
  if (luaEnv && luaFixedUpdate)
    CallFrameFunction(*luaFixedUpdate, 1, eng::Time::fixedDeltaTime(), 0, "luaFixedUpdate err : ");
}

void LuaManager::OnDisable() {
  if (luaEnv) LoadScript("FrameWork/Base/LuaDispose");
}

void LuaManager::OnDestroy() {
  if (auto* downloads = content::ResDownLoadManager::InstanceIfCreated()) downloads->Abort();
}

}  // namespace script
