// HTTP through the request manager against plain clients on the same dev server:
//   sequential: 1,000 small GETs one after the other, the frame loop running flat out, against
//               `curl -K list` fetching the same 1,000 URLs in one process (target: within 1.5x);
//   parallel:   100 GETs of 1 MiB at once, against a plain libcurl-multi loop in this process that
//               collects the same 100 bodies into memory, as the manager does (target: within
//               1.3x); the longest frame while they run is reported. `curl --parallel` writing to
//               /dev/null is printed for scale: it keeps no body, so it is not the peer.
// The ratios (manager time / peer time) are printed at the end.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/report.h"

#include "core/HttpClientSettings.h"
#include "engine/engine.h"
#include "engine/object.h"
#include "engine/web/web_request.h"
#include "tests/support/temp_dir.h"
#include "tools/devserver/http_server.h"
#include "web/WebRequestManager.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSequential = 1000;
constexpr int kParallel = 100;
constexpr size_t kBigFile = 1 << 20;

struct World {
  testsupport::TempDir tmp{"shell_web_bench"};
  const fs::path& dir = tmp.path();
  devserver::HttpServer server;
  std::string base;
  std::string seqList, parList;  // curl config files

  World() {
    std::string big(kBigFile, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 131) >> 3);
    for (int i = 0; i < kSequential; ++i)
      tmp.Write("c/small/" + std::to_string(i) + ".json", "{\"page\":" + std::to_string(i) + ",\"ok\":true}");
    for (int i = 0; i < kParallel; ++i) tmp.Write("c/big/" + std::to_string(i) + ".bin", big);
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
  ~World() { server.Stop(); }
  std::string SmallUrl(int i) const { return base + "/small/" + std::to_string(i) + ".json"; }
  std::string BigUrl(int i) const { return base + "/big/" + std::to_string(i) + ".bin"; }
};

World& TheWorld() {
  static World w;
  return w;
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
    if (failed) {
      state.SkipWithError("a request failed");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}

// The curl command line with `args`, one process per iteration, timed with its start.
void TimeCurl(benchmark::State& state, const std::string& args) {
  for (auto _ : state) {
    const auto start = Clock::now();
    if (!RunCurl(args)) {
      state.SkipWithError("curl failed");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}

void BM_CurlSequentialGets(benchmark::State& state) { TimeCurl(state, "-K " + TheWorld().seqList); }

double gLongestFrameMs = 0;

void BM_ManagerParallelBigGets(benchmark::State& state) {
  World& w = TheWorld();
  app::HttpClientSettings::SetDefaultConnectionLimit(100);
  eng::Engine e;
  auto mgr = eng::GameObject::Create("GameManager")->AddComponent<web::WebRequestManager>();
  double longest = 0;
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
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ++iterations;
    if (failed) {
      std::fprintf(stderr, "%d of %d requests failed, first: %s\n", failed, kParallel, firstError.c_str());
      state.SkipWithError("a request failed");
      break;
    }
    state.SetIterationTime(seconds);
    eng::WebRequest::CloseIdleConnections();  // as the peer does when it ends; not timed
  }
  gLongestFrameMs = std::max(gLongestFrameMs, longest);
  state.counters["longest_frame_ms"] = longest;
  state.counters["frames_per_batch"] = static_cast<double>(frames) / static_cast<double>(std::max<int64_t>(iterations, 1));
}

size_t CollectBody(char* data, size_t size, size_t n, void* body) {
  static_cast<std::string*>(body)->append(data, size * n);
  return size * n;
}

// The peer of the parallel GETs: the same 100 URLs at once through one libcurl multi handle in a
// plain loop (no engine, no frame budget), each body collected into memory. A fresh multi handle
// per batch, so that no connection is kept from the last one; its cleanup is not timed.
void BM_CurlMultiParallelBigGets(benchmark::State& state) {
  World& w = TheWorld();
  for (auto _ : state) {
    std::vector<std::string> bodies(kParallel);
    std::vector<CURL*> easy(kParallel);
    const auto start = Clock::now();
    CURLM* multi = curl_multi_init();
    curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, static_cast<long>(kParallel));
    for (int i = 0; i < kParallel; ++i) {
      easy[i] = curl_easy_init();
      const std::string url = w.BigUrl(i);
      curl_easy_setopt(easy[i], CURLOPT_URL, url.c_str());
      curl_easy_setopt(easy[i], CURLOPT_NOSIGNAL, 1L);
      curl_easy_setopt(easy[i], CURLOPT_WRITEFUNCTION, &CollectBody);
      curl_easy_setopt(easy[i], CURLOPT_WRITEDATA, &bodies[i]);
      curl_multi_add_handle(multi, easy[i]);
    }
    int running = 0;
    do {
      if (curl_multi_perform(multi, &running) != CURLM_OK) break;
      if (running) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    } while (running);
    int failed = 0;
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multi, &left))
      failed += m->msg == CURLMSG_DONE && m->data.result != CURLE_OK;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (int i = 0; i < kParallel; ++i) {
      long status = 0;
      curl_easy_getinfo(easy[i], CURLINFO_RESPONSE_CODE, &status);
      failed += status != 200 || bodies[i].size() != kBigFile;
      curl_multi_remove_handle(multi, easy[i]);
      curl_easy_cleanup(easy[i]);
    }
    curl_multi_cleanup(multi);
    if (failed) {
      state.SkipWithError("a request failed");
      break;
    }
    state.SetIterationTime(seconds);
  }
}

void BM_CurlParallelBigGets(benchmark::State& state) { TimeCurl(state, "--parallel --parallel-max 100 -K " + TheWorld().parList); }

BENCHMARK(BM_ManagerSequentialGets)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2);
BENCHMARK(BM_CurlSequentialGets)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2);
BENCHMARK(BM_ManagerParallelBigGets)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2);
BENCHMARK(BM_CurlMultiParallelBigGets)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2);
BENCHMARK(BM_CurlParallelBigGets)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
  if (const char* b = std::getenv("WEB_BENCH_BUDGET_MS")) eng::WebRequest::SetFrameBudgetMs(std::atof(b));
  curl_global_init(CURL_GLOBAL_DEFAULT);
  benchsupport::Report report(argc, argv);
  TheWorld();
  report.Run();
  report.Time("1,000 small GETs one by one: manager vs curl -K", "BM_ManagerSequentialGets", "BM_CurlSequentialGets", 1.5);
  report.Time("100 x 1 MiB GETs at once: manager vs libcurl multi", "BM_ManagerParallelBigGets",
              "BM_CurlMultiParallelBigGets", 1.3);
  report.Time("100 x 1 MiB GETs at once: manager vs curl --parallel", "BM_ManagerParallelBigGets",
              "BM_CurlParallelBigGets", report.kNoTarget);
  if (gLongestFrameMs > 0) std::printf("longest frame while the 100 GETs ran: %.2f ms\n", gLongestFrameMs);
  return report.Finish();
}
