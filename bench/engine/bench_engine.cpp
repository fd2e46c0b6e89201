// Engine benchmarks, each beside its peer, with the ratios printed at the end:
//  - one frame of 1,000 objects with one per-frame component each vs a plain loop calling the same
//    1,000 components through their base class (target: within 1.5x), measured in interleaved
//    blocks (BM_FrameInterleaved), so that the frame and its peer see the same machine, and the
//    ratio is the median of the blocks' ratios. The frame's peer is the same components in a plain
//    loop, not a loop over 1,000 small objects allocated back to back: that loop is printed for
//    scale only, since its gap (about 3x before any frame runs) is the components' own memory
//    (an object, a component, their owners), not what the frame adds;
//  - a settings-store set with a durable save vs the same SQLite statements written by hand
//    (target: within 1.2x).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/report.h"
#include "bench/support/sqlite_by_hand.h"
#include "engine/engine.h"
#include "engine/settings_store.h"
#include "tests/support/temp_dir.h"

namespace {

// ---- one frame ----

class Ticker : public eng::Behaviour {
 public:
  Ticker() { SetFrameCallbacks(eng::kCallUpdate); }
  void Update() override { ++ticks; }
  int ticks = 0;
};

void BM_EngineFrame1000(benchmark::State& state) {
  eng::Engine engine;
  for (int i = 0; i < 1000; ++i) eng::GameObject::Create("Object " + std::to_string(i))->AddComponent<Ticker>();
  engine.Step(1.0 / 60);  // the start pass
  for (auto _ : state) {
    engine.Step(1.0 / 60);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_EngineFrame1000);

// The peer: the same 1,000 components, called through their base class in a plain loop. This
// isolates what the frame loop adds from what the calls themselves cost.
void BM_PlainLoopSameComponents1000(benchmark::State& state) {
  eng::Engine engine;
  std::vector<eng::Component*> components;
  for (int i = 0; i < 1000; ++i)
    components.push_back(eng::GameObject::Create("Object " + std::to_string(i))->AddComponent<Ticker>().get());
  for (auto _ : state) {
    for (eng::Component* c : components) c->Update();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_PlainLoopSameComponents1000);

// For scale: a plain loop over 1,000 small objects allocated back to back.
struct PlainBase {
  virtual ~PlainBase() = default;
  virtual void Update() = 0;
};
struct PlainTicker final : PlainBase {
  void Update() override { ++ticks; }
  int ticks = 0;
};

void BM_PlainVirtualLoop1000(benchmark::State& state) {
  std::vector<std::unique_ptr<PlainBase>> objects;
  for (int i = 0; i < 1000; ++i) objects.push_back(std::make_unique<PlainTicker>());
  for (auto _ : state) {
    for (auto& o : objects) o->Update();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_PlainVirtualLoop1000);

// The frame and both peers in alternating blocks on one machine state: a loaded or throttled
// machine (shared hosts, a memory monitor) moves all three. Medians of the per-block ratios.
struct InterleavedFrame {
  double frameNs = 0, sameNs = 0, plainNs = 0, toSame = 0, toPlain = 0;
  int blocks = 0;
} gInterleaved;

using benchsupport::Median;

void BM_FrameInterleaved(benchmark::State& state) {
  constexpr int kReps = 200, kBlocks = 41;
  using Clock = std::chrono::steady_clock;
  eng::Engine engine;
  std::vector<eng::Component*> components;
  for (int i = 0; i < 1000; ++i)
    components.push_back(eng::GameObject::Create("Object " + std::to_string(i))->AddComponent<Ticker>().get());
  std::vector<std::unique_ptr<PlainBase>> objects;
  for (int i = 0; i < 1000; ++i) objects.push_back(std::make_unique<PlainTicker>());
  engine.Step(1.0 / 60);  // the start pass

  auto timeIt = [&](auto&& body) {
    const auto t0 = Clock::now();
    for (int r = 0; r < kReps; ++r) {
      body();
      benchmark::ClobberMemory();
    }
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / kReps;
  };
  auto frame = [&] { return timeIt([&] { engine.Step(1.0 / 60); }); };
  auto same = [&] { return timeIt([&] { for (eng::Component* c : components) c->Update(); }); };
  auto plain = [&] { return timeIt([&] { for (auto& o : objects) o->Update(); }); };

  std::vector<double> f, sm, pl, toSame, toPlain;
  for (auto _ : state) {
    frame(), same(), plain();  // warm
    for (int b = 0; b < kBlocks; ++b) {
      double tf = 0, ts = 0, tp = 0;
      switch (b % 3) {  // rotate the order, so that none always runs first
        case 0: tf = frame(), ts = same(), tp = plain(); break;
        case 1: ts = same(), tp = plain(), tf = frame(); break;
        default: tp = plain(), tf = frame(), ts = same(); break;
      }
      f.push_back(tf), sm.push_back(ts), pl.push_back(tp);
      toSame.push_back(tf / ts), toPlain.push_back(tf / tp);
    }
  }
  gInterleaved = {Median(f), Median(sm), Median(pl), Median(toSame), Median(toPlain), static_cast<int>(f.size())};
  state.counters["frame_ns"] = gInterleaved.frameNs;
  state.counters["same_ns"] = gInterleaved.sameNs;
  state.counters["plain_ns"] = gInterleaved.plainNs;
}
BENCHMARK(BM_FrameInterleaved)->Iterations(1)->UseRealTime();

// ---- settings store ----

void BM_SettingsSetAndSave(benchmark::State& state) {
  const testsupport::TempDir dir("engine_bench");
  const std::string path = (dir.path() / "store.sqlite").string();
  {
    eng::SettingsStore store(path);
    int i = 0;
    for (auto _ : state) {
      store.SetInt("key" + std::to_string(i % 100), i);
      ++i;
      store.Save();
    }
  }
}
BENCHMARK(BM_SettingsSetAndSave)->UseRealTime()->MinTime(2.0);

// The same statements by hand: WAL, synchronous=FULL, one upsert in BEGIN IMMEDIATE ... COMMIT.
void BM_SqliteByHand(benchmark::State& state) {
  const testsupport::TempDir dir("engine_bench");
  benchsupport::UpsertByHand(state, (dir.path() / "hand.sqlite").string());
}
BENCHMARK(BM_SqliteByHand)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  benchsupport::Report report(argc, argv);
  report.Run();
  using Better = benchsupport::Report::Better;
  // The interleaved blocks against the same components carry the target; the separate runs and the
  // loop over small objects are printed for scale.
  report.Ratio("frame of 1,000 vs plain loop, same components (interleaved)", "BM_FrameInterleaved",
               gInterleaved.frameNs * 1e-9, gInterleaved.sameNs * 1e-9, Better::Lower, 1.5,
               benchsupport::Quantity::Seconds, gInterleaved.toSame);
  report.Ratio("frame of 1,000 vs plain loop of small objects (interleaved)", "BM_FrameInterleaved",
               gInterleaved.frameNs * 1e-9, gInterleaved.plainNs * 1e-9, Better::Lower, report.kNoTarget,
               benchsupport::Quantity::Seconds, gInterleaved.toPlain);
  report.Time("frame of 1,000 vs plain loop, same components", "BM_EngineFrame1000", "BM_PlainLoopSameComponents1000",
              report.kNoTarget);
  report.Time("frame of 1,000 vs plain loop of small objects", "BM_EngineFrame1000", "BM_PlainVirtualLoop1000",
              report.kNoTarget);
  report.Time("settings set + durable save vs the same SQLite by hand", "BM_SettingsSetAndSave", "BM_SqliteByHand", 1.2);
  return report.Finish();
}
