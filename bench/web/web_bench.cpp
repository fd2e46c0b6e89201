// HTTP through the request manager against the curl command line, on the same dev server:
//   sequential: 1,000 small GETs one after the other, the frame loop running flat out, against
//               `curl -K list` fetching the same 1,000 URLs in one process;
//   parallel:   100 GETs of 1 MiB at once, against `curl --parallel --parallel-max 100 -K list`;
//               the longest frame while they run is reported.
// The ratios (manager time / curl time) are printed at the end.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <unistd.h>

#include "core/HttpClientSettings.h"
#include "engine/engine.h"
#include "engine/object.h"
#include "engine/web/web_request.h"
#include "tools/devserver/http_server.h"
#include "web/WebRequestManager.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSequential = 1000;
constexpr int kParallel = 100;
constexpr size_t kBigFile = 1 << 20;

struct World {
  fs::path dir;
  devserver::HttpServer server;
  std::string base;
  std::string seqList, parList;  // curl config files

  World() {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("shell_web_bench_" + std::to_string(getpid()) + "_" + std::to_string(rd()));
    fs::create_directories(dir / "c/small");
    fs::create_directories(dir / "c/big");
    std::string big(kBigFile, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 131) >> 3);
    for (int i = 0; i < kSequential; ++i)
      std::ofstream(dir / "c/small" / (std::to_string(i) + ".json")) << "{\"page\":" << i << ",\"ok\":true}";
    for (int i = 0; i < kParallel; ++i) std::ofstream(dir / "c/big" / (std::to_string(i) + ".bin"), std::ios::binary) << big;
    devserver::HttpServer::Options o;
    o.contentDir = (dir / "c").string();
    o.threads = 512;  // one thread per open connection; both clients keep up to 100 open
    if (!server.Start(o)) std::abort();
    base = server.baseUrl();
    seqList = (dir / "seq.cfg").string();
    parList = (dir / "par.cfg").string();
    std::ofstream seq(seqList), par(parList);
    for (int i = 0; i < kSequential; ++i) seq << "url = \"" << SmallUrl(i) << "\"\noutput = \"/dev/null\"\n";
    for (int i = 0; i < kParallel; ++i) par << "url = \"" << BigUrl(i) << "\"\noutput = \"/dev/null\"\n";
  }
  ~World() {
    server.Stop();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string SmallUrl(int i) const { return base + "/small/" + std::to_string(i) + ".json"; }
  std::string BigUrl(int i) const { return base + "/big/" + std::to_string(i) + ".bin"; }
};

World& TheWorld() {
  static World w;
  return w;
}

std::map<std::string, double> gSeconds;  // mean seconds per iteration, by benchmark

void Record(benchmark::State& state, const char* name, double total, int64_t iterations) {
  gSeconds[name] = total / static_cast<double>(iterations);
  state.counters["ms_per_batch"] = gSeconds[name] * 1000;
}

bool RunCurl(const std::string& args) {
  const std::string cmd = "curl -s -S --no-progress-meter --fail " + args + " > /dev/null";
  return std::system(cmd.c_str()) == 0;
}

void BM_ManagerSequentialGets(benchmark::State& state) {
  World& w = TheWorld();
  app::HttpClientSettings::SetDefaultConnectionLimit(100);
  eng::Engine e;
  auto mgr = eng::GameObject::Create("GameManager")->AddComponent<web::WebRequestManager>();
  double total = 0;
  int64_t iterations = 0;
  for (auto _ : state) {
    int done = 0, failed = 0;
    std::function<void()> next;
    next = [&] {
      mgr->Get(w.SmallUrl(done), [&](std::shared_ptr<eng::WebRequest> r) {
        failed += r->result() != eng::WebRequestResult::Success;
        if (++done < kSequential) next();
      });
    };
    const auto start = Clock::now();
    next();
    while (done < kSequential) e.Step(1.0 / 60);
    total += std::chrono::duration<double>(Clock::now() - start).count();
    ++iterations;
    if (failed) {
      state.SkipWithError("a request failed");
      break;
    }
  }
  Record(state, "manager_sequential", total, iterations);
}

