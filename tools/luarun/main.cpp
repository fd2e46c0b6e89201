// luarun [--time-limit SECONDS] FILE.lua [args...]: runs a Lua file in the shell's environment with
// every binding, the frame loop going, and exits with the script's status (see ScriptRunner.h).
// The same as `player run`, without the player's application set-up.
#include <string>
#include <vector>

#include "engine/log.h"
#include "shell/lua/ShellScriptHost.h"

int main(int argc, char** argv) {
  eng::Log::SetEcho(true);
  return shell_lua::RunScriptCommand(std::vector<std::string>(argv + 1, argv + argc), "luarun");
}
