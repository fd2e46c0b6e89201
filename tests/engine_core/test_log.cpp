// The device log's listeners: called on the thread that logs, and gone for good once
// Unsubscribe returns, so a listener may capture what its owner destroys right after.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "engine/log.h"

namespace {

using eng::Log;
using eng::LogLevel;

TEST(LogListeners, UnsubscribeWaitsForACallRunningOnAnotherThread) {
  std::promise<void> entered, release;
  auto releaseFuture = release.get_future().share();
  std::atomic<bool> finished{false};
  const int id = Log::Subscribe([&](LogLevel, const std::string& m, const std::string&) {
    if (m != "from the worker") return;
    entered.set_value();
    releaseFuture.wait();
    finished = true;
  });
  std::thread worker([] { Log::Info("from the worker"); });
  entered.get_future().wait();
  // The listener is running on the worker: Unsubscribe must not return before it has.
  auto unsubscribed = std::async(std::launch::async, [id] { Log::Unsubscribe(id); });
  EXPECT_EQ(unsubscribed.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  release.set_value();
  unsubscribed.get();
  EXPECT_TRUE(finished);
  worker.join();
}

TEST(LogListeners, AListenerMayUnsubscribeItselfAndLogWhileItRuns) {
  int calls = 0;
  int id = 0;
  id = Log::Subscribe([&](LogLevel, const std::string& m, const std::string&) {
    if (m != "once") return;
    ++calls;
    Log::Info("logged from the listener");
    Log::Unsubscribe(id);
  });
  Log::Info("once");
  Log::Info("once");
  EXPECT_EQ(calls, 1);
}

TEST(LogListeners, AThrowingListenerLeavesTheOthersUnsubscribable) {
  const int thrower = Log::Subscribe([](LogLevel, const std::string& m, const std::string&) {
    if (m == "throw") throw std::runtime_error("listener failed");
  });
  int later = 0;
  const int counted = Log::Subscribe([&](LogLevel, const std::string& m, const std::string&) {
    if (m == "throw") ++later;
  });
  EXPECT_THROW(Log::Info("throw"), std::runtime_error);
  EXPECT_EQ(later, 0);  // the listeners after the one that threw are not called
  Log::Unsubscribe(counted);  // and waiting for them does not hang
  Log::Unsubscribe(thrower);
}

}  // namespace
