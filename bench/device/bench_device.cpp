// DeviceInteract's main-thread queue: 1,000,000 actions handed over from 4 threads and run on the
// main thread (one per Update, as the frame loop does), against a plain mutex-and-deque queue
// doing the same work in the same run. Target: within 1.3x of the peer.
#include <benchmark/benchmark.h>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/support/report.h"
#include "device/DeviceInteract.h"
#include "engine/engine.h"

namespace {

constexpr int kThreads = 4;
constexpr int kActions = 1'000'000;

// The peer: what a hand-written hand-off would be.
class PlainQueue {
 public:
  void Push(std::function<void()> a) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(a));
  }
  bool RunOne() {
    std::function<void()> a;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) return false;
      a = std::move(queue_.front());
      queue_.pop_front();
    }
    a();
    return true;
  }

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
};

template <class Push, class RunOne>
void HandOver(benchmark::State& state, Push push, RunOne runOne) {
  for (auto _ : state) {
    int64_t ran = 0;
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t)
      producers.emplace_back([&] {
        for (int i = 0; i < kActions / kThreads; ++i) push([&ran] { ++ran; });
      });
    while (ran < kActions) runOne();
    for (auto& p : producers) p.join();
    benchmark::DoNotOptimize(ran);
  }
  state.SetItemsProcessed(state.iterations() * kActions);
}

void BM_DeviceInteractQueue(benchmark::State& state) {
  eng::Engine engine;
  auto interact = eng::GameObject::Create("GameManager")->AddComponent<device::DeviceInteract>();
  HandOver(state, [&](std::function<void()> a) { interact->RunInMainThread(std::move(a)); },
           [&] { interact->Update(); });
  engine.DestroyAll();
}

void BM_MutexDequePeer(benchmark::State& state) {
  PlainQueue q;
  HandOver(state, [&](std::function<void()> a) { q.Push(std::move(a)); }, [&] { q.RunOne(); });
}

// Repetitions in random interleaving, so that a noisy machine slows both alike.
BENCHMARK(BM_DeviceInteractQueue)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_MutexDequePeer)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchsupport::Report report(argc, argv, {.repetitions = 7, .randomInterleaving = true});
  report.Run();
  report.Time("DeviceInteract queue, 1,000,000 actions from 4 threads vs mutex+deque", "BM_DeviceInteractQueue",
              "BM_MutexDequePeer", 1.3);
  return report.Finish();
}
