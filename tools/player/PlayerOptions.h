// Command line of the desktop player.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace player {

struct PlayerOptions {
  std::string content;                  // the app package: Scenes/, Resources/, StreamingAssets/
  std::string scene = "Start";          // the start scene
  std::string data;                     // the writable per-app folder (default: a new one per start)
  std::string platform = "Android";     // the platform the shell believes it runs on
  std::string version = "1.0.0";
  std::string logFile;
  std::optional<long long> frames;      // run this many frames...
  std::optional<double> seconds;        // ...or this much game time
  double fps = 0;                       // 0: the target frame rate the app sets (60 without one)
  bool realtime = false;                // pace frames in real time instead of as fast as possible
  bool wallClock = false;               // step the game clock by the real time between frames
  bool quiet = false;                   // do not print the device log
  std::optional<double> timeLimit;      // `run`: stop the script after this many real seconds
  // The screen (tools/player/PlayerScreen.h).
  int screenWidth = 1080, screenHeight = 1920;
  std::string screenshot;               // the last frame as PNG, at the end
  std::string screenshots;              // a PNG whenever the screen changed, into this folder
  double shotInterval = 0.25;           // ...at most once per this much game time
  long long shotEvery = 0;              // ...or every N frames instead
  bool window = false;                  // show the screen in a window (mouse as the pointer)
  double windowScale = 0.45;
  bool headlessFallback = false;        // go on without the window when it cannot open
  bool uiTour = false;                  // show the shell's screens and dialogs in turn (PlayerTour.h)
  // The servers (tools/player/PlayerServer.h) and the run's data folder.
  std::string serverUrl;                // --server URL: that server instead of the embedded one
  std::string gameAddress;              // --game HOST:PORT: that game server
  std::string serve;                    // the packed folder the embedded server serves
  std::string sdkDir;                   // the publisher SDK's data of the embedded server
  int serverPort = 0, gamePort = 0;     // the embedded servers' ports (0: free ones)
  std::string autoplay;                 // --autoplay FILE (tools/player/PlayerAutoplay.h)
  std::vector<std::string> positional;  // "run FILE.lua args..."
};

// Parses argv; on bad input returns nullopt and fills `error`; "--help" fills `error` with the usage
// and sets `help`.
std::optional<PlayerOptions> ParseOptions(int argc, char** argv, std::string& error, bool& help);
std::string Usage();

}  // namespace player
