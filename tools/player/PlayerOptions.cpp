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
         "  --content DIR    app package folder (Scenes/, Resources/, StreamingAssets/)\n"
         "                   [the build's packed sample app]\n"
         "  --scene NAME     start scene [Start]\n"
         "  --data DIR       writable per-app folder [a new one per start; build/player-data for run]\n"
         "  --platform NAME  Android, IPhonePlayer, WindowsPlayer, WindowsEditor, OSXEditor,\n"
         "                   OSXPlayer, WebGLPlayer, LinuxPlayer [Android]\n"
         "  --frames N       stop after N frames\n"
         "  --seconds S      stop after S seconds of game time\n"
         "                   (without --frames/--seconds: run until the app quits)\n"
         "  --fps N          frame rate to step at [the app's target frame rate, else 60]\n"
         "  --realtime       pace frames in real time\n"
         "  --wall-clock     step the game clock by the real time between frames (frames as fast\n"
         "                   as they come, at most 1000 a second; --autoplay does)\n"
         "  --log FILE       also write the device log to FILE\n"
         "  --quiet          print only the device log's errors (on stderr)\n"
         "  --version V      app version [1.0.0]\n"
         "  --time-limit S   run: real seconds the script may take [60]\n"
         "  --screen WxH     screen size in pixels [1080x1920]\n"
         "  --screenshot F   write the last frame to F (PNG)\n"
         "  --screenshots D  write a PNG into D whenever the screen changed (once it holds still\n"
         "                   for a frame, or every --shot-interval while it keeps moving)\n"
         "  --shot-interval S  seconds of game time between pictures of a moving screen [0.25]\n"
         "  --shot-every N   ...or every N frames\n"
         "  --window         show the screen in a window; the mouse is the finger, the wheel scrolls\n"
         "                   (paces frames in real time)\n"
         "  --window-scale S window size as a share of the screen [0.45]\n"
         "  --headless-fallback  go on without a window when none can open\n"
         "  --ui-tour        show the loading screen, a prompt, the message dialogs and the\n"
         "                   maintenance notice in turn (16 s of game time)\n"
         "servers (the start scene):\n"
         "  --serve DIR      the packed content the embedded dev server serves (tools/pack)\n"
         "                   [the build's packed sample]\n"
         "  --sdk DIR        the publisher SDK's data of the embedded server [samples/sdk]\n"
         "  --port N         the embedded server's HTTP port [a free one]\n"
         "  --game-port N    the embedded game server's port [a free one]\n"
         "  --server URL     use that server instead of the embedded one (nginx or a CDN serving\n"
         "                   the same packed folder; samples/server/nginx.conf)\n"
         "  --game HOST:PORT use that game server\n"
         "                   (without --data every start uses a new data folder, so the first run's\n"
         "                   whole update is seen each time)\n"
         "  --autoplay FILE  drive the app by the steps of FILE (samples/autoplay/first_run.txt): a\n"
         "                   PNG of each step's screen in <data folder>/screens, a summary at the\n"
         "                   end; exits 0 only when every step was reached in its time\n"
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
  o.content = SHELL_SAMPLE_APP_DIR;
  o.serve = SHELL_SAMPLE_SERVED_DIR;
  o.sdkDir = SHELL_SAMPLE_SDK_DIR;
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
    } else if (a == "--frames" || a == "--seconds" || a == "--fps" || a == "--time-limit" || a == "--shot-interval" ||
               a == "--shot-every" || a == "--window-scale") {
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
      if (a == "--shot-interval") o.shotInterval = d;
      if (a == "--shot-every") o.shotEvery = static_cast<long long>(d);
      if (a == "--window-scale") o.windowScale = d;
    } else if (a == "--screenshot" || a == "--screenshots") {
      auto v = value(a.c_str());
      if (!v) return std::nullopt;
      (a == "--screenshot" ? o.screenshot : o.screenshots) = *v;
    } else if (a == "--screen") {
      auto v = value(a.c_str());
      if (!v) return std::nullopt;
      const size_t x = v->find('x');
      double w = 0, h = 0;
      if (x == std::string::npos || !ParseNumber(v->substr(0, x), w) || !ParseNumber(v->substr(x + 1), h) || w < 1 || h < 1 ||
          w > 8192 || h > 8192) {
        error = "--screen needs a size such as 1080x1920, not '" + *v + "'";
        return std::nullopt;
      }
      o.screenWidth = static_cast<int>(w);
      o.screenHeight = static_cast<int>(h);
    } else if (a == "--window") {
      o.window = true;
    } else if (a == "--headless-fallback") {
      o.headlessFallback = true;
    } else if (a == "--ui-tour") {
      o.uiTour = true;
    } else if (a == "--server" || a == "--game" || a == "--serve" || a == "--sdk" || a == "--autoplay") {
      auto v = value(a.c_str());
      if (!v) return std::nullopt;
      (a == "--server" ? o.serverUrl : a == "--game" ? o.gameAddress : a == "--serve" ? o.serve
                                     : a == "--sdk"  ? o.sdkDir : o.autoplay) = *v;
    } else if (a == "--port" || a == "--game-port") {
      auto v = value(a.c_str());
      if (!v) return std::nullopt;
      double d = 0;
      if (!ParseNumber(*v, d) || d < 1 || d > 65535 || d != static_cast<int>(d)) {
        error = a + " needs a port number 1..65535, not '" + *v + "'";
        return std::nullopt;
      }
      (a == "--port" ? o.serverPort : o.gamePort) = static_cast<int>(d);
    } else if (a == "--realtime") {
      o.realtime = true;
    } else if (a == "--wall-clock") {
      o.wallClock = true;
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
