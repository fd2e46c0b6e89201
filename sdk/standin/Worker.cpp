#include "sdk/standin/Worker.h"

#include <exception>

#include "engine/log.h"

namespace standin {

void Worker::Post(Task task, std::chrono::milliseconds delay) {
  if (!task) return;
  std::lock_guard lock(mutex_);
  tasks_.emplace(std::chrono::steady_clock::now() + delay, std::move(task));
  if (!thread_.joinable()) {
    stopping_ = false;
    thread_ = std::thread([this] { Run(); });
    threadId_ = thread_.get_id();
  }
  wake_.notify_one();
}

bool Worker::WaitIdle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, timeout, [this] { return tasks_.empty() && !running_; });
}

void Worker::Stop() {
  std::thread t;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    tasks_.clear();
    t = std::move(thread_);
    wake_.notify_all();
  }
  if (t.joinable()) {
    if (t.get_id() == std::this_thread::get_id()) {
      t.detach();  // a task stopping its own worker: the loop ends after it
    } else {
      t.join();
    }
  }
  std::lock_guard lock(mutex_);
  idle_.notify_all();
}

bool Worker::OnWorkerThread() const {
  std::lock_guard lock(mutex_);
  return thread_.joinable() && threadId_ == std::this_thread::get_id();
}

void Worker::Run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (tasks_.empty()) {
      idle_.notify_all();
      wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      continue;
    }
    const auto due = tasks_.begin()->first;
    if (std::chrono::steady_clock::now() < due) {
      wake_.wait_until(lock, due);
      continue;
    }
    Task task = std::move(tasks_.begin()->second);
    tasks_.erase(tasks_.begin());
    running_ = true;
    lock.unlock();
    try {
      task();
    } catch (const std::exception& e) {
      eng::Log::Error(name_ + ": a task failed: " + e.what());
    } catch (...) {
      eng::Log::Error(name_ + ": a task failed");
    }
    task = nullptr;  // its captures go before the worker reads as idle
    lock.lock();
    running_ = false;
  }
  running_ = false;
  idle_.notify_all();
}

}  // namespace standin
