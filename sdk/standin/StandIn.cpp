#include "sdk/standin/StandIn.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "engine/application.h"
#include "engine/log.h"
#include "sdk/standin/Worker.h"
#include "web/BlockingHttp.h"

namespace standin {
namespace {

constexpr size_t kKeptLines = 10000;
constexpr size_t kMaxQueued = 10000;
constexpr size_t kBatch = 200;

struct ConfigState {
  std::mutex mutex;
  std::string serverUrl;
  std::string logFolder;
  std::atomic<bool> serverSet{false};  // serverUrl is not empty (read without the lock)
};

const std::string& EnvironmentServer() {
  // Read once (the environment does not change while the process runs); never destroyed, as the
  // stand-ins' threads may read it while the process ends.
  static const std::string* url = [] {
    const char* env = std::getenv("SHELL_DEVSERVER_URL");
    auto* u = new std::string(env ? env : "");
    while (!u->empty() && u->back() == '/') u->pop_back();
    return u;
  }();
  return *url;
}

ConfigState& Config() {
  static ConfigState* s = new ConfigState();  // read by worker threads until the process ends
  return *s;
}

bool HasServer() { return !EnvironmentServer().empty() || Config().serverSet.load(std::memory_order_acquire); }

// The last lines of a service, in a ring whose strings keep their room from one line to the next.
class LineRing {
 public:
  void Push(std::string_view line) {
    if (ring_.size() < kKeptLines) {
      ring_.emplace_back(line);
      return;
    }
    ring_[start_].assign(line.data(), line.size());
    start_ = (start_ + 1) % ring_.size();
  }
  std::vector<std::string> Copy() const {
    std::vector<std::string> out;
    out.reserve(ring_.size());
    for (size_t i = 0; i < ring_.size(); ++i) out.push_back(ring_[(start_ + i) % ring_.size()]);
    return out;
  }
  void Clear() {
    for (auto& s : ring_) s.clear();
    ring_.clear();
    start_ = 0;
  }

 private:
  std::vector<std::string> ring_;
  size_t start_ = 0;
};

struct ServiceLog {
  std::FILE* file = nullptr;
  std::string path;
  LineRing lines;
};

struct RecorderState {
  std::mutex mutex;
  std::atomic<Recorder::Output> output{Recorder::Output::Files};
  std::map<std::string, ServiceLog, std::less<>> services;
  std::vector<std::pair<std::string, std::string>> queued;  // (service, line) waiting to be posted
  size_t inFlight = 0;                                      // lines being posted now
  bool sendScheduled = false;
  size_t dropped = 0;
  bool reportedDown = false;
  std::unique_ptr<Worker> poster = std::make_unique<Worker>("standin poster");

