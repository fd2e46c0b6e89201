// A locked first-in first-out queue of objects: download workers put records in, the main thread
// takes them out once per frame. Every operation takes the queue's own lock.
#pragma once

#include <any>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace content {

class GameQueue {
 public:
  int Count() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(items_.size());
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    items_.clear();
  }
  void Add(std::any o) {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(o));
  }
  // Removes and returns the oldest entry. An empty queue is an error (std::out_of_range), so
  // readers check Count first.
  std::any Get() {
    std::lock_guard lock(mutex_);
    if (items_.empty()) throw std::out_of_range("GameQueue.Get on an empty queue");
    std::any front = std::move(items_.front());
    items_.pop_front();
    return front;
  }
  // The same, cast to T (std::bad_any_cast when the entry is of another type; it is removed all the same).
  template <class T>
  T Get() {
    return std::any_cast<T>(Get());
  }

 private:
  mutable std::mutex mutex_;
  std::deque<std::any> items_;
};

}  // namespace content
