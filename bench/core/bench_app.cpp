// The event bus against a plain loop of callbacks, and Util's MD5 against OpenSSL called directly.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/GameEvent.h"
#include "bench/support/report.h"
#include "device/Util.h"

namespace {

constexpr int kHandlers = 10;

// What each handler does, the same on both sides.
struct Sink {
  int64_t total = 0;
};

void BM_SendEvent10Native(benchmark::State& state) {
  Sink sink;
  for (int i = 0; i < kHandlers; ++i)
    app::GameEvent::RegisterEvent("bench", app::GameEventType::G_NetStatus,
                                  [&sink, i](const eng::ValueArray& args) { sink.total += args[0].AsInt() + i; });
  const eng::ValueArray args{int32_t{3}};
  for (auto _ : state) {
    app::GameEvent::SendEvent(app::GameEventType::G_NetStatus, args);
    benchmark::DoNotOptimize(sink.total);
  }
  app::GameEvent::RemoveEvent("bench");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendEvent10Native);

void BM_PlainLoop10Functions(benchmark::State& state) {
  Sink sink;
  std::vector<std::function<void(const eng::ValueArray&)>> fns;
  for (int i = 0; i < kHandlers; ++i)
    fns.push_back([&sink, i](const eng::ValueArray& args) { sink.total += args[0].AsInt() + i; });
  const eng::ValueArray args{int32_t{3}};
  for (auto _ : state) {
    for (auto& f : fns) f(args);
    benchmark::DoNotOptimize(sink.total);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainLoop10Functions);

const std::string& Buffer64MiB() {
  static const std::string buf = [] {
    std::string b(64u << 20, '\0');
    std::mt19937_64 rng(42);
    for (size_t i = 0; i + 8 <= b.size(); i += 8) {
      const uint64_t v = rng();
      std::memcpy(&b[i], &v, 8);
    }
    return b;
  }();
  return buf;
}

void BM_Md5Util(benchmark::State& state) {
  const std::string& buf = Buffer64MiB();
  for (auto _ : state) benchmark::DoNotOptimize(device::Util::md5(buf));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buf.size()));
}
BENCHMARK(BM_Md5Util)->Unit(benchmark::kMillisecond);

void BM_Md5OpenSslDirect(benchmark::State& state) {
  const std::string& buf = Buffer64MiB();
  for (auto _ : state) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    EVP_Digest(buf.data(), buf.size(), digest, &len, EVP_md5(), nullptr);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buf.size()));
}
BENCHMARK(BM_Md5OpenSslDirect)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Repetitions interleaved in random order, so that a change of machine load hits a benchmark
  // and its peer alike; medians of 9.
  benchsupport::Report report(argc, argv, {.repetitions = 9, .randomInterleaving = true});
  report.Run();
  report.Rate("event bus, 10 handlers, vs a plain loop of std::function", "BM_SendEvent10Native",
              "BM_PlainLoop10Functions", "items_per_second", 1 / 1.5);
  report.Rate("Util.md5 of 64 MiB vs OpenSSL EVP_Digest", "BM_Md5Util", "BM_Md5OpenSslDirect", "bytes_per_second", 0.95);
  return report.Finish();
}
