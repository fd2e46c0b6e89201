#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/Singleton.h"

namespace {

std::atomic<int> gSlowBuilt{0};

class Slow : public app::Singleton<Slow> {
 public:
  Slow() {
    // Widen the window in which a second caller could slip past the first check.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    value = ++gSlowBuilt;
  }
  int value = 0;
};

TEST(Singleton, ConcurrentFirstUseBuildsOneInstance) {
  constexpr int kThreads = 8;
  std::latch go(kThreads);
  std::vector<Slow*> seen(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      go.arrive_and_wait();
      seen[i] = Slow::Instance();
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(gSlowBuilt.load(), 1);
  for (Slow* p : seen) {
    EXPECT_EQ(p, seen[0]);
    EXPECT_EQ(p->value, 1);  // the finished object is visible
  }
}

std::atomic<int> gFlakyAttempts{0};

class Flaky : public app::Singleton<Flaky> {
 public:
  Flaky() {
    if (++gFlakyAttempts == 1) throw std::runtime_error("first construction fails");
  }
};

TEST(Singleton, ConstructionFailurePropagatesAndReleasesTheLock) {
  EXPECT_THROW(Flaky::Instance(), std::runtime_error);
  EXPECT_EQ(Flaky::InstanceIfCreated(), nullptr);
  // Another thread can take the lock afterwards and build it.
  Flaky* built = nullptr;
  std::thread([&] { built = Flaky::Instance(); }).join();
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(Flaky::Instance(), built);
  EXPECT_EQ(gFlakyAttempts.load(), 2);
}

class Resettable : public app::Singleton<Resettable> {
 public:
  static void Drop() { DestroyInstance(); }
  int n = 0;
};

TEST(Singleton, DestroyInstanceGivesAFreshOneNextTime) {
  Resettable::Instance()->n = 5;
  Resettable::Drop();
  EXPECT_EQ(Resettable::InstanceIfCreated(), nullptr);
  EXPECT_EQ(Resettable::Instance()->n, 0);
  Resettable::Drop();
}

}  // namespace
