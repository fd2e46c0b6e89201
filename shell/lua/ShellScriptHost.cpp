#include "shell/lua/ShellScriptHost.h"

#include <cstdio>
#include <cstdlib>

#include "shell/GameManager.h"
#include "engine/log.h"
#include "host/LuaManager.h"
#include "host/ScriptRunner.h"
#include "shell/lua/ShellBindings.h"

namespace shell_lua {

namespace {

std::shared_ptr<script::LuaManager> AttachLuaManager(app::GameManager& hub) {
  return hub.AddOnecComponent<script::LuaManager>();
}

void StartLuaEnv(app::GameManager& hub) {
  const auto& manager = hub.luaMar();
  if (eng::IsNull(manager)) {
    eng::Log::Error("GameManager.StartGame: the hub has no LuaManager");
    return;
  }
  manager->InitLuaEnv();
}

bool ParseSeconds(const std::string& text, double& out) {
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return !text.empty() && end && *end == '\0' && out > 0;
}

}  // namespace

void InstallScriptHost() {
  script::LuaManager::SetBindingsRegistrar(&RegisterShellBindings);
  app::GameManager::SetScriptHostHooks({&AttachLuaManager, &StartLuaEnv});
}

int RunScriptCommand(const std::vector<std::string>& args, const std::string& program) {
  double limit = 60;
  size_t i = 0;
  if (i < args.size() && args[i] == "--time-limit") {
    if (i + 1 >= args.size() || !ParseSeconds(args[i + 1], limit)) {
      std::fprintf(stderr, "%s: --time-limit needs a positive number of seconds\n", program.c_str());
      return 2;
    }
    i += 2;
  }
  if (i >= args.size() || args[i].empty() || args[i][0] == '-') {
    std::fprintf(stderr, "usage: %s [--time-limit SECONDS] FILE.lua [args...]\n", program.c_str());
    return 2;
  }
  const std::string file = args[i++];
  const std::vector<std::string> scriptArgs(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  InstallScriptHost();
  return script::RunScriptFile(file, scriptArgs, limit);
}

}  // namespace shell_lua
