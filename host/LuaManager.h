// The script host: the scene component that owns the one Lua environment of the process, starts
// the scripts, calls their per-frame entry points and runs script text for the rest of the shell.
//
//   InitLuaEnv      creates the environment: the shell's module loader (CustomLoader) and the
//                   built-in modules "lpeg", "pb" (with its submodules and "protoc") and
//                   "rapidjson", the bindings (see SetBindingsRegistrar), then requires
//                   "FrameWork/Base/BaseRequire" and looks up the globals "Update", "LateUpdate"
//                   and "FixedUpdate" once.
//   per frame       Update: the binder's housekeeping, then Update(deltaTime, unscaledDeltaTime);
//                   LateUpdate: LateUpdate(); each physics step: FixedUpdate(fixedDeltaTime).
//                   Failures are logged ("luaUpdate err : " message "\n" traceback, and so on)
//                   and the next frame calls again.
//   SafeDoString    runs text as one chunk; none (and an error log line) on failure.
//   disabled        requires "FrameWork/Base/LuaDispose" (once, since it goes through require).
//   destroyed       tells the resource downloader to abort. The environment stays: it ends with
//                   the process (CloseLuaEnv closes it earlier, for tests and the script runner).
//
// The environment is process-wide and there is only one: it outlives the component, so script
// objects of other components still work while the scene is torn down. A second LuaManager does
// not make a second environment: its InitLuaEnv is refused with an error line while the first
// manager is alive (once the first has been destroyed, the next one takes the environment over).
// The environment is never closed while Lua code runs in it (CloseLuaEnv refuses then). Every
// chunk is text: require has only package.preload and the shell's loader, and load, loadfile and
// dofile take text chunks only. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/object.h"
#include "engine/value.h"

struct lua_State;

namespace lua {
class Binder;
class LuaRef;
}  // namespace lua

namespace script {

class LuaManager : public eng::Behaviour {
 public:
  // Registers the shell's classes with a new environment. The host sits below the classes it
  // exposes, so the top layer (the player, tests, tools) installs the registrar; without one the
  // scripts get the standard library, the built-in modules and the host's own helpers only.
  using BindingsRegistrar = std::function<void(lua_State*)>;
  static void SetBindingsRegistrar(BindingsRegistrar registrar);
  static bool HasBindingsRegistrar();

  LuaManager();
  ~LuaManager() override;
  std::string_view TypeName() const override { return "LuaManager"; }

  // The component the engine created last (null when none is alive).
  static LuaManager* Instance();

  void InitLuaEnv();
  lua::Binder* GetLuaEnv() const { return luaEnv; }
  lua_State* GetLuaState() const;

  std::optional<eng::ValueArray> SafeDoString(std::string_view scriptContent, std::string_view chunkName = "chunk");
  // The same with values handed to the chunk as its arguments ("..."), so that names and objects
  // reach the script as values, never as text inside the chunk.
  std::optional<eng::ValueArray> SafeDoString(std::string_view scriptContent, std::string_view chunkName,
                                              const eng::ValueArray& args);
  // require('<scriptName>') with chunk name "chunk".
  std::optional<eng::ValueArray> LoadScript(std::string_view scriptName);
  // The whole file as text through SafeDoString; a read failure throws (std::runtime_error).
  std::optional<eng::ValueArray> LoadOutsideFile(const std::string& file_path);
  void StartLogin(std::function<void()> login_ok);
  void OnLoginOk();

  // The module loader consulted by require: the bytes of module `name`, or none. `name` comes
  // back as the chunk name the environment uses (for example with ".lua" appended).
  static std::optional<eng::Bytes> CustomLoader(std::string& name);

  // The steps of InitLuaEnv, for the script runner: create the environment (loader, built-ins,
  // bindings, hooks) and bind the per-frame globals. CreateLuaEnv is false (and logs why) when the
  // state cannot be made or another live LuaManager owns the process's environment.
  bool CreateLuaEnv();
  void BindFrameFunctions();
  bool HasUpdate() const { return static_cast<bool>(luaUpdate); }
  bool HasLateUpdate() const { return static_cast<bool>(luaLateUpdate); }
  bool HasFixedUpdate() const { return static_cast<bool>(luaFixedUpdate); }

  // Closes the process's environment now (tests, the script runner, tools). Every script
  // reference held by C++ then does nothing. Refused (false, logged) while Lua code runs.
  static bool CloseLuaEnv();
  // Whether Lua code of the environment is running now: a call into it from C++ has not returned,
  // or a RunScope is open.
  static bool IsEnvRunning();
  // Marks code that runs in the environment without going through the host's own calls (the
  // script runner resuming its coroutine), so that the environment is not closed under it.
  class RunScope {
   public:
    RunScope();
    ~RunScope();
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;
  };

  // Engine callbacks.
  void Update() override;
  void LateUpdate() override;
  void FixedUpdate() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void CallFrameFunction(const lua::LuaRef& fn, int nargs, double a, double b, const char* errorPrefix);

  lua::Binder* luaEnv = nullptr;
  std::shared_ptr<lua::LuaRef> luaUpdate;
  std::shared_ptr<lua::LuaRef> luaLateUpdate;
  std::shared_ptr<lua::LuaRef> luaFixedUpdate;
  std::function<void()> onLoginOk;
};

// A Lua string literal for `text` ('...' with escapes), so that names put into chunk text stay
// names.
std::string QuoteLuaString(std::string_view text);

}  // namespace script
