// A background thread that runs tasks in order, each at or after its due time: how a stand-in
// answers from "the service's" thread, later than the call. Tasks posted with the same due time
// run in posting order. The thread starts with the first Post and ends with Stop (or the object).
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace standin {

class Worker {
 public:
  using Task = std::function<void()>;

  explicit Worker(std::string name) : name_(std::move(name)) {}
  ~Worker() { Stop(); }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Any thread (the worker's own too): runs `task` on the worker after `delay`. A throwing task is
  // logged and the worker goes on.
  void Post(Task task, std::chrono::milliseconds delay = std::chrono::milliseconds(0));
  // Waits until no task is queued or running (tasks that tasks post included); false after
  // `timeout`. Not from the worker itself.
  bool WaitIdle(std::chrono::milliseconds timeout);
  // Drops the queued tasks, waits for the running one and ends the thread. A later Post starts a
  // new thread.
  void Stop();
  bool OnWorkerThread() const;

 private:
  void Run();

  const std::string name_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::multimap<std::chrono::steady_clock::time_point, Task> tasks_;
  std::thread thread_;
  std::thread::id threadId_;
  bool running_ = false;  // a task runs now
  bool stopping_ = false;
};

}  // namespace standin
