// The start-up road, from the start scene's first frame to module 1's scripts, with the content of
// a real app: module 1 of 300 asset bundles (20 MiB) shipped in the app package, and a server that
// has changed half of them since the app was built. Everything runs for real: the dev server on
// loopback (remote configuration, login address, hot-update files), the first-run extraction, the
// diff, the download prompt (accepted at once), the downloader, module 1's bundles and scripts.
//
//   BM_FirstRun       the whole first run, state by state (the counters: seconds from the first
//                     frame to the configuration, the login address, the manifests, the end of the
//                     extraction, the diff, the download, module 1's scripts)
//   BM_Downloader     the downloader alone fetching the same 150 files from the same server
//   BM_CopyFiles      `cp -r` of the packaged content folder (the extraction's copies)
//   BM_SecondStartUnpaced  the same with frames as fast as they run (its time is the start's work)
//   BM_SecondStart    the next start: nothing to extract or download; frames from the first frame
//                     to module 1's scripts at the player's frame rate (each frame at least 1/60 s
//                     of real time), and how many of them began with a request on its way
//
// Targets: the first run's time beyond the downloader's and the copies' at most 0.3 s (the flow
// adds frames, not work); a second start within 30 frames beyond the round trips. Each frame
// advances the clock by 1/60 s; the first run's frames run as fast as they can.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "bench/support/report.h"
#include "content/ContentEnv.h"
#include "content/Md5Hasher.h"
#include "tests/support/start_world.h"
#include "tests/support/ui_probe.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using startworld::StartWorld;

constexpr int kFiles = 300;
constexpr int kChanged = 150;
constexpr int64_t kTotalBytes = 20 << 20;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// The content source: the update flow's fixture with module 1 grown by 300 asset bundles of
// random bytes (20 MiB in all); with `version` 2, the first 150 of them have other bytes.
void WriteSource(const fs::path& dir, int version) {
  fs::remove_all(dir);
  fs::copy(startworld::SourceDir() + "/tests/update/fixtures/source", dir, fs::copy_options::recursive);
  std::mt19937_64 rng(42);
  std::string assets;
  for (int i = 0; i < kFiles; ++i) {
    char kind[16];
    std::snprintf(kind, sizeof kind, "k%03d", i);
    const size_t size = static_cast<size_t>(kTotalBytes / kFiles) + (i % 2 ? 4000 : -4000);
    std::string bytes(size, '\0');
    for (size_t j = 0; j + 8 <= size; j += 8) {
      const uint64_t v = rng();
      std::memcpy(&bytes[j], &v, 8);
    }
    if (version == 2 && i < kChanged) bytes[0] ^= 1;
    testsupport::WriteFile(dir / "assets" / "big" / kind / "blob.bin", bytes);
    assets += std::string(", \"big_") + kind + "\"";
  }
  std::string cj = testsupport::ReadFile(dir / "content.json");
  const std::string from = "\"assets\": [\"lobby_ui\", \"lobby_atlas\"]";
  cj.replace(cj.find(from), from.size(), "\"assets\": [\"lobby_ui\", \"lobby_atlas\"" + assets + "]");
  testsupport::WriteFile(dir / "content.json", cj);
}

class Bench {
 public:
  static Bench& Get() {
    static Bench b;
    return b;
  }
  bool ok() const { return ok_; }
  const std::string& why() const { return why_; }
  StartWorld& world() { return *world_; }

  // Back to a freshly installed app: nothing written yet.
  void FreshInstall() {
    world_->End();
    std::error_code ec;
    fs::remove_all(world_->writable(), ec);
    fs::remove(world_->storePath, ec);
    fs::remove(world_->storePath + "-wal", ec);
    fs::remove(world_->storePath + "-shm", ec);
    fs::remove_all(world_->root.path() / "data" / "pemvo", ec);
  }

  // Steps frames (1/60 s of the clock each) until module 1's scripts run; false after `seconds` of
  // real time. Paced, each frame takes at least 1/60 s of real time, as in the player at its frame
  // rate; else frames run as fast as they can. `networkFrames`: frames that began with a request
  // on its way.
  bool ToLobby(double seconds, bool paced, int64_t* frames = nullptr, int64_t* networkFrames = nullptr) {
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    int64_t n = 0, net = 0;
    while (!world_->InLobby()) {
      if (Clock::now() > end) return false;
      if (eng::WebRequest::activeRequestCount() > 0) ++net;
      world_->Step();
      // The download prompt is accepted as soon as it is on screen.
      for (const auto& d : uiprobe::Dialogs())
        if (d->data.MsgType == 2) d->ConfireBtnClick();
      ++n;
      if (paced) std::this_thread::sleep_until(start + std::chrono::duration<double>(n / 60.0));
    }
    if (frames) *frames = n;
    if (networkFrames) *networkFrames = net;
    return true;
  }

