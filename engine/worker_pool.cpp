#include "engine/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <exception>

namespace eng {

struct WorkerPool::Batch {
  const std::function<void(int)>* fn = nullptr;
  int count = 0;
  std::atomic<int> next{0};  // the next iteration to hand out
  std::mutex mutex;          // guards done and error
  std::condition_variable finished;
  int done = 0;
  std::exception_ptr error;
};

WorkerPool::WorkerPool(int workers) {
  threads_.reserve(static_cast<size_t>(std::max(0, workers)));
  for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { WorkerLoop(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

int WorkerPool::ProcessorCount() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(n);
}

WorkerPool& WorkerPool::Shared() {
  // Never destroyed: loops may still run from threads that outlive static destruction.
  static WorkerPool* pool = new WorkerPool(ProcessorCount() - 1);
  return *pool;
}

void WorkerPool::RunOne(Batch& batch, int index) {
  std::exception_ptr error;
  try {
    (*batch.fn)(index);
  } catch (...) {
    error = std::current_exception();
  }
  std::lock_guard<std::mutex> lock(batch.mutex);
  if (error && !batch.error) batch.error = error;
  if (++batch.done == batch.count) batch.finished.notify_all();
}

void WorkerPool::WorkerLoop() {
  for (;;) {
    std::shared_ptr<Batch> batch;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, nothing left
      batch = std::move(queue_.front());
      queue_.pop_front();
    }
    for (int i; (i = batch->next.fetch_add(1, std::memory_order_relaxed)) < batch->count;) RunOne(*batch, i);
  }
}

void WorkerPool::ParallelFor(int count, const std::function<void(int)>& fn, int maxThreads) {
  if (count <= 0) return;
  const int threads = maxThreads > 0 ? std::min(maxThreads, concurrency()) : concurrency();
  const int helpers = std::min(count, threads) - 1;
  if (helpers <= 0) {
    for (int i = 0; i < count; ++i) fn(i);
    return;
  }
  auto batch = std::make_shared<Batch>();
  batch->fn = &fn;
  batch->count = count;
  {
    // One ticket per worker that may join; a worker that comes late finds nothing left and moves on.
    std::lock_guard<std::mutex> lock(mutex_);
    for (int i = 0; i < helpers; ++i) queue_.push_back(batch);
  }
  if (helpers == 1) wake_.notify_one();
  else wake_.notify_all();
  for (int i; (i = batch->next.fetch_add(1, std::memory_order_relaxed)) < count;) RunOne(*batch, i);
  std::unique_lock<std::mutex> lock(batch->mutex);
  batch->finished.wait(lock, [&] { return batch->done == count; });
  if (batch->error) std::rethrow_exception(batch->error);
}

}  // namespace eng
