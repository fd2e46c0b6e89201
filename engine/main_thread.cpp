#include "engine/main_thread.h"

#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include "engine/log.h"

namespace eng {
namespace {
std::mutex gMutex;
std::deque<MainThread::Action> gQueue;
std::thread::id gMainId = std::this_thread::get_id();
}  // namespace

void MainThread::Post(Action action) {
  std::lock_guard lock(gMutex);
  gQueue.push_back(std::move(action));
}

int MainThread::Drain() {
  std::deque<Action> batch;
  {
    std::lock_guard lock(gMutex);
    batch.swap(gQueue);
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
