// `player --autoplay FILE`: drives the app through a script of steps, the way a person would, and
// reports what happened. samples/autoplay/first_run.txt is the sample app's first run.
//
// A step is one line:   NAME  SECONDS  CONDITION...  [-> ACTION...]  [noshot]
// It waits until its condition holds, at most SECONDS of real time (then the run fails, naming
// the step and what it waited for), writes a PNG of the screen once it holds still (unless
// "noshot"), then does its actions. '#' starts a comment; words with spaces go in double quotes.
//
//   Conditions                      hold when
//     event ID [ID...]              one of these bus events was sent since the run began
//     state N                       the update flow announced state N (Res_UpdateStatus, 7000)
//     config FIELD                  GameConfig's FIELD (webAddress, CdnResUrl, HotfixURL, LoginURL)
//                                   is set
//     shown PATH                    the object at PATH ("/Canvas/LobbyUI/Title") is active
//     gone PATH                     ... is not (or does not exist)
//     text PATH WORDS               the Text at PATH contains WORDS
//     log WORDS                     a device-log line with WORDS came since the step began
//   Actions
//     tap PATH                      a finger's press and release on the object's centre, through
//                                   the UI's event system
//
// While it runs it shows the module downloads as a progress bar on the terminal; at the end it
// prints the steps with their times, the files and bytes the app downloaded, the screenshots
// written and the run's peak resident size.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace eng::ui {
class UIRenderer;
}

namespace player {

class PlayerAutoplay {
 public:
  struct Condition {
    std::string kind;                // event, state, config, shown, gone, text, log
    std::vector<std::string> words;  // its arguments
  };
  struct Action {
    std::string kind;  // tap
    std::string path;
  };
  struct Step {
    std::string name;
    double seconds = 0;
    Condition condition;
    std::vector<Action> actions;
    bool shot = true;
    int line = 0;
  };

  // Parses a script; none (with `error` naming the line) when a line is not a step.
  static std::optional<std::vector<Step>> Parse(const std::string& text, const std::string& source, std::string* error);
  static std::optional<std::vector<Step>> Load(const std::string& path, std::string* error);

  struct Options {
    std::string shotsDir;    // where the PNGs go
    std::string dataDir;     // the app's writable folder (for the downloaded files)
    std::string appContent;  // the app package (its shipped files are not counted as downloaded)
    bool progressBar = true;
  };
  PlayerAutoplay(std::vector<Step> steps, Options options);
  ~PlayerAutoplay();
  PlayerAutoplay(const PlayerAutoplay&) = delete;
  PlayerAutoplay& operator=(const PlayerAutoplay&) = delete;

  // Once per frame, after the frame ran.
  void AfterFrame();
  bool finished() const { return next_ >= steps_.size() && !settling_; }
  bool failed() const { return failed_; }
  // Prints the summary; returns the exit code (0 only when every step was reached).
  int Report(bool appQuit);

  struct Reached {
    std::string name;
    double seconds = 0;  // real seconds since the first frame
    long long frame = 0;
    std::string shot;    // the PNG, or empty
  };
  const std::vector<Reached>& reached() const { return reached_; }

 private:
  struct Seen;
  bool Holds(const Condition& c) const;
  std::string Describe(const Condition& c) const;
  void Act(const Action& a);
  std::string Shoot(const std::string& name);
  void Progress(double value, int module, long long soFar, long long total);

  std::vector<Step> steps_;
  Options o_;
  size_t next_ = 0;
  bool failed_ = false;
  bool settling_ = false;         // the condition holds; waiting for the screen to hold still
  double settleStart_ = 0;        // game seconds
  std::chrono::steady_clock::time_point runStart_, stepStart_;
  bool started_ = false;
  long long frames_ = 0;
  std::unique_ptr<Seen> seen_;
  std::unique_ptr<eng::ui::UIRenderer> renderer_;
  std::vector<Reached> reached_;
  std::string failure_;
  int lastPercent_ = -1;
  int shots_ = 0;
};

}  // namespace player