 private:
  Bench() {
    world_ = std::make_unique<StartWorld>();
    if (!world_->started) {
      Fail("the dev server did not start");
      return;
    }
    const fs::path source = world_->root.path() / "source";
    WriteSource(source, 1);
    std::string error;
    if (!world_->Pack(source.string(), true, &error)) {
      Fail("pack (package): " + error);
      return;
    }
    WriteSource(source, 2);
    if (!world_->Pack(source.string(), false, &error)) {
      Fail("pack (server): " + error);
      return;
    }
    pemvo::PemvoSDKRunningTimeConfig::REQUEST_TIMEOUT_MS = 60000;
    ok_ = true;
  }
  void Fail(std::string why) {
    ok_ = false;
    why_ = std::move(why);
  }

  std::unique_ptr<StartWorld> world_;
  bool ok_ = false;
  std::string why_;
};

void BM_FirstRun(benchmark::State& state) {
  Bench& b = Bench::Get();
  if (!b.ok()) return state.SkipWithError(b.why().c_str());
  StartWorld& w = b.world();
  std::map<std::string, double> marks;
  for (auto _ : state) {
    b.FreshInstall();
    marks.clear();
    Clock::time_point t0;
    w.onEvent = [&](const std::string& e) {
      if (!marks.count(e)) marks[e] = Since(t0);
    };
    t0 = Clock::now();
    w.Boot();
    const bool reached = b.ToLobby(120, false);
    const double total = Since(t0);
    w.onEvent = nullptr;
    if (!reached) return state.SkipWithError("module 1 was not reached");
    if (w.Trace().find("package_lobby") == std::string::npos) return state.SkipWithError("module 1's scripts did not run");
    if (!marks.count("7000:6")) return state.SkipWithError("nothing was downloaded");
    state.SetIterationTime(total);
    auto mark = [&](const char* e) { return marks.count(e) ? marks[e] : -1; };
    state.counters["config"] = mark("20002");
    state.counters["login_address"] = mark("7000:1");
    state.counters["manifests"] = mark("7000:3");
    state.counters["extraction"] = mark("7000:4");  // the extraction ends where the diff begins
    state.counters["diff"] = mark("7000:6");
    state.counters["download"] = mark("7000:5");
    state.counters["scripts"] = total;
  }
}
BENCHMARK(BM_FirstRun)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same 150 files by the downloader alone: version 1 on disk with its MD5s, version 2's
// manifests stored, module 1 queued; from AddDownLoadModule to its 7004.
void BM_Downloader(benchmark::State& state) {
  Bench& b = Bench::Get();
  if (!b.ok()) return state.SkipWithError(b.why().c_str());
  StartWorld& w = b.world();
  const fs::path root = w.root.path() / "alone";
  for (auto _ : state) {
    w.End();
    std::error_code ec;
    fs::remove_all(root, ec);
    eng::Application::SetPlatform(eng::RuntimePlatform::Android);
    eng::Application::SetPersistentDataPath(root.string());
    eng::PlayerPrefs::SetStorePath((root / "prefs.sqlite").string());
    const fs::path folder = root / "amorvale" / "Android";
    fs::create_directories(folder);
    for (const auto& e : fs::directory_iterator(w.packaged() / "Android" / "Android")) {
      fs::copy_file(e.path(), folder / e.path().filename());
      eng::PlayerPrefs::SetString(e.path().filename().string(), content::Md5Hasher::Of(testsupport::ReadFile(e.path())));
    }
    for (const char* m : {"files.txt", "gamelist.json", "spriteAtlas.txt", "version.json"})
      eng::PlayerPrefs::SetString(m, testsupport::ReadFile(w.served() / m));
    app::GameConfig::webAddress = w.server.baseUrl() + "/hot/Android/";
    content::LoadConfigFiles::Reset();
    content::LoadConfigFiles::Init();
    const auto list = content::LoadConfigFiles::CheckUpdateList(1);
    if (!list || list->size() < static_cast<size_t>(kChanged)) return state.SkipWithError("the diff did not find the changed files");
    startworld::DownloaderReset::Drop();
    auto* dl = content::ResDownLoadManager::Instance();
    dl->Init();
    const auto t0 = Clock::now();
    dl->AddDownLoadModule(1);
    bool over = false, failed = false;
    while (!over && Since(t0) < 120) {
      while (dl->NotifyQueue().Count() > 0) {
        const auto item = dl->NotifyQueue().Get<content::ResQueueItem>();
        over = over || item.eventType == 7004;
        failed = failed || item.eventType == 7006 || item.eventType == 7008;
      }
      if (!over) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    state.SetIterationTime(Since(t0));
    startworld::DownloaderReset::Drop();
    eng::PlayerPrefs::Close();
    content::LoadConfigFiles::Reset();
    if (!over || failed) return state.SkipWithError("the download failed");
  }
}
BENCHMARK(BM_Downloader)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CopyFiles(benchmark::State& state) {
  Bench& b = Bench::Get();
  if (!b.ok()) return state.SkipWithError(b.why().c_str());
  const fs::path to = b.world().root.path() / "copy";
  const std::string from = (b.world().packaged() / "Android").string();
  for (auto _ : state) {
    std::error_code ec;
    fs::remove_all(to, ec);
    const char* argv[] = {"cp", "-r", from.c_str(), to.c_str(), nullptr};
    const auto t0 = Clock::now();
    pid_t pid = 0;
    int status = 0;
    if (posix_spawnp(&pid, "cp", nullptr, nullptr, const_cast<char**>(argv), environ) != 0 || waitpid(pid, &status, 0) < 0 ||
        !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      return state.SkipWithError("cp -r failed");
    state.SetIterationTime(Since(t0));
  }
}
BENCHMARK(BM_CopyFiles)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// After a complete first run: the next start.
void BM_SecondStart(benchmark::State& state) {
  Bench& b = Bench::Get();
  if (!b.ok()) return state.SkipWithError(b.why().c_str());
  StartWorld& w = b.world();
  b.FreshInstall();
  w.Boot();
  if (!b.ToLobby(120, false)) return state.SkipWithError("the first run did not reach module 1");
  for (auto _ : state) {
    w.End();
    const auto t0 = Clock::now();
    w.Boot();
    int64_t frames = 0, network = 0;
    if (!b.ToLobby(60, true, &frames, &network)) return state.SkipWithError("module 1 was not reached");
    state.SetIterationTime(Since(t0));
    for (const auto& e : w.bus)
      if (e == "7000:6") return state.SkipWithError("the second start downloaded something");
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["network_frames"] = static_cast<double>(network);
    state.counters["beyond"] = static_cast<double>(frames - network);

  }
}
BENCHMARK(BM_SecondStart)->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same start with frames as fast as they run: the work of the second start in time.
void BM_SecondStartUnpaced(benchmark::State& state) {
  Bench& b = Bench::Get();
  if (!b.ok()) return state.SkipWithError(b.why().c_str());
  StartWorld& w = b.world();
  for (auto _ : state) {
    w.End();
    const auto t0 = Clock::now();
    w.Boot();
    if (!b.ToLobby(60, false)) return state.SkipWithError("module 1 was not reached");
    state.SetIterationTime(Since(t0));
  }
}
BENCHMARK(BM_SecondStartUnpaced)->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchsupport::Report report(argc, argv);
  report.Run();
  auto& runs = report.runs();
  using Q = benchsupport::Quantity;
  using B = benchsupport::Report::Better;

  const double flow = runs.Seconds("BM_FirstRun");
  const double download = runs.Seconds("BM_Downloader");
  const double copies = runs.Seconds("BM_CopyFiles");
  if (flow > 0 && download > 0 && copies > 0) {
    std::printf("\nfirst run, seconds from the first frame (median of the runs):\n");
    for (const char* c : {"config", "login_address", "manifests", "extraction", "diff", "download", "scripts"})
      if (auto v = runs.Counter("BM_FirstRun", c)) std::printf("  %-14s %8.3f\n", c, *v);
    std::printf("  downloader alone %.3f s, cp -r %.3f s\n", download, copies);
  }
  report.Ratio("first run: time beyond downloader + cp -r vs 0.3 s", "BM_FirstRun", flow - download - copies, 0.3,
               B::Lower, 1.0, Q::Seconds);
  report.Ratio("first run vs downloader + cp -r (for scale)", "BM_FirstRun", flow, download + copies, B::Lower,
               benchsupport::Report::kNoTarget, Q::Seconds);
  const auto frames = runs.Counter("BM_SecondStart", "frames");
  const auto beyond = runs.Counter("BM_SecondStart", "beyond");
  const double second = runs.Seconds("BM_SecondStart");
  report.Ratio("second start: frames beyond the round trips vs 30", "BM_SecondStart", beyond.value_or(-1), 30, B::Lower, 1.0,
               Q::Number);
  const double unpaced = runs.Seconds("BM_SecondStartUnpaced");
  char detail[160] = "not measured";
  if (frames && beyond && second > 0 && unpaced > 0)
    std::snprintf(detail, sizeof detail, "%lld frames (%lld ms at 60 fps), %lld beyond; %.1f ms unpaced",
                  static_cast<long long>(*frames), static_cast<long long>(second * 1000), static_cast<long long>(*beyond),
                  unpaced * 1000);
  report.Check("second start to module 1", "BM_SecondStart", frames.has_value() && unpaced > 0, detail);
  return report.Finish();
}
