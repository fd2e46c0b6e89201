// The process's one pool of worker threads for data-parallel work (texture scaling and filters):
// a loop's iterations are spread over the workers and the calling thread, and the call returns
// once every iteration has run.
//
//   eng::WorkerPool::Shared().ParallelFor(slices, [&](int i) { Work(i); });
//
// The workers start on first use (one fewer than the processor count, so that with the calling
// thread every core has one) and live until the end of the process. Several threads may run loops
// at the same time: each loop is a batch of its own, with its own completion, and the calling
// thread works on its own batch until no iteration is left, then waits (on a condition variable,
// never by sleeping) for the iterations that workers took. A worker never waits for another
// batch, so loops never deadlock, also when one is started from inside another's iteration.
//
// An exception thrown by an iteration is rethrown by ParallelFor once all iterations have ended;
// the others still run. Iterations touch no engine object unless the caller guarantees it is safe.
//
// Locks: the pool's queue lock and a batch's lock are never held together.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace eng {

class WorkerPool {
 public:
  // `workers` threads (0: every loop runs on the calling thread alone).
  explicit WorkerPool(int workers);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The process's pool: processor count − 1 workers (at least 0), started on first use.
  static WorkerPool& Shared();
  // The processor count the shared pool is sized for (std::thread::hardware_concurrency, at least 1).
  static int ProcessorCount();

  int workerCount() const { return static_cast<int>(threads_.size()); }
  // Threads that can run one loop's iterations at once: the workers and the calling thread.
  int concurrency() const { return workerCount() + 1; }

  // Runs fn(i) for every i in [0, count), on at most `maxThreads` threads (the caller included;
  // 0: concurrency()). Returns when all have run. count <= 0 does nothing.
  void ParallelFor(int count, const std::function<void(int)>& fn, int maxThreads = 0);

 private:
  struct Batch;
  void WorkerLoop();
  static void RunOne(Batch& batch, int index);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<Batch>> queue_;  // batches with iterations not yet taken
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace eng
