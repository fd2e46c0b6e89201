// The shell's script host as the top layer installs it (the player, luarun): the bindings
// registrar of every new environment, and the hub's hooks that attach the LuaManager in
// GameManager.Init and start the environment in GameManager.StartGame.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/ScriptRunner.h"

namespace shell_lua {

// LuaManager::SetBindingsRegistrar(&RegisterShellBindings) and GameManager::SetScriptHostHooks.
// Idempotent.
void InstallScriptHost();

// Where the scripts of the app's world come from.
struct WorldOptions {
  // Non-empty: loose script files under this folder (AppConfig.LuaBundleMode off, the folder as
  // AppConfig.LuaAssetsDir). Empty: script bundles, every one found in the content folder
  // (AppConfig.DataPath + OsDir) added to LuaFileManager.
  std::string looseDir;
};

// The world the app has at start-up, built in the running engine: the process settings of the
// start component, the hub with its managers (GameManager.Init), the network manager started and
// the hub's LuaManager with its environment, "FrameWork/Base/BaseRequire" required when the
// scripts have it and the per-frame functions bound (GameManager.StartGame). The hub's
// LuaManager, or null (logged) when it could not be made.
std::shared_ptr<script::LuaManager> SetUpAppWorld(const WorldOptions& options);

// Runs "[--time-limit SECONDS] [--bare] [--loose DIR] FILE.lua [args...]" (args without the
// program name): installs the host and runs the file with script::RunScriptFile (default limit
// 60 s) in the app's world (SetUpAppWorld), or in the runner's bare world with --bare. Returns
// the script's status, or 2 with the usage on stderr when the arguments are bad. `program` names
// the command in the usage text.
// `frames` brings the frame hooks of a host that shows the screen (script::RunOptions).
int RunScriptCommand(const std::vector<std::string>& args, const std::string& program,
                     const script::RunOptions& frames = {});

// The usage line of RunScriptCommand's arguments and what each option does (for --help).
std::string RunScriptUsage(const std::string& program);

}  // namespace shell_lua
