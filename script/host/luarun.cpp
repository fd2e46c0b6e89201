// luarun [--time-limit SECONDS] FILE.lua [args...]: runs a Lua file in the shell's environment with
// every binding, the frame loop going, and exits with the script's status (see ScriptRunner.h).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/log.h"
#include "script/host/LuaManager.h"
#include "script/host/ScriptRunner.h"
#include "script/host/ShellBindings.h"

int main(int argc, char** argv) {
  double limit = 60;
  int i = 1;
  if (i + 1 < argc && std::string(argv[i]) == "--time-limit") {
    limit = std::atof(argv[i + 1]);
    i += 2;
  }
  if (i >= argc) {
    std::fprintf(stderr, "usage: luarun [--time-limit SECONDS] FILE.lua [args...]\n");
    return 2;
  }
  const std::string file = argv[i++];
  std::vector<std::string> args(argv + i, argv + argc);
  eng::Log::SetEcho(true);
  script::LuaManager::SetBindingsRegistrar(&RegisterShellBindings);
  return script::RunScriptFile(file, args, limit);
}
