/*
 * Runs the app on the desktop, either as a frame loop over a start scene or as one Lua script.
 * Both ways pass through SetUpApplication before the engine or the script starts, because it fixes
 * the paths, the platform and the settings store. RunStartScene also starts the servers and points
 * the app at them before it builds the engine; its loop then steps the engine and lets the screen,
 * the tour and the autoplay look at the frame.
 */
#include "tools/player/Player.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "content/ManifestSignature.h"
#include "core/AppConfig.h"
#include "shell/GameManager.h"
#include "shell/MainGame.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/scene_document.h"
#include "engine/settings_store.h"
#include "shell/lua/ShellScriptHost.h"
#include "engine/ui/register_ui.h"
#include "tools/player/PlayerScreen.h"
#include "tools/player/PlayerTour.h"
#include "tools/player/PlayerAutoplay.h"
#include "tools/player/PlayerServer.h"

namespace player {
namespace fs = std::filesystem;

std::optional<eng::RuntimePlatform> ParsePlatform(const std::string& name) {
  using P = eng::RuntimePlatform;
  // A platform outside this list is refused even when it has a name; the match is exact, including
  // case.
  for (P p : {P::OSXEditor, P::OSXPlayer, P::WindowsPlayer, P::WindowsEditor, P::IPhonePlayer, P::Android,
              P::WebGLPlayer, P::LinuxPlayer}) {
    if (name == eng::RuntimePlatformName(p)) return p;
  }
  return std::nullopt;
}

namespace {

// Prints the device log as the phone's log viewer would show it; quiet: only the errors, on
// stderr (a script's failure with its file, line and traceback is always seen).
class LogPrinter {
 public:
  explicit LogPrinter(bool quiet) {
    id_ = eng::Log::Subscribe([quiet](eng::LogLevel level, const std::string& message, const std::string&) {
      if (quiet && level != eng::LogLevel::Error) return;
      FILE* out = quiet ? stderr : stdout;
      std::fprintf(out, "[%s] %s\n", eng::LogLevelName(level), message.c_str());
      std::fflush(out);
    });
  }
  ~LogPrinter() {
    if (id_) eng::Log::Unsubscribe(id_);
  }

