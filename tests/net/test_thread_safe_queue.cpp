#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "net/ThreadSafeQueue.h"

namespace net {
namespace {

TEST(ThreadSafeQueue, FifoAndEmptyBehaviour) {
  ThreadSafeQueue<std::string> q;
  EXPECT_EQ(q.Dequeue(), std::nullopt);
  EXPECT_THROW(q.Peek(), std::out_of_range);
  EXPECT_TRUE(q.CopyToArray().empty());
  q.Enqueue("a");
  q.Enqueue("b");
  EXPECT_EQ(q.Count(), 2u);
  EXPECT_EQ(q.Peek(), "a");
  EXPECT_EQ(q.CopyToArray(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(q.Dequeue(), "a");
  q.Clear();
  EXPECT_EQ(q.Count(), 0u);
  q.Enqueue("c");  // usable after Peek raised and after Clear
  EXPECT_EQ(q.Dequeue(), "c");
}

TEST(ThreadSafeQueue, InitFromArray) {
  const std::vector<int> v{3, 1, 2};
  auto q = ThreadSafeQueue<int>::InitFromArray(&v);
  EXPECT_EQ(q.CopyToArray(), v);
  auto empty = ThreadSafeQueue<int>::InitFromArray(nullptr);
  EXPECT_EQ(empty.Count(), 0u);
}

TEST(ThreadSafeQueue, ProducersAndAConsumerLoseNothing) {
  ThreadSafeQueue<int> q;
  constexpr int kPerThread = 20000;
  std::vector<std::thread> producers;
  for (int t = 0; t < 3; ++t)
    producers.emplace_back([&q, t] {
      for (int i = 0; i < kPerThread; ++i) q.Enqueue(t * kPerThread + i);
    });
  std::vector<int> last(3, -1);
  int seen = 0;
  while (seen < 3 * kPerThread) {
    if (auto v = q.Dequeue()) {
      const int t = *v / kPerThread;
      ASSERT_GT(*v, last[t]);  // each producer's items in its order
      last[t] = *v;
      ++seen;
    }
  }
  for (auto& p : producers) p.join();
  EXPECT_EQ(q.Count(), 0u);
}

}  // namespace
}  // namespace net
