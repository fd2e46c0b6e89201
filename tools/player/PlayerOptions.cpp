#include "tools/player/PlayerOptions.h"

#include <charconv>
#include <cstdlib>

#include "shell/lua/ShellScriptHost.h"

namespace player {

std::string Usage() {
  return "usage: player [options]                 run the start scene\n"
         "       player [options] run [--time-limit S] [--bare] [--loose DIR] FILE.lua [args...]\n"
         "                                         run a Lua file in the app's world (below)\n"
         "options:\n"
         "  --content DIR    app package folder (Scenes/, Resources/, StreamingAssets/) [samples/app]\n"
         "  --scene NAME     start scene [Start]\n"
         "  --data DIR       writable per-app folder [build/player-data]\n"
         "  --platform NAME  Android, IPhonePlayer, WindowsPlayer, WindowsEditor, OSXEditor,\n"
         "                   OSXPlayer, WebGLPlayer, LinuxPlayer [Android]\n"
         "  --frames N       stop after N frames\n"
         "  --seconds S      stop after S seconds of game time\n"
         "                   (without --frames/--seconds: run until the app quits)\n"
         "  --fps N          frame rate to step at [the app's target frame rate, else 60]\n"
         "  --realtime       pace frames in real time\n"
         "  --log FILE       also write the device log to FILE\n"
         "  --quiet          print only the device log's errors (on stderr)\n"
         "  --version V      app version [1.0.0]\n"
         "  --time-limit S   run: real seconds the script may take [60]\n"
         "\n" +
         shell_lua::RunScriptUsage("player [options] run");
}

namespace {
bool ParseNumber(const std::string& text, double& out) {
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return !text.empty() && end && *end == '\0';
}
}  // namespace

std::optional<PlayerOptions> ParseOptions(int argc, char** argv, std::string& error, bool& help) {
  PlayerOptions o;
  help = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* name) -> std::optional<std::string> {
      if (i + 1 >= argc) {
        error = std::string(name) + " needs a value";
        return std::nullopt;
      }
      return std::string(argv[++i]);
    };
    if (!o.positional.empty()) {  // everything after "run FILE" belongs to the script
      o.positional.push_back(a);
      continue;
    }
    if (a == "--help" || a == "-h") {
      help = true;
      error = Usage();
      return std::nullopt;
    } else if (a == "--content" || a == "--scene" || a == "--data" || a == "--platform" || a == "--log" ||
               a == "--version") {
      auto v = value(a.c_str());
      if (!v) return std::nullopt;
      if (a == "--content") o.content = *v;
      if (a == "--scene") o.scene = *v;
      if (a == "--data") o.data = *v;
      if (a == "--platform") o.platform = *v;
      if (a == "--log") o.logFile = *v;
      if (a == "--version") o.version = *v;
    } else if (a == "--frames" || a == "--seconds" || a == "--fps" || a == "--time-limit") {
      auto v = value(a.c_str());
      if (!v) return std::nullopt;
      double d = 0;
      if (!ParseNumber(*v, d) || d < 0) {
        error = a + " needs a non-negative number, not '" + *v + "'";
        return std::nullopt;
      }
      if (a == "--frames") o.frames = static_cast<long long>(d);
      if (a == "--seconds") o.seconds = d;
      if (a == "--fps") o.fps = d;
      if (a == "--time-limit") o.timeLimit = d;
    } else if (a == "--realtime") {
      o.realtime = true;
    } else if (a == "--quiet") {
      o.quiet = true;
    } else if (!a.empty() && a[0] == '-') {
      error = "unknown option " + a + "\n" + Usage();
      return std::nullopt;
    } else {
      o.positional.push_back(a);
    }
  }
  return o;
}

}  // namespace player
