// A list of callbacks, as the UI's events (a button's click, a scroll view's move) hold them.
// Listeners run in the order added; one that throws is logged and the others still run; a
// listener may add or remove listeners while the event runs (the change counts from the next run).
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/log.h"

namespace eng::ui {

template <class... Args>
class UIEvent {
 public:
  using Listener = std::function<void(Args...)>;

  // `key` identifies the listener for RemoveListener (scripts pass their function's identity).
  void AddListener(Listener fn, const void* key = nullptr) {
    if (fn) listeners_.push_back({std::move(fn), key});
  }
  // Removes every listener added with `key`.
  void RemoveListener(const void* key) {
    std::erase_if(listeners_, [key](const Entry& e) { return e.key == key; });
  }
  void RemoveAllListeners() { listeners_.clear(); }
  size_t listenerCount() const { return listeners_.size(); }

  void Invoke(Args... args) const {
    const auto copy = listeners_;
    for (const Entry& e : copy) {
      try {
        e.fn(args...);
      } catch (const std::exception& ex) {
        Log::Error(std::string("UI event listener failed: ") + ex.what());
      }
    }
  }

 private:
  struct Entry {
    Listener fn;
    const void* key;
  };
  std::vector<Entry> listeners_;
};

}  // namespace eng::ui
