// The sample app's first run, from the player's first frame to the lobby, with the sample content
// from the player's embedded server (the player as a child process, driven by to_lobby.txt, no
// screenshots, fresh data folder each time). Its time, state by state, is the time of the network
// requests and file copies it makes plus whatever the shell adds (frames, waits, parsing,
// loading bundles and scripts). The peer, in the same run, makes the same requests with a plain
// blocking client to the same dev server code serving the same packed folder (the remote
// configuration, the login answer, the four manifests, the module files the diff asks for, the
// catalogue, the covers), and copies the files the first-run extraction copies. The figure is the
// first run's time minus the peer's: at most 0.3 s. The run's peak resident size (the player's own
// report): at most 150 MiB.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "bench/support/report.h"
#include "tools/devserver/http_server.h"
#include "web/BlockingHttp.h"

namespace fs = std::filesystem;

namespace {

const fs::path kServed = SAMPLE_SERVED_DIR;
const fs::path kApp = SAMPLE_APP_DIR;
const fs::path kScript = fs::path(SHELL_SOURCE_DIR) / "bench/play/to_lobby.txt";

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct FirstRun {
  bool ok = false;
  std::string why;
  std::vector<std::pair<std::string, double>> steps;  // name, seconds since the first frame
  double peakMiB = 0;
};

// One first run: the player on a fresh data folder; its summary read back.
FirstRun RunPlayer() {
  FirstRun r;
  char dir[] = "/tmp/play_bench_XXXXXX";
  if (!::mkdtemp(dir)) {
    r.why = "mkdtemp failed";
    return r;
  }
  const std::string log = std::string(dir) + "/player.log";
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    ::execl(PLAYER_BINARY, PLAYER_BINARY, "--quiet", "--data", dir, "--autoplay", kScript.c_str(), static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  const std::string out = ReadAll(log);
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    r.why = "the player failed: " + out.substr(out.size() > 800 ? out.size() - 800 : 0);
    return r;
  }
  // Summary lines: "  <state> <seconds> s  (+...", and "peak resident size <MiB> MiB".
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    std::string name, unit, plus;
    double seconds = 0;
    if (line.rfind("  ", 0) == 0 && line.size() > 2 && line[2] != ' ' && (in >> name >> seconds >> unit >> plus) &&
        unit == "s" && plus.rfind("(+", 0) == 0)
      r.steps.emplace_back(name, seconds);
    static constexpr std::string_view kPeak = "peak resident size ";
    if (const size_t at = line.find(kPeak); at != std::string::npos)
      r.peakMiB = std::strtod(line.c_str() + at + kPeak.size(), nullptr);
  }
  r.ok = !r.steps.empty() && r.steps.back().first == "lobby" && r.peakMiB > 0;
  if (!r.ok) r.why = "no summary in the player's output";
  return r;
}

// The paths the first run asks the content server for, as the packed sample says: the SDK's
// configuration, the login answer, the manifests, module 1's files that the app does not ship, the
// catalogue and the covers.
std::vector<std::string> RequestsOfTheFirstRun() {
  std::vector<std::string> paths = {"/sdk/config?name=server_config_test", "/qor/open/loginUrl"};
  for (const char* m : {"version.json", "gamelist.json", "files.txt", "spriteAtlas.txt"})
    paths.push_back(std::string("/hotfix/1/Android/") + m);
  const std::string shipped = ReadAll(kApp / "StreamingAssets/Android/files.txt");
  rapidjson::Document list;
  list.Parse(ReadAll(kServed / "hotfix/1/Android/gamelist.json").c_str());
  if (list.IsObject() && list.HasMember("gameitem"))
    for (const auto& item : list["gameitem"].GetArray()) {
      if (item["id"].GetInt() != 1) continue;
      for (const auto& f : item["file"].GetArray()) {
        const std::string name = f["name"].GetString();
        if (shipped.find("/Android/" + name + "|") == std::string::npos) paths.push_back("/hotfix/1/Android/Android/" + name);
      }
    }
  paths.push_back("/cdn/1/upload/book-app/app.json");
  paths.push_back("/cdn/1/upload/book-app/book-tag-list.json");
  rapidjson::Document app;
  app.Parse(ReadAll(kServed / "cdn/1/upload/book-app/app.json").c_str());
  if (app.IsObject() && app.HasMember("books"))
    for (const auto& b : app["books"].GetArray())
      if (b.HasMember("cover")) paths.push_back(std::string("/cdn/1") + b["cover"].GetString());
  return paths;
}