 private:
  int id_ = 0;
};

// The application values a phone would give; false (with a message) when they cannot be set.
bool SetUpApplication(const PlayerOptions& o, fs::path& content) {
  // Checked before a folder is made or a value is set, so a misspelt platform changes nothing.
  const auto platform = ParsePlatform(o.platform);
  if (!platform) {
    std::fprintf(stderr, "player: unknown platform '%s'\n", o.platform.c_str());
    return false;
  }
  std::error_code ec;
  content = fs::absolute(o.content, ec);
  const fs::path data = fs::absolute(o.data.empty() ? fs::path("build/player-data") : fs::path(o.data), ec);
  fs::create_directories(data, ec);
  if (ec) {
    std::fprintf(stderr, "player: cannot create the data folder %s: %s\n", data.c_str(), ec.message().c_str());
    return false;
  }

  eng::Application::SetPlatform(*platform);
  eng::Application::SetVersion(o.version);
  eng::Application::SetDataPath(content.string());
  eng::Application::SetPersistentDataPath(data.string());
  eng::PlayerPrefs::SetStorePath((data / "prefs.sqlite").string());
  // Deployment settings: the scrambling keys and the manifest public key.
  app::AppConfig::ApplyEnvironmentOverrides();
  content::ManifestSignature::ApplyEnvironmentOverride();
  return true;
}

}  // namespace

int RunStartScene(const PlayerOptions& options) {
  // A new data folder per run unless --data names one; the servers the app talks to.
  PlayerOptions o = options;
  std::string error;
  std::optional<std::vector<PlayerAutoplay::Step>> steps;
  // The script is parsed before the data folder and the servers exist, so a mistake in it ends the
  // run at once with 2.
  if (!o.autoplay.empty() && !(steps = PlayerAutoplay::Load(o.autoplay, &error))) {
    std::fprintf(stderr, "player: %s\n", error.c_str());
    return 2;
  }
  // The chosen folder is stored in the local copy, so the servers, the setup and the autoplay
  // paths below share it.
  if (o.data.empty() && (o.data = NewRunDataFolder(SHELL_PLAYER_RUNS_DIR, 10, &error)).empty()) {
    std::fprintf(stderr, "player: %s\n", error.c_str());
    return 2;
  }
  PlayerServer servers;
  if (!servers.Start(o, (fs::path(o.data) / "devserver").string(), &error)) {
    std::fprintf(stderr, "player: %s\n", error.c_str());
    return 2;
  }
  LogPrinter printer(o.quiet);
  if (!o.logFile.empty()) eng::Log::OpenFileSink(o.logFile);
  fs::path content;
  if (!SetUpApplication(o, content)) return 2;
  servers.PointAppAtServers();
  std::fprintf(stderr, "player: %s %s (game server %s); data folder %s\n",
               servers.embedded() ? "embedded server" : "server", servers.url().c_str(), servers.gameAddress().c_str(),
               o.data.c_str());
  shell_lua::InstallScriptHost();

  int exitCode = 0;
  {
    // This block ends before the game manager is reset and the settings store closed, so objects
    // destroyed with the engine still find both. The screen is declared after the engine and so
    // goes first.
    eng::Engine engine;
    app::RegisterAppComponents();
    eng::ui::RegisterUIComponents();
    eng::SceneDocumentLoader::Install(engine, (content / "Scenes").string());
    PlayerScreen screen(o);

    const bool screenOpen = screen.Open();
    if (screenOpen) engine.scenes().LoadScene(o.scene);
    if (!screenOpen) {
      exitCode = 2;
    } else if (engine.scenes().activeScene().name() != o.scene) {
      std::fprintf(stderr, "player: the start scene '%s' could not be loaded from %s\n", o.scene.c_str(),
                   (content / "Scenes").c_str());
      exitCode = 2;
    } else {
      using Clock = std::chrono::steady_clock;
      const auto started = Clock::now();
      long long frame = 0;
      std::unique_ptr<PlayerTour> tour;
      if (o.uiTour) tour = std::make_unique<PlayerTour>(!screen.windowOpen());
      std::unique_ptr<PlayerAutoplay> autoplay;
      if (steps)
        autoplay = std::make_unique<PlayerAutoplay>(
            std::move(*steps), PlayerAutoplay::Options{(fs::path(o.data) / "screens").string(), o.data, content.string()});
      // With the wall clock each frame steps the game clock by the real time since the last one,
      // so the app's waits and time-outs are real seconds while frames run as fast as they can.
      const bool wallClock = o.wallClock || !o.autoplay.empty();
      auto lastFrame = Clock::now();
      for (;;) {
        // Worked out anew for each frame, so the app can change its rate during the run. The
        // option wins, then a positive rate of the app, then 60.
        const double fps = o.fps > 0 ? o.fps
                                     : (eng::Application::targetFrameRate() > 0 ? eng::Application::targetFrameRate() : 60);
        if (o.frames && frame >= *o.frames) break;
        // The small allowance absorbs rounding: sixty steps of 1/60 can add up to just under 1,
        // which would otherwise cost one more frame.
        if (o.seconds && eng::Time::time() + 1e-9 >= *o.seconds) break;
        if (eng::Application::quitRequested()) break;
        if (!screen.BeforeFrame()) break;  // the window was closed
        double step = 1.0 / fps;
        if (wallClock && frame > 0) {
          constexpr double kShortestFrame = 0.001, kLongestStep = 0.1;
          auto now = Clock::now();
          double elapsed = std::chrono::duration<double>(now - lastFrame).count();
          // A frame that took 0.4 ms sleeps for 0.6 ms. The clock is read again because a sleep
          // can last longer than asked.
          if (elapsed < kShortestFrame) {
            std::this_thread::sleep_for(std::chrono::duration<double>(kShortestFrame - elapsed));
            now = Clock::now();
            elapsed = std::chrono::duration<double>(now - lastFrame).count();
          }
          // After a 2.5 s stall the game clock moves by 0.1 s only, and since lastFrame becomes
          // now, the other 2.4 s are not made up later.
          step = std::min(elapsed, kLongestStep);
          lastFrame = now;
        }
        engine.Step(step);
        ++frame;
        if (tour) tour->AfterFrame();
        screen.AfterFrame(frame);
        if (autoplay) {
          autoplay->AfterFrame();
          if (autoplay->finished() || autoplay->failed()) break;
        }
        // The wake-up time is counted from the start, not from the last frame, so small errors do
        // not add up: at 60 fps frame 120 is due 2 s after the start.
        if (o.realtime || screen.windowOpen())
          std::this_thread::sleep_until(started + std::chrono::duration<double>(frame / fps));
      }
      // The later lines win: a failed screenshot gives 3, the app's own quit code replaces it, and
      // an autoplay run's result replaces both.
      if (!screen.Finish() && exitCode == 0) exitCode = 3;
      if (eng::Application::quitRequested()) exitCode = eng::Application::exitCode();
      if (autoplay) exitCode = autoplay->Report(eng::Application::quitRequested());
      eng::Log::Info("player: ran " + std::to_string(frame) + " frames");
    }
    engine.DestroyAll();
  }
  app::GameManager::ResetForTests();
  eng::PlayerPrefs::Close();
  if (!o.logFile.empty()) eng::Log::CloseFileSink();
  return exitCode;
}

int RunScript(const PlayerOptions& o, const std::vector<std::string>& args) {
  // Stays 2 when the setup fails or the screen cannot open.
  int status = 2;
  {
    LogPrinter printer(o.quiet);
    if (!o.logFile.empty()) eng::Log::OpenFileSink(o.logFile);
    fs::path content;
    if (SetUpApplication(o, content)) {
      std::vector<std::string> command;
      // The limit goes in front of the caller's words, since those after the script's name belong
      // to the script.
      if (o.timeLimit) {
        command.push_back("--time-limit");
        command.push_back(std::to_string(*o.timeLimit));
      }
      command.insert(command.end(), args.begin(), args.end());
      // --window, --screenshot and --screenshots show the script's screen as the start scene's.
      PlayerScreen screen(o);
      script::RunOptions frames;
      long long frame = 0;
      const bool looking = o.window || !o.screenshot.empty() || !o.screenshots.empty();
      // Without hooks the script runs with no screen opened. The hooks hold references to screen
      // and frame, which live until the command has returned.
      if (looking) {
        frames.beforeFrame = [&screen] { return screen.BeforeFrame(); };
        frames.afterFrame = [&screen, &frame] { screen.AfterFrame(++frame); };
      }
      if (!looking || screen.Open()) {
        status = shell_lua::RunScriptCommand(command, "player run", frames);
        // Only a status of 0 turns into 3, so a failing script keeps its own code.
        if (!screen.Finish() && status == 0) status = 3;
      }
    }
  }
  eng::PlayerPrefs::Close();
  if (!o.logFile.empty()) eng::Log::CloseFileSink();
  return status;
}

}  // namespace player
