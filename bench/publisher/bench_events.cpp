// Event collection: 100,000 events pushed through the SDK's managed collector, 1,000 per frame,
// each durable against a process crash at once and made durable on disk (fdatasync) once per frame,
// uploaded in batches to a dev server on loopback until the server took every one; against the
// same records written with SQLite directly, one transaction (fsynced, WAL) per 1,000 records.
// Target: within 1.5x of the peer.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/support/report.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/web/web_request.h"
#include "sdk/publisher/PemvoRuntime.h"
#include "sdk/publisher/PemvoSDKRunningTimeConfig.h"
#include "sdk/publisher/Tavrin.h"
#include "tools/devserver/http_server.h"
#include "tools/devserver/sdk_endpoints.h"

namespace {

constexpr int kEvents = 100'000;
constexpr int kPerFrame = 1'000;

std::filesystem::path Scratch(const char* name) {
  auto p = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  return p;
}

std::string Value(int i) { return "{\"book\":" + std::to_string(i % 97) + ",\"chapter\":" + std::to_string(i % 13) + "}"; }

class Provider : public pemvo::PemvoConfigurationProvider {
 public:
  explicit Provider(std::shared_ptr<pemvo::PemvoComponentBase> host) : PemvoConfigurationProvider("58230406675"), host_(std::move(host)) {}
  std::shared_ptr<pemvo::PemvoComponentBase> SceneComponent() override { return host_; }

 private:
  std::shared_ptr<pemvo::PemvoComponentBase> host_;
};

void BM_EventCollection(benchmark::State& state) {
  const auto dir = Scratch("publisher_bench_events");
  devserver::HttpServer server;
  devserver::HttpServer::Options o;
  o.sdkDir = dir.string();
  o.threads = 8;
  if (!server.Start(o)) {
    state.SkipWithError("the dev server did not start");
    return;
  }
  pemvo::PemvoSDKRunningTimeConfig::SERVER_URL = server.baseUrl();
  pemvo::PemvoSDKRunningTimeConfig::EVENT_BATCH = 1000;
  pemvo::PemvoSDKRunningTimeConfig::EVENT_FLUSH_SECONDS = 0;
  // As the app's start-up does (it allows 100).
  eng::WebRequest::SetMaxConnectionsPerServer(8);
  pemvo::PemvoSDKRunningTimeConfig::EVENT_MAX_PENDING = 2 * kEvents;
  size_t expected = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(dir / "data");
    eng::Application::SetPersistentDataPath((dir / "data").string());
    auto engine = std::make_unique<eng::Engine>();
    auto host = eng::GameObject::Create("GameManager")->AddComponent<pemvo::PemvoComponentBase>();
    auto tavrin = std::make_shared<pemvo::Tavrin>(std::make_shared<Provider>(host));
    bool prepared = false;
    tavrin->PrepareEventCollection([&](pemvo::PemvoErrorPtr e) { prepared = !pemvo::Failed(e); });
    while (!prepared) engine->Step(1.0 / 60);
    auto collector = tavrin->GetPreparedEventCollection()->GetManagedEventCollector();
    collector->Initialize({std::make_shared<pemvo::PemvoPredefinedEvent>("chapter_finished", pemvo::PemvoEventImportance::Important)});
    const auto uploader = tavrin->GetPreparedEventCollection()->uploader();
    expected += kEvents;
    state.ResumeTiming();
    int pushed = 0;
    std::chrono::steady_clock::duration inPush{}, inFrames{};
    while (pushed < kEvents) {
      const auto t0 = std::chrono::steady_clock::now();
      for (int i = 0; i < kPerFrame && pushed < kEvents; ++i, ++pushed)
        collector->Push("chapter_finished", Value(pushed), pemvo::PemvoEventEscalation::None);
      const auto t1 = std::chrono::steady_clock::now();
      engine->Step(1.0 / 60);
      inPush += t1 - t0;
      inFrames += std::chrono::steady_clock::now() - t1;
    }
    if (std::getenv("PUBLISHER_BENCH_LOG"))
      std::fprintf(stderr, "pushes %.1f ms, frames %.1f ms\n", std::chrono::duration<double, std::milli>(inPush).count(),
                   std::chrono::duration<double, std::milli>(inFrames).count());
    const auto pushedAt = std::chrono::steady_clock::now();
    const size_t leftAtEnd = uploader->journal().pendingCount();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (uploader->acceptedCount() < kEvents && std::chrono::steady_clock::now() < giveUp) engine->Step(1.0 / 60);
    state.PauseTiming();
    if (std::getenv("PUBLISHER_BENCH_LOG"))
      std::fprintf(stderr, "upload phase after the pushes: %.1f ms for %zu records\n",
                   std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - pushedAt).count(), leftAtEnd);
    const bool complete = uploader->acceptedCount() == kEvents && server.sdk()->eventCount() == expected;
    if (!complete) std::fprintf(stderr, "accepted %lld, server %zu of %zu, pending %zu\n", static_cast<long long>(uploader->acceptedCount()), server.sdk()->eventCount(), expected, uploader->journal().pendingCount());
    tavrin.reset();
    engine->DestroyAll();
    engine.reset();
    pemvo::Runtime::Get().ResetForTests();
    state.ResumeTiming();
    if (!complete) {
      state.SkipWithError("the server did not take every event exactly once");
      break;
    }
  }
  server.Stop();
  std::filesystem::remove_all(dir);
}

void BM_SqlitePeer(benchmark::State& state) {
  const auto dir = Scratch("publisher_bench_sqlite");
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(dir / "q.sqlite");
    sqlite3* db = nullptr;
    sqlite3_open((dir / "q.sqlite").c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                     "CREATE TABLE q(id INTEGER PRIMARY KEY, record TEXT NOT NULL);", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO q(record) VALUES(?)", -1, &insert, nullptr);
    state.ResumeTiming();
    char record[256];
    for (int i = 0; i < kEvents; ++i) {
      if (i % kPerFrame == 0) sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
      const int n = std::snprintf(record, sizeof record,
                                  "{\"id\":\"%08x%08x-%d\",\"name\":\"chapter_finished\",\"value\":%s,\"importance\":4,"
                                  "\"escalation\":0,\"time\":%d}",
                                  0x1234abcdu, 0x5678ef01u, i, Value(i).c_str(), 1700000000 + i);
      sqlite3_bind_text(insert, 1, record, n, SQLITE_TRANSIENT);
      sqlite3_step(insert);
      sqlite3_reset(insert);
      if (i % kPerFrame == kPerFrame - 1) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    state.PauseTiming();
    sqlite3_finalize(insert);
    sqlite3_close(db);
    state.ResumeTiming();
  }
  std::filesystem::remove_all(dir);
}

BENCHMARK(BM_EventCollection)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SqlitePeer)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("PUBLISHER_BENCH_LOG")) eng::Log::SetEcho(true);
  benchsupport::Report report(argc, argv, {.repetitions = 5, .randomInterleaving = true});
  report.Run();
  report.Time("event collection, 100,000 events durable and uploaded vs SQLite, a transaction per 1,000",
              "BM_EventCollection", "BM_SqlitePeer", 1.5);
  return report.Finish();
}
