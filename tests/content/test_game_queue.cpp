#include <gtest/gtest.h>

#include <thread>

#include "content/GameQueue.h"
#include "content/ResQueueItem.h"

namespace {

TEST(GameQueue, FirstInFirstOutAndTypedGet) {
  content::GameQueue q;
  EXPECT_THROW(q.Get(), std::out_of_range);
  q.Add(content::ResQueueItem(7002, {eng::Value(int32_t{1})}));
  q.Add(std::string("text"));
  EXPECT_EQ(q.Count(), 2);
  auto item = q.Get<content::ResQueueItem>();
  EXPECT_EQ(item.eventType, 7002);
  EXPECT_EQ(item.args[0].AsInt(), 1);
  EXPECT_THROW(q.Get<int>(), std::bad_any_cast);  // removed all the same
  EXPECT_EQ(q.Count(), 0);
  q.Add(1);
  q.Clear();
  EXPECT_EQ(q.Count(), 0);
}

TEST(GameQueue, ManyWritersOneReader) {
  content::GameQueue q;
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w)
    writers.emplace_back([&q, w] {
      for (int i = 0; i < 1000; ++i) q.Add(w * 1000 + i);
    });
  int got = 0;
  std::vector<int> last(4, -1);
  while (got < 4000) {
    if (q.Count() == 0) continue;
    const int v = q.Get<int>();
    EXPECT_GT(v % 1000, last[v / 1000]);  // each writer's order is kept
    last[v / 1000] = v % 1000;
    ++got;
  }
  for (auto& t : writers) t.join();
}

}  // namespace