// The peer: the same requests one after another with a plain client, and the extraction's copies.
double Peer(const std::string& base, const std::vector<std::string>& paths, std::string* error) {
  struct Count : web::BlockingHttp::Sink {
    bool OnResponse(const web::BlockingHttp::Response&) override { return true; }
    bool OnBody(const uint8_t*, size_t n) override {
      bytes += n;
      return true;
    }
    size_t bytes = 0;
  };
  char dir[] = "/tmp/play_bench_copy_XXXXXX";
  if (!::mkdtemp(dir)) return -1;
  const auto started = std::chrono::steady_clock::now();
  web::BlockingHttp http({5000, 5000, 5000, 20000});
  for (const auto& p : paths) {
    Count sink;
    const auto r = http.Get(base + p, 0, sink);
    if (!r.ok() || sink.bytes == 0) {
      *error = "the peer's GET " + p + " failed: " + r.error;
      return -1;
    }
  }
  for (const auto& e : fs::directory_iterator(kApp / "StreamingAssets/Android/Android"))
    fs::copy_file(e.path(), fs::path(dir) / e.path().filename(), fs::copy_options::overwrite_existing);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::error_code ec;
  fs::remove_all(dir, ec);
  return seconds;
}

struct Figures {
  std::vector<double> beyond, lobby, peer, peak;
  std::vector<std::string> order;  // the steps' names as the first run reached them
  std::map<std::string, std::vector<double>> steps;
} gFigures;

void BM_FirstRunToLobby(benchmark::State& state) {
  devserver::HttpServer server;
  devserver::HttpServer::Options opts;
  opts.contentDir = kServed.string();
  opts.sdkDir = std::string(SHELL_SOURCE_DIR) + "/samples/sdk";
  opts.loginUrlFile = (kServed / "qor/open/loginUrl").string();
  opts.threads = 16;
  if (!server.Start(opts)) {
    state.SkipWithError("the peer's dev server does not start");
    return;
  }
  const auto paths = RequestsOfTheFirstRun();
  for (auto _ : state) {
    const FirstRun run = RunPlayer();
    if (!run.ok) {
      state.SkipWithError(run.why.c_str());
      break;
    }
    std::string error;
    const double peer = Peer(server.baseUrl(), paths, &error);
    if (peer < 0) {
      state.SkipWithError(error.c_str());
      break;
    }
    const double lobby = run.steps.back().second;
    state.SetIterationTime(lobby);
    gFigures.lobby.push_back(lobby);
    gFigures.peer.push_back(peer);
    gFigures.beyond.push_back(lobby - peer);
    gFigures.peak.push_back(run.peakMiB);
    for (const auto& [name, at] : run.steps) {
      if (!gFigures.steps.count(name)) gFigures.order.push_back(name);
      gFigures.steps[name].push_back(at);
    }
  }
}
BENCHMARK(BM_FirstRunToLobby)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  benchsupport::Report report(argc, argv);
  report.Run();
  if (!gFigures.lobby.empty()) {
    std::printf("\nfirst run to the lobby, state by state (medians of %zu runs, seconds since the first frame):\n",
                gFigures.lobby.size());
    double last = 0;
    for (const auto& name : gFigures.order) {
      const double at = Median(gFigures.steps[name]);
      std::printf("  %-22s %6.3f s  (+%.3f s)\n", name.c_str(), at, at - last);
      last = at;
    }
  }
  char detail[160];
  const double beyond = Median(gFigures.beyond);
  std::snprintf(detail, sizeof detail, "%.3f s beyond (lobby %.3f s, requests and copies %.3f s)", beyond,
                Median(gFigures.lobby), Median(gFigures.peer));
  report.Check("first run to the lobby: time beyond the downloads and copies <= 0.3 s", "BM_FirstRunToLobby",
               !gFigures.beyond.empty() && beyond <= 0.3, detail);
  const double peak = gFigures.peak.empty() ? 0 : *std::max_element(gFigures.peak.begin(), gFigures.peak.end());
  std::snprintf(detail, sizeof detail, "%.1f MiB peak resident size (largest of the runs)", peak);
  report.Check("first run to the lobby: peak resident size <= 150 MiB", "BM_FirstRunToLobby",
               !gFigures.peak.empty() && peak <= 150, detail);
  return report.Finish();
}
