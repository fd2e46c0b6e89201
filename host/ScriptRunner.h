// The script runner for content developers: runs one Lua file in the shell's environment (every
// binding the installed registrar adds, the built-in modules, the shell's module loader) with the
// engine's frame loop going, so routines, web requests, main-thread queues and the network pump
// all work while the script waits.
//
// The file runs as a coroutine that the runner resumes once per frame after it yields:
//   coroutine.yield()             wait one frame
//   Runner.Wait(seconds)          wait that long (real time)
//   Runner.WaitUntil(fn [, s])    wait until fn() is true; false when s seconds passed first
//   Runner.Frame()                the same as coroutine.yield()
//   Runner.args / arg / ...       the arguments (arg[0] is the file)
// The global "Update", "LateUpdate" and "FixedUpdate" functions defined by the first slice of the
// file (up to its first yield) are called per frame as LuaManager calls them.
//
// The run ends with the script's status:
//   Application.Quit(code)        code
//   the file returns              a number: that number; true, nil or nothing: 0; false: 1
//   a script error                1 (logged with its traceback)
//   the time limit                124 (logged)
//   the file cannot be read       2
// The quit flag of eng::Application is process-wide: a process that runs several files calls
// eng::Application::ResetForTests() in between. No other eng::Engine may exist during the run.
//
// The world the file runs in: by default (no `world` given) a bare one, an object "LuaRunner"
// with a LuaManager and a NetComponent and the network manager started. The top layer passes the
// app's world instead (the hub with its managers, shell_lua::RunScriptCommand). A script error
// of the file is logged at error level as "script runner: " file:line: message, then the
// traceback.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace script {

class LuaManager;

inline constexpr int kRunScriptFailed = 1;
inline constexpr int kRunCannotRead = 2;
inline constexpr int kRunTimedOut = 124;

struct RunOptions {
  double timeLimitSeconds = 60;
  // Called once the engine exists: builds the world and returns the LuaManager whose environment
  // (created, or created here when it is not) runs the file; null ends the run with status 1.
  std::function<std::shared_ptr<LuaManager>()> world;
  // Around each frame (a host that shows the screen): beforeFrame false ends the run with status 0
  // (the window was closed); afterFrame runs once the frame's step is done.
  std::function<bool()> beforeFrame;
  std::function<void()> afterFrame;
};

int RunScriptFile(const std::string& path, const std::vector<std::string>& args, const RunOptions& options);
inline int RunScriptFile(const std::string& path, const std::vector<std::string>& args, double timeLimitSeconds) {
  RunOptions o;
  o.timeLimitSeconds = timeLimitSeconds;
  return RunScriptFile(path, args, o);
}

}  // namespace script
