// A first-in, first-out queue guarded by its own lock; every operation holds the lock for its
// whole duration and calls nothing outside the queue, so it never nests with another lock.
// CountHint() is the one exception: a lock-free snapshot for a per-frame "anything there?" check,
// so that a consumer polling an empty queue does not contend with its producers.
#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace net {

template <class T>
class ThreadSafeQueue {
 public:
  ThreadSafeQueue() = default;
  ThreadSafeQueue(ThreadSafeQueue&& other) noexcept {
    std::lock_guard lock(other.syncLock);
    queue = std::move(other.queue);
    count_.store(queue.size());
    other.count_.store(0);
  }
  ThreadSafeQueue(const ThreadSafeQueue&) = delete;
  ThreadSafeQueue& operator=(const ThreadSafeQueue&) = delete;

  size_t Count() const {
    std::lock_guard lock(syncLock);
    return queue.size();
  }

  // Lock-free and possibly stale by the time it returns; never wrong for a single consumer that
  // sees a non-zero value (only the consumer removes items).
  size_t CountHint() const { return count_.load(std::memory_order_acquire); }

  void Enqueue(T obj) {
    std::lock_guard lock(syncLock);
    queue.push_back(std::move(obj));
    count_.store(queue.size(), std::memory_order_release);
  }

  // Appends every item of `items`, in order, under one lock.
  void EnqueueAll(std::vector<T>&& items) {
    std::lock_guard lock(syncLock);
    for (auto& item : items) queue.push_back(std::move(item));
    count_.store(queue.size(), std::memory_order_release);
  }

  // Moves the oldest items to `out` under one lock: at most `maxItems`, and no more than `maxCost`
  // in all as `cost` counts them (but always the oldest one when there is one). The number moved.
  template <class Cost>
  size_t DequeueInto(std::vector<T>& out, size_t maxItems, size_t maxCost, Cost cost) {
    std::lock_guard lock(syncLock);
    size_t moved = 0, total = 0;
    while (!queue.empty() && moved < maxItems) {
      const size_t c = cost(queue.front());
      if (moved > 0 && total + c > maxCost) break;
      total += c;
      out.push_back(std::move(queue.front()));
      queue.pop_front();
      ++moved;
    }
    count_.store(queue.size(), std::memory_order_release);
    return moved;
  }

  // The oldest item, removed; none when the queue is empty.
  std::optional<T> Dequeue() {
    std::lock_guard lock(syncLock);
    if (queue.empty()) return std::nullopt;
    std::optional<T> item(std::move(queue.front()));
    queue.pop_front();
    count_.store(queue.size(), std::memory_order_release);
    return item;
  }

  // The oldest item, kept; throws std::out_of_range (after releasing the lock) when empty.
  T Peek() const {
    {
      std::lock_guard lock(syncLock);
      if (!queue.empty()) return queue.front();
    }
    throw std::out_of_range("ThreadSafeQueue::Peek on an empty queue");
  }

  void Clear() {
    std::lock_guard lock(syncLock);
    queue.clear();
    count_.store(0, std::memory_order_release);
  }

  std::vector<T> CopyToArray() const {
    std::lock_guard lock(syncLock);
    return std::vector<T>(queue.begin(), queue.end());
  }

  // A new queue holding the items in order; empty for a null sequence.
  static ThreadSafeQueue InitFromArray(const std::vector<T>* initValues) {
    ThreadSafeQueue q;
    if (initValues)
      for (const auto& v : *initValues) q.queue.push_back(v);
    q.count_.store(q.queue.size());
    return q;
  }

 private:
  mutable std::mutex syncLock;
  std::deque<T> queue;
  std::atomic<size_t> count_{0};
};

}  // namespace net
