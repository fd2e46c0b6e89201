/*
 * Plays a text script against the running app and reports whether its steps were reached in time.
 * Parse turns the lines into steps; the constructor then subscribes to the event bus and the log,
 * and what arrives gathers in Seen. AfterFrame, called after each engine step, works on one step
 * at a time: it waits for the condition, lets the picture settle, writes a screenshot, sends the
 * taps and goes on to the next. Report comes last and turns the outcome into an exit code. Events
 * and states stay seen for the whole run, while log lines are cleared when a step is reached.
 */
#include "tools/player/PlayerAutoplay.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "core/GameConfig.h"
#include "core/GameEvent.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/time.h"
#include "engine/ui/event_system.h"
#include "engine/ui/renderer.h"
#include "engine/ui/screen.h"
#include "engine/ui/text.h"

namespace player {
namespace fs = std::filesystem;

namespace {

constexpr const char* kOwner = "player_autoplay";
constexpr double kSettleGameSeconds = 1.5;  // a screen that keeps moving is shot after this long

// Words of a line: blanks separate, double quotes keep blanks, '#' outside quotes ends the line.
bool SplitWords(const std::string& line, std::vector<std::string>& out, std::string& error) {
  out.clear();
  std::string word;
  bool quoted = false, inWord = false;
  for (char c : line) {
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else {
        word += c;
      }
    } else if (c == '"') {
      // inWord is set even if nothing follows, so "" yields an empty word; quoted text joins its
      // neighbours, and a"b c"d is the single word ab cd.
      quoted = inWord = true;
    } else if (c == '#') {
      break;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      // The carriage return counts as a blank, so scripts with Windows line ends read the same.
      if (inWord) out.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (quoted) {
    error = "a quote is not closed";
    return false;
  }
  if (inWord) out.push_back(word);
  return true;
}

bool ParseNumber(const std::string& s, double& v) {
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  // The whole string must be used up, so 5s is refused. The empty string needs its own test,
  // because there strtod stops at the terminating zero as well.
  return !s.empty() && end && *end == '\0';
}

std::string Mib(uint64_t bytes) {
  char b[32];
  if (bytes >= 1024 * 1024)
    std::snprintf(b, sizeof b, "%.1f MiB", bytes / 1048576.0);
  else
    std::snprintf(b, sizeof b, "%.0f KiB", bytes / 1024.0);
  return b;
}

std::shared_ptr<eng::GameObject> FindActive(const std::string& path) {
  return eng::GameObject::Find(path.empty() || path.front() == '/' ? path : "/" + path);
}

// The active objects of both scenes, as paths, a few levels deep: what the screen holds when a
// step is not reached.
void ListActive(const eng::GameObject& go, const std::string& path, int depth, std::string& out) {
  const std::string here = path + "/" + go.name();
  out += "    " + here + "\n";
  // depth counts the levels still to go below this object: started with 6, a root is listed with
  // up to six levels under it.
  if (depth == 0) return;
  for (const auto& child : go.transform().children())
    if (child->activeSelf()) ListActive(*child, here, depth - 1, out);
}

std::string ScreenObjects() {
  std::string out;
  auto* engine = eng::Engine::Current();
  if (!engine) return out;
  for (eng::Scene* scene : {&engine->scenes().activeScene(), &engine->scenes().dontDestroyScene()})
    for (const auto& root : scene->GetRootGameObjects())
      if (root->activeSelf()) ListActive(*root, "", 6, out);
  return out;
}

}  // namespace

// What the run saw: bus events (ids), the update flow's states, the recent log lines.
struct PlayerAutoplay::Seen {
  // Kept for the whole run: an event that came before its step began satisfies that step at once.
  std::set<int32_t> events;
  std::set<int32_t> states;
  // Log lines come from every thread that logs (the download workers too): `lines` is guarded.
  std::mutex linesMutex;
  std::deque<std::string> lines;  // since the current step began
  uint64_t lineCount = 0;
  int logId = 0;
};

std::optional<std::vector<PlayerAutoplay::Step>> PlayerAutoplay::Parse(const std::string& text, const std::string& source,
                                                                       std::string* error) {
  static const std::map<std::string, std::pair<size_t, size_t>> kConditions = {
      {"event", {1, 100}}, {"state", {1, 1}}, {"config", {1, 1}}, {"shown", {1, 1}},
      {"gone", {1, 1}},    {"text", {2, 2}},  {"log", {1, 1}}};
  std::vector<Step> steps;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  std::set<std::string> names;
  while (std::getline(in, line)) {
    ++number;
    std::vector<std::string> w;
    std::string why;
    // Puts the source and line number before the message and returns nullopt for Parse to hand on;
    // the caller must supply an error string.
    auto fail = [&](const std::string& what) {
      *error = source + ":" + std::to_string(number) + ": " + what;
      return std::nullopt;
    };
    if (!SplitWords(line, w, why)) return fail(why);
    if (w.empty()) continue;
    Step s;
    s.line = number;
    s.name = w[0];
    if (!names.insert(s.name).second) return fail("the step " + s.name + " is there twice");
    // Example: login 30 shown /UI/Login -> tap /UI/Login/Go gives the name login, 30 seconds, the
    // kind shown with one word, and one tap.
    if (w.size() < 3 || !ParseNumber(w[1], s.seconds) || s.seconds <= 0)
      return fail("a step is NAME SECONDS CONDITION... [-> ACTION...] (SECONDS a positive number)");
    size_t i = 2;
    s.condition.kind = w[i++];
    auto spec = kConditions.find(s.condition.kind);
    if (spec == kConditions.end())
      return fail("unknown condition '" + s.condition.kind + "' (event, state, config, shown, gone, text, log)");
    while (i < w.size() && w[i] != "->" && w[i] != "noshot") s.condition.words.push_back(w[i++]);
    if (s.condition.words.size() < spec->second.first || s.condition.words.size() > spec->second.second)
      return fail("the condition '" + s.condition.kind + "' takes " + std::to_string(spec->second.first) +
                  (spec->second.first == spec->second.second ? "" : " or more") + " word(s)");
    // Checked here because the constructor and Holds pass these words to std::stoi, which throws
    // on a word such as start; here the mistake is reported with its line.
    if (s.condition.kind == "event" || s.condition.kind == "state")
      for (auto& v : s.condition.words) {
        double d = 0;
        if (!ParseNumber(v, d) || d != std::floor(d)) return fail("'" + v + "' is not an event or state number");
      }
    // noshot and actions may come in either order after the condition, and each tap needs an arrow
    // of its own: -> tap /A -> tap /B.
    while (i < w.size()) {
      if (w[i] == "noshot") {
        s.shot = false;
        ++i;
      } else if (w[i] == "->") {
        ++i;
        if (i + 1 >= w.size() || w[i] != "tap") return fail("the action is 'tap PATH'");
        s.actions.push_back({w[i], w[i + 1]});
        i += 2;
      } else {
        return fail("unexpected '" + w[i] + "' (actions come after ->)");
      }
    }
    steps.push_back(std::move(s));
  }
  if (steps.empty()) {
    *error = source + ": no steps";
    return std::nullopt;
  }
  return steps;
}

std::optional<std::vector<PlayerAutoplay::Step>> PlayerAutoplay::Load(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read the autoplay script " + path;
    return std::nullopt;
  }
  std::ostringstream s;
  s << in.rdbuf();
  return Parse(s.str(), path, error);
}

PlayerAutoplay::PlayerAutoplay(std::vector<Step> steps, Options options)
    : steps_(std::move(steps)), o_(std::move(options)), seen_(std::make_unique<Seen>()),
      renderer_(std::make_unique<eng::ui::UIRenderer>()) {
  std::error_code ec;
  fs::create_directories(o_.shotsDir, ec);
  // The events the steps ask about, the update flow's states, and the downloads' progress.
  std::set<int32_t> ids = {static_cast<int32_t>(app::GameEventType::Res_UpdateStatus),
                           static_cast<int32_t>(app::GameEventType::Res_UpdateProgress)};
  for (auto& s : steps_)
    if (s.condition.kind == "event")
      for (auto& w : s.condition.words) ids.insert(std::stoi(w));
  // A set holds the ids, so an event named by several steps, or one of the two above, gets a
  // single handler.
  for (int32_t id : ids) {
    app::GameEvent::RegisterEvent(kOwner, static_cast<app::GameEventType>(id), [this, id](const eng::ValueArray& args) {
      seen_->events.insert(id);
      if (id == static_cast<int32_t>(app::GameEventType::Res_UpdateStatus) && !args.empty())
        seen_->states.insert(static_cast<int32_t>(args[0].AsInt()));
      if (id == static_cast<int32_t>(app::GameEventType::Res_UpdateProgress) && args.size() >= 4)
        Progress(args[0].AsDouble(), static_cast<int>(args[1].AsInt()), args[2].AsInt(), args[3].AsInt());
    });
  }
  // The callback holds the raw Seen pointer, and the event handlers above capture this, so the
  // destructor has to end both kinds of registration before the members are freed.
  seen_->logId = eng::Log::Subscribe([seen = seen_.get()](eng::LogLevel, const std::string& message, const std::string&) {
    const std::lock_guard<std::mutex> lock(seen->linesMutex);
    seen->lines.push_back(message);
    // Bounds the memory of a chatty step; a line older than the latest 4000 no longer satisfies a
    // log condition.
    if (seen->lines.size() > 4000) seen->lines.pop_front();
    ++seen->lineCount;
  });
}

PlayerAutoplay::~PlayerAutoplay() {
  eng::Log::Unsubscribe(seen_->logId);
  app::GameEvent::RemoveEvent(std::string_view(kOwner));
}

bool PlayerAutoplay::Holds(const Condition& c) const {
  const auto& w = c.words;
  if (c.kind == "event") {
    for (auto& id : w)
      if (seen_->events.count(std::stoi(id))) return true;
    return false;
  }
  if (c.kind == "state") return seen_->states.count(std::stoi(w[0])) > 0;
  if (c.kind == "config") {
    using app::GameConfig;
    const std::string& v = w[0] == "webAddress" ? GameConfig::webAddress
                           : w[0] == "CdnResUrl" ? GameConfig::CdnResUrl
                           : w[0] == "HotfixURL" ? GameConfig::HotfixURL
                                                 : GameConfig::LoginURL;
    return !v.empty();
  }
  if (c.kind == "shown") return FindActive(w[0]) != nullptr;
  // Also true for an object that has not appeared yet, so a gone step should follow one that saw
  // the object.
  if (c.kind == "gone") return FindActive(w[0]) == nullptr;
  if (c.kind == "text") {
    auto go = FindActive(w[0]);
    auto text = go ? go->GetComponent<eng::ui::Text>() : nullptr;
    return text && text->text().find(w[1]) != std::string::npos;
  }
  if (c.kind == "log") {
    const std::lock_guard<std::mutex> lock(seen_->linesMutex);
    for (auto& l : seen_->lines)
      if (l.find(w[0]) != std::string::npos) return true;
    return false;
  }
  return false;
}

std::string PlayerAutoplay::Describe(const Condition& c) const {
  std::string s = c.kind;
  for (auto& w : c.words) s += w.find(' ') == std::string::npos ? " " + w : " \"" + w + "\"";
  return s;
}

void PlayerAutoplay::Act(const Action& a) {
  auto go = FindActive(a.path);
  if (!go) {
    failed_ = true;
    failure_ = "the object to tap, " + a.path + ", is not on the screen";
    return;
  }
  // The UI's world positions are screen pixels with y up; the event system takes y down.
  const eng::Vector3 p = go->transform().position();
  // On a screen 1920 high, y 1800 from the bottom becomes 120 from the top.
  const eng::Vector2 at{p.x, static_cast<float>(eng::ui::Screen::height()) - p.y};
  eng::ui::EventSystem::Input::Press(at);
  eng::ui::EventSystem::Input::Release(at);
  eng::Log::Info("autoplay: tap " + a.path);
}

std::string PlayerAutoplay::Shoot(const std::string& name) {
  char file[160];
  // The number goes up first, so the first picture is 01_NAME.png; a failed write takes it back,
  // which keeps shots_ equal to the files written.
  std::snprintf(file, sizeof file, "%02d_%s.png", ++shots_, name.c_str());
  const std::string path = (fs::path(o_.shotsDir) / file).string();
  std::string error;
  if (!renderer_->WritePng(path, &error)) {
    std::fprintf(stderr, "play: screenshot %s not written: %s\n", path.c_str(), error.c_str());
    --shots_;
    return {};
  }
  return path;
}

void PlayerAutoplay::Progress(double value, int module, long long soFar, long long total) {
  if (!o_.progressBar) return;
  // Module downloads report 0.8 + 0.1 x the share downloaded.
  const double share = std::clamp((value - 0.8) / 0.1, 0.0, 1.0);
  const int percent = static_cast<int>(share * 100 + 0.5);
  const bool tty = ::isatty(STDERR_FILENO);
  // A terminal gets an update for each new percentage; a pipe or file gets only 0, 25, 50, 75 and
  // 100, since it cannot be redrawn.
  if (percent == lastPercent_ || (!tty && percent % 25 != 0 && percent != 100)) return;
  lastPercent_ = percent;
  const int width = 30, filled = static_cast<int>(share * width + 0.5);
  std::string bar(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(width - filled), '.');
  std::fprintf(stderr, "%splay: module %d  [%s] %3d%%  %s / %s%s", tty ? "\r" : "", module, bar.c_str(), percent,
               Mib(static_cast<uint64_t>(std::max(soFar, 0LL))).c_str(), Mib(static_cast<uint64_t>(std::max(total, 0LL))).c_str(),
               tty && percent < 100 ? "" : "\n");
  std::fflush(stderr);
  if (percent == 100) lastPercent_ = -1;
}

void PlayerAutoplay::AfterFrame() {
  const auto now = std::chrono::steady_clock::now();
  // The clocks start with the first call, after the scene has loaded, so loading is not charged to
  // the first step.
  if (!started_) {
    started_ = true;
    runStart_ = stepStart_ = now;
  }
  ++frames_;
  if (failed_ || finished()) return;
  const Step& s = steps_[next_];
  // Once a step is settling its condition is not asked again, so a screen that passes by quickly
  // still counts as reached.
  if (!settling_) {
    if (!Holds(s.condition)) {
      // Tested only while the condition fails: a step that comes true in the first frame past its
      // limit still passes. The limit is real time since the step began.
      if (now - stepStart_ > std::chrono::duration<double>(s.seconds)) {
        failed_ = true;
        failure_ = "the step '" + s.name + "' (line " + std::to_string(s.line) + ") was not reached within " +
                   std::to_string(static_cast<int>(s.seconds)) + " s; it waited for: " + Describe(s.condition);
        // A waiting step renders nothing, so the picture has to be drawn here before it is
        // written.
        renderer_->Render();
        Shoot("not_reached_" + s.name);
        failure_ += "\n  the active objects (six levels):\n" + ScreenObjects();
      }
      return;
    }
    const double at = std::chrono::duration<double>(now - runStart_).count();
    reached_.push_back({s.name, at, frames_, {}});
    {
      // The lock ends with this block: the log call below reaches the subscriber, which takes the
      // same mutex, and std::mutex cannot be locked twice by one thread.
      const std::lock_guard<std::mutex> lock(seen_->linesMutex);
      seen_->lines.clear();  // the next step's "log" sees what comes from here on
    }
    eng::Log::Info("autoplay: " + s.name + " at " + std::to_string(at) + " s");
    settling_ = s.shot;
    settleStart_ = eng::Time::time();
  }
  if (settling_) {
    // The screen is shot once it holds still for a frame (a tween ended, a dialog darkened the
    // screen behind it), or after kSettleGameSeconds of a screen that keeps moving.
    const eng::ui::RenderStats stats = renderer_->Render();
    if (stats.changed && eng::Time::time() - settleStart_ < kSettleGameSeconds) return;
    reached_.back().shot = Shoot(s.name);
    // The next screen is another one: the decoded and scaled pictures of this one would only
    // add to the run's memory.
    renderer_->DropCaches();
    settling_ = false;
  }
  // The taps follow the picture, which thus shows the screen before they act.
  for (const auto& a : s.actions) Act(a);
  ++next_;
  // The clock is read anew, since now is older than the rendering and writing above, which would
  // otherwise eat into the next step's time.
  stepStart_ = std::chrono::steady_clock::now();
}

int PlayerAutoplay::Report(bool appQuit) {
  // A frame or time limit, a closed window or a quit can end the loop early; the steps left over
  // make the run a failure.
  if (!failed_ && !finished()) {
    failed_ = true;
    failure_ = appQuit ? "the app quit before the step '" + steps_[next_].name + "'"
                       : "the run ended before the step '" + steps_[next_].name + "' (" + Describe(steps_[next_].condition) + ")";
  }
  std::printf("\nplay: the steps (real seconds since the first frame)\n");
  double last = 0;
  for (const auto& r : reached_) {
    std::printf("  %-22s %7.3f s  (+%.3f s, frame %lld)\n", r.name.c_str(), r.seconds, r.seconds - last, r.frame);
    last = r.seconds;
  }

  // Downloaded: what the content folder holds beyond the files the app package shipped.
  std::set<std::string> shipped;
  {
    std::ifstream in(fs::path(o_.appContent) / "StreamingAssets/Android/files.txt");
    std::string line;
    while (std::getline(in, line)) {
      const size_t bar = line.find('|');
      // The part before the bar is the path; it must begin with /Android/ to match the names built
      // below.
      if (bar != std::string::npos) shipped.insert(line.substr(0, bar));
    }
  }
  const fs::path content = fs::path(o_.dataDir) / "amorvale/Android";
  uint64_t files = 0, bytes = 0, bookFiles = 0, bookBytes = 0;
  std::error_code ec;
  // A folder that does not exist sets ec, the loop is skipped and the counts stay 0.
  for (fs::recursive_directory_iterator it(content, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    const std::string rel = "/Android/" + fs::relative(it->path(), content).generic_string();
    const uint64_t size = it->file_size();
    // Books are counted by folder, whether shipped or not; other files count only when the package
    // did not list them and their path has no .tmp.
    if (rel.rfind("/Android/upload/", 0) == 0) {
      ++bookFiles;
      bookBytes += size;
    } else if (!shipped.count(rel) && rel.find(".tmp") == std::string::npos) {
      ++files;
      bytes += size;
    }
  }
  std::printf("play: downloaded %llu files, %s: %llu of the hot update (%s), %llu of books (%s)\n",
              static_cast<unsigned long long>(files + bookFiles), Mib(bytes + bookBytes).c_str(),
              static_cast<unsigned long long>(files), Mib(bytes).c_str(), static_cast<unsigned long long>(bookFiles),
              Mib(bookBytes).c_str());
  std::printf("play: %d screens in %s\n", shots_, o_.shotsDir.c_str());
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  std::printf("play: peak resident size %.1f MiB, %lld frames\n", u.ru_maxrss / 1024.0, frames_);
  if (failed_) {
    std::printf("play: FAILED: %s\n", failure_.c_str());
    std::fflush(stdout);
    return 1;
  }
  std::printf("play: every step reached\n");
  std::fflush(stdout);
  return 0;
}

}  // namespace player
