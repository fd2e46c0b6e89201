// The desktop host: sets the application values a phone would give, opens the settings store,
// installs the scene loader, loads the start scene and runs frames.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/application.h"
#include "tools/player/PlayerOptions.h"

namespace player {

std::optional<eng::RuntimePlatform> ParsePlatform(const std::string& name);

// Runs the start scene until the frame budget is spent or the app quits. Returns the exit code:
// the app's own when it quit, 0 when the budget ran out, 2 when the start scene could not load (or
// the window could not open), 3 when a screenshot could not be written.
int RunStartScene(const PlayerOptions& options);

// `player run [--time-limit S] [--bare] [--loose DIR] FILE.lua [args...]`: runs a Lua file in the
// app's world (shell_lua::RunScriptCommand) with the same application values as the start scene
// (see host/ScriptRunner.h for the Runner helpers and the exit status). `args` are the words
// after "run". With --window, --screenshot or --screenshots the script's screen is shown and
// written as the start scene's (closing the window ends the run with 0; 3 when a PNG could not
// be written).
int RunScript(const PlayerOptions& options, const std::vector<std::string>& args);

}  // namespace player
