// The worker pool: every iteration runs once, the caller waits for all of them, loops from several
// threads (and from inside another loop) finish, exceptions come back to the caller.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/worker_pool.h"

namespace {

TEST(WorkerPool, EveryIterationRunsOnceAndTheCallerWaitsForAll) {
  eng::WorkerPool pool(3);
  // The calling thread takes part in the loop, so three workers give a concurrency of four.
  EXPECT_EQ(pool.concurrency(), 4);
  // Counts below, at and just above the concurrency, then ones that leave many iterations for each
  // thread.
  for (int count : {1, 2, 3, 4, 5, 17, 1000}) {
    std::vector<std::atomic<int>> hits(static_cast<size_t>(count));
    pool.ParallelFor(count, [&](int i) { hits[static_cast<size_t>(i)].fetch_add(1); });
    for (int i = 0; i < count; ++i) ASSERT_EQ(hits[static_cast<size_t>(i)].load(), 1) << count << "/" << i;
  }
  pool.ParallelFor(0, [](int) { FAIL(); });
}

TEST(WorkerPool, MaxThreadsOneRunsOnTheCallingThread) {
  eng::WorkerPool pool(3);
  const auto me = std::this_thread::get_id();
  // The last argument limits the loop to one thread, which must be the caller even though three
  // workers are idle.
  pool.ParallelFor(50, [&](int) { EXPECT_EQ(std::this_thread::get_id(), me); }, 1);
  // Without workers, the caller runs everything itself.
  eng::WorkerPool none(0);
  none.ParallelFor(10, [&](int) { EXPECT_EQ(std::this_thread::get_id(), me); });
}

TEST(WorkerPool, UsesTheWorkersWhenIterationsWait) {
  eng::WorkerPool pool(3);
  std::atomic<int> inside{0}, most{0};
  pool.ParallelFor(4, [&](int) {
    const int now = inside.fetch_add(1) + 1;
    int m = most.load();
    // Raises `most` to `now` unless another thread has stored a higher value. A failed exchange
    // reloads `m`, so the comparison is repeated against the current maximum.
    while (now > m && !most.compare_exchange_weak(m, now)) {
    }
    // Hold the iteration until the others have had a chance to start (bounded).
    for (int spin = 0; spin < 2000000 && most.load() < 4; ++spin) std::this_thread::yield();
    inside.fetch_sub(1);
  });
  // Four is possible but depends on the scheduler; two already prove that iterations overlapped.
  EXPECT_GE(most.load(), 2);
}

TEST(WorkerPool, LoopsFromSeveralThreadsAndNestedLoopsFinish) {
  eng::WorkerPool pool(2);
  std::atomic<long> total{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 4; ++t)
    callers.emplace_back([&] {
      for (int round = 0; round < 50; ++round)
        pool.ParallelFor(8, [&](int) {
          // The inner loop uses the same pool as the outer one. With two workers and four callers,
          // a loop that needed a free worker to finish could wait forever.
          pool.ParallelFor(3, [&](int) { total.fetch_add(1); });
        });
    });
  for (auto& c : callers) c.join();
  EXPECT_EQ(total.load(), 4L * 50 * 8 * 3);
}

TEST(WorkerPool, AnExceptionReachesTheCallerAfterEveryIteration) {
  eng::WorkerPool pool(3);
  std::atomic<int> ran{0};
  EXPECT_THROW(pool.ParallelFor(20,
                                [&](int i) {
                                  // Counted before the throw, so the failing iteration is included
                                  // in the 20.
                                  ran.fetch_add(1);
                                  if (i == 7) throw std::runtime_error("slice 7");
                                }),
               std::runtime_error);
  EXPECT_EQ(ran.load(), 20);
  pool.ParallelFor(5, [&](int) { ran.fetch_add(1); });  // still usable
  EXPECT_EQ(ran.load(), 25);
}

TEST(WorkerPool, TheSharedPoolIsSizedForTheProcessors) {
  // The caller counts towards the concurrency, so the shared pool matches the processor count
  // rather than exceeding it by one.
  EXPECT_EQ(eng::WorkerPool::Shared().concurrency(), eng::WorkerPool::ProcessorCount());
  EXPECT_EQ(&eng::WorkerPool::Shared(), &eng::WorkerPool::Shared());
}

}  // namespace
