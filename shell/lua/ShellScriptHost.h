// The shell's script host as the top layer installs it (the player, luarun): the bindings
// registrar of every new environment, and the hub's hooks that attach the LuaManager in
// GameManager.Init and start the environment in GameManager.StartGame.
#pragma once

#include <string>
#include <vector>

namespace shell_lua {

// LuaManager::SetBindingsRegistrar(&RegisterShellBindings) and GameManager::SetScriptHostHooks.
// Idempotent.
void InstallScriptHost();

// Runs "[--time-limit SECONDS] FILE.lua [args...]" (args without the program name): installs the
// host and runs the file with script::RunScriptFile (default limit 60 s). Returns the script's
// status, or 2 with the usage on stderr when the arguments are bad. `program` names the command
// in the usage text.
int RunScriptCommand(const std::vector<std::string>& args, const std::string& program);

}  // namespace shell_lua