void BM_CurlSequentialGets(benchmark::State& state) {
  World& w = TheWorld();
  double total = 0;
  int64_t iterations = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (!RunCurl("-K " + w.seqList)) state.SkipWithError("curl failed");
    total += std::chrono::duration<double>(Clock::now() - start).count();
    ++iterations;
  }
  Record(state, "curl_sequential", total, iterations);
}

double gLongestFrameMs = 0;

void BM_ManagerParallelBigGets(benchmark::State& state) {
  World& w = TheWorld();
  app::HttpClientSettings::SetDefaultConnectionLimit(100);
  eng::Engine e;
  auto mgr = eng::GameObject::Create("GameManager")->AddComponent<web::WebRequestManager>();
  double total = 0, longest = 0;
  int64_t iterations = 0, frames = 0;
  for (auto _ : state) {
    int done = 0, failed = 0;
    std::string firstError;
    const auto start = Clock::now();
    for (int i = 0; i < kParallel; ++i)
      mgr->Get(w.BigUrl(i), [&](std::shared_ptr<eng::WebRequest> r) {
        const bool bad = r->result() != eng::WebRequestResult::Success || r->downloadedBytes() != kBigFile;
        if (bad && firstError.empty())
          firstError = r->error() + " (" + std::to_string(r->downloadedBytes()) + " bytes)";
        failed += bad;
        ++done;
      });
    while (done < kParallel) {
      const auto f0 = Clock::now();
      e.Step(1.0 / 60);
      longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - f0).count());
      ++frames;
    }
    total += std::chrono::duration<double>(Clock::now() - start).count();
    ++iterations;
    if (failed) {
      std::fprintf(stderr, "%d of %d requests failed, first: %s\n", failed, kParallel, firstError.c_str());
      state.SkipWithError("a request failed");
      break;
    }
    state.PauseTiming();
    eng::WebRequest::CloseIdleConnections();  // as the curl process does when it exits
    state.ResumeTiming();
  }
  Record(state, "manager_parallel", total, iterations);
  gLongestFrameMs = std::max(gLongestFrameMs, longest);
  state.counters["longest_frame_ms"] = longest;
  state.counters["frames_per_batch"] = static_cast<double>(frames) / static_cast<double>(iterations);
}

void BM_CurlParallelBigGets(benchmark::State& state) {
  World& w = TheWorld();
  double total = 0;
  int64_t iterations = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (!RunCurl("--parallel --parallel-max 100 -K " + w.parList)) state.SkipWithError("curl failed");
    total += std::chrono::duration<double>(Clock::now() - start).count();
    ++iterations;
  }
  Record(state, "curl_parallel", total, iterations);
}

BENCHMARK(BM_ManagerSequentialGets)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_CurlSequentialGets)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_ManagerParallelBigGets)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_CurlParallelBigGets)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
  if (const char* b = std::getenv("WEB_BENCH_BUDGET_MS")) eng::WebRequest::SetFrameBudgetMs(std::atof(b));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TheWorld();
  benchmark::RunSpecifiedBenchmarks();
  auto ratio = [](const char* a, const char* b) {
    return gSeconds.count(a) && gSeconds.count(b) && gSeconds[b] > 0 ? gSeconds[a] / gSeconds[b] : 0.0;
  };
  std::printf("\nsequential 1000 small GETs: manager/curl = %.2f (target <= 1.5)\n",
              ratio("manager_sequential", "curl_sequential"));
  std::printf("parallel 100 x 1 MiB GETs:  manager/curl --parallel = %.2f (target <= 1.3), longest frame %.2f ms\n",
              ratio("manager_parallel", "curl_parallel"), gLongestFrameMs);
  benchmark::Shutdown();
  return 0;
}
