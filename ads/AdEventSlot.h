// An event slot of the rewarded-ads controller: a list of parameterless listeners, called in
// order when the slot is raised. The ads service raises the slots on its own thread while the
// scripts may read and replace them on the main thread, so the list has its own lock; raising
// copies the list and calls the listeners with the lock released.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace ads {

class AdEventSlot {
 public:
  using Listener = std::function<void()>;

  void AddListener(Listener l) {
    if (!l) return;
    std::lock_guard lock(mutex_);
    listeners_.push_back(std::move(l));
  }
  void RemoveAllListeners() {
    std::lock_guard lock(mutex_);
    listeners_.clear();
  }
  size_t Count() const {
    std::lock_guard lock(mutex_);
    return listeners_.size();
  }
  // Calls every listener in order, on the calling thread.
  void Invoke() const {
    std::vector<Listener> copy;
    {
      std::lock_guard lock(mutex_);
      copy = listeners_;
    }
    for (const auto& l : copy) l();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Listener> listeners_;
};

}  // namespace ads
