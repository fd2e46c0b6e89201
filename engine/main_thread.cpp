#include "engine/main_thread.h"

#include <atomic>
#include <vector>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include "engine/log.h"

namespace eng {
namespace {
std::mutex gMutex;
std::vector<MainThread::Action> gQueue;
std::atomic<size_t> gCount{0};  // lets an empty drain skip the lock
std::thread::id gMainId = std::this_thread::get_id();
}  // namespace

void MainThread::Post(Action action) {
  std::lock_guard lock(gMutex);
  gQueue.push_back(std::move(action));
  gCount.store(gQueue.size(), std::memory_order_release);
}

int MainThread::Drain() {
  if (gCount.load(std::memory_order_acquire) == 0) return 0;
  std::vector<Action> batch;
  {
    std::lock_guard lock(gMutex);
    batch.swap(gQueue);
    gCount.store(0, std::memory_order_release);
  }
  int ran = 0;
  for (auto& action : batch) {
    try {
      action();
    } catch (const std::exception& e) {
      Log::Error(std::string("main-thread action failed: ") + e.what());
    } catch (...) {
      Log::Error("main-thread action failed");
    }
    ++ran;
  }
  return ran;
}

size_t MainThread::Pending() {
  std::lock_guard lock(gMutex);
  return gQueue.size();
}

void MainThread::MarkCurrent() { gMainId = std::this_thread::get_id(); }
bool MainThread::IsMainThread() { return std::this_thread::get_id() == gMainId; }

}  // namespace eng