  void CloseFiles() {
    for (auto& [name, log] : services) {
      if (log.file) std::fclose(log.file);
      log.file = nullptr;
    }
  }
};
RecorderState& R() {
  static RecorderState* s = new RecorderState();  // the poster may still run while statics go
  return *s;
}

std::string TrimSlash(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

struct DiscardSink : web::BlockingHttp::Sink {
  bool OnResponse(const web::BlockingHttp::Response&) override { return true; }
  bool OnBody(const uint8_t*, size_t) override { return true; }
};

void SendQueued();

void ScheduleSend(RecorderState& r) {
  if (r.sendScheduled) return;
  r.sendScheduled = true;
  // A process that ends gives the poster a moment to deliver what is queued (once registered,
  // before the statics it uses go).
  static const bool flushAtExit = [] {
    std::atexit([] { Recorder::Flush(std::chrono::seconds(3)); });
    return true;
  }();
  (void)flushAtExit;
  r.poster->Post(&SendQueued);
}

// The poster: takes what is queued, posts it per service in batches, and goes again while more
// arrived meanwhile.
void SendQueued() {
  auto& r = R();
  std::vector<std::pair<std::string, std::string>> work;
  {
    std::lock_guard lock(r.mutex);
    work.swap(r.queued);
    r.inFlight = work.size();
    r.sendScheduled = false;
  }
  const std::string server = StandInConfig::ServerUrl();
  // A dev tool on this machine: a server that does not answer soon is treated as down.
  web::BlockingHttp http(web::BlockingHttp::Timeouts{2000, 5000, 5000, 10000});
  size_t failed = 0;
  std::string lastError;
  for (size_t i = 0; i < work.size();) {
    const std::string& service = work[i].first;
    std::string body;
    size_t n = 0;
    while (i + n < work.size() && n < kBatch && work[i + n].first == service) {
      body += work[i + n].second;
      body += '\n';
      ++n;
    }
    bool ok = false;
    if (!server.empty()) {
      const eng::Bytes bytes(body.begin(), body.end());
      web::BlockingHttp::Request q;
      q.method = "POST";
      q.url = server + "/sink/" + service;
      q.contentType = "application/x-ndjson";
      q.body = &bytes;
      q.noProxy = true;
      DiscardSink discard;
      const auto result = http.Perform(q, discard);
      ok = result.ok();
      if (!ok) lastError = result.error;
    }
    if (!ok) failed += n;
    i += n;
  }
  bool report = false;
  {
    std::lock_guard lock(r.mutex);
    r.inFlight = 0;
    r.dropped += failed;
    if (failed > 0 && !r.reportedDown) report = r.reportedDown = true;
    if (failed == 0 && !work.empty()) r.reportedDown = false;
  }
  if (report)
    eng::Log::Warning("stand-ins: the dev server at " + server + " did not take " + std::to_string(failed) +
                      " recorded lines (" + lastError + "); they are in the log files only");
}

}  // namespace

void StandInConfig::SetServerUrl(std::string url) {
  auto& c = Config();
  std::lock_guard lock(c.mutex);
  c.serverUrl = TrimSlash(std::move(url));
  c.serverSet.store(!c.serverUrl.empty(), std::memory_order_release);
}

std::string StandInConfig::ServerUrl() {
  auto& c = Config();
  std::lock_guard lock(c.mutex);
  return c.serverUrl.empty() ? EnvironmentServer() : c.serverUrl;
}

void StandInConfig::SetLogFolder(std::string folder) {
  auto& c = Config();
  std::lock_guard lock(c.mutex);
  c.logFolder = std::move(folder);
}

std::string StandInConfig::LogFolder() {
  auto& c = Config();
  {
    std::lock_guard lock(c.mutex);
    if (!c.logFolder.empty()) return c.logFolder;
  }
  return eng::Application::persistentDataPath() + "/standin";
}

void StandInConfig::ResetForTests() {
  auto& c = Config();
  std::lock_guard lock(c.mutex);
  c.serverUrl.clear();
  c.serverSet.store(false, std::memory_order_release);
  c.logFolder.clear();
}

void Recorder::SetOutput(Output output) {
  auto& r = R();
  std::lock_guard lock(r.mutex);
  r.output.store(output);
  if (output == Output::Memory) r.CloseFiles();
}

std::string Recorder::LogPath(std::string_view service) {
  return StandInConfig::LogFolder() + "/" + std::string(service) + ".jsonl";
}

void Recorder::Record(std::string_view service, std::string_view jsonObject) {
  auto& r = R();
  const bool post = HasServer();
  const bool files = r.output.load(std::memory_order_relaxed) == Output::Files;
  const std::string path = files ? LogPath(service) : std::string();
  std::string failure;
  {
    std::lock_guard lock(r.mutex);
    auto it = r.services.find(service);
    if (it == r.services.end()) it = r.services.emplace(std::string(service), ServiceLog{}).first;
    ServiceLog& log = it->second;
    log.lines.Push(jsonObject);
    if (files) {
      if (log.file && log.path != path) {
        std::fclose(log.file);
        log.file = nullptr;
      }
      if (!log.file) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        log.file = std::fopen(path.c_str(), "a");
        log.path = path;
        if (!log.file) failure = "stand-ins: cannot open the log file " + path;
      }
      if (log.file) {
        std::fwrite(jsonObject.data(), 1, jsonObject.size(), log.file);
        std::fputc('\n', log.file);
        std::fflush(log.file);
      }
    }
    if (post) {
      if (r.queued.size() >= kMaxQueued) {
        ++r.dropped;
      } else {
        r.queued.emplace_back(std::string(service), std::string(jsonObject));
        ScheduleSend(r);
      }
    }
  }
  if (!failure.empty()) eng::Log::Error(failure);
}

std::vector<std::string> Recorder::Lines(std::string_view service) {
  auto& r = R();
  std::lock_guard lock(r.mutex);
  auto it = r.services.find(service);
  if (it == r.services.end()) return {};
  return it->second.lines.Copy();
}

void Recorder::ClearLines() {
  auto& r = R();
  std::lock_guard lock(r.mutex);
  for (auto& [name, log] : r.services) log.lines.Clear();
}

bool Recorder::Flush(std::chrono::milliseconds timeout) {
  auto& r = R();
  const auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    {
      std::lock_guard lock(r.mutex);
      if (r.queued.empty() && r.inFlight == 0 && !r.sendScheduled) return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    r.poster->WaitIdle(left);
  }
}

size_t Recorder::droppedPosts() {
  auto& r = R();
  std::lock_guard lock(r.mutex);
  return r.dropped;
}

void Recorder::ResetForTests() {
  auto& r = R();
  r.poster->Stop();
  std::lock_guard lock(r.mutex);
  r.CloseFiles();
  r.services.clear();
  r.queued.clear();
  r.inFlight = 0;
  r.sendScheduled = false;
  r.dropped = 0;
  r.reportedDown = false;
  r.output.store(Output::Files);
}

}  // namespace standin
