// The one hand-off from any thread to the main thread: actions posted here run, in posting order,
// at the start of the next frame (Engine::Step drains the queue once per frame).
#pragma once

#include <functional>

namespace eng {

class MainThread {
 public:
  using Action = std::function<void()>;

  // Any thread. Actions posted while a drain runs wait for the next frame.
  static void Post(Action action);

  // Main thread. Runs the actions queued so far; a throwing action is logged and the rest still run.
  // Returns how many ran.
  static int Drain();

  // Number of queued actions (any thread; a snapshot).
  static size_t Pending();

  // Main-thread identity: the thread that constructed the Engine (or called MarkCurrent).
  static void MarkCurrent();
  static bool IsMainThread();
};

}  // namespace eng
