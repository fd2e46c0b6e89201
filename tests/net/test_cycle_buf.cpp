#include <gtest/gtest.h>

#include <deque>
#include <numeric>
#include <random>
#include <vector>

#include "net/CycleBuf.h"

namespace net {
namespace {

std::vector<uint8_t> Seq(size_t n, uint8_t from = 1) {
  std::vector<uint8_t> v(n);
  std::iota(v.begin(), v.end(), from);
  return v;
}

TEST(CycleBuf, ExactFitIsAcceptedAndOneByteOverIsRefusedWhole) {
  CycleBuf cb(8);
  EXPECT_TRUE(cb.addBuf(Seq(5)));
  EXPECT_FALSE(cb.addBuf(Seq(4)));  // one over the 3 free bytes
  EXPECT_EQ(cb.getLength(), 5u);
  EXPECT_EQ(cb.writeIndex(), 5u);
  EXPECT_TRUE(cb.addBuf(Seq(3, 6)));  // exactly the free space
  EXPECT_EQ(cb.getLength(), 8u);
  EXPECT_FALSE(cb.addBuf(Seq(1)));
  std::vector<uint8_t> out(8);
  EXPECT_EQ(cb.getBuf(out), 8u);
  EXPECT_EQ(out, Seq(8));
}

TEST(CycleBuf, RefusesBadArgumentsWithoutChange) {
  CycleBuf cb(8);
  const auto src = Seq(4);
  EXPECT_FALSE(cb.addBuf(nullptr, 4, 0, 4));
  EXPECT_FALSE(cb.addBuf(static_cast<const std::vector<uint8_t>*>(nullptr), 0, 0));
  EXPECT_FALSE(cb.addBuf(&src, 2, 3));  // start + length beyond the source
  EXPECT_FALSE(cb.addBuf(&src, 5, 0));
  EXPECT_EQ(cb.getLength(), 0u);
  EXPECT_EQ(cb.writeIndex(), 0u);
  EXPECT_TRUE(cb.addBuf(&src, 1, 3));
  std::vector<uint8_t> out(10);
  EXPECT_EQ(cb.getBuf(out), 3u);  // fewer held than asked for
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 3), (std::vector<uint8_t>{2, 3, 4}));
}

TEST(CycleBuf, AccessEndingAtTheEndLeavesTheIndexThereAndTheNextOneWraps) {
  CycleBuf cb(8);
  ASSERT_TRUE(cb.addBuf(Seq(8)));
  EXPECT_EQ(cb.writeIndex(), 8u);
  std::vector<uint8_t> out(8);
  ASSERT_EQ(cb.getBuf(out), 8u);
  EXPECT_EQ(cb.readIndex(), 8u);
  ASSERT_TRUE(cb.addBuf(Seq(3, 50)));
  EXPECT_EQ(cb.writeIndex(), 3u);
  std::vector<uint8_t> three(3);
  ASSERT_EQ(cb.getBuf(three), 3u);
  EXPECT_EQ(cb.readIndex(), 3u);
  EXPECT_EQ(three, Seq(3, 50));
}

TEST(CycleBuf, AppendAndTakeAcrossTheEndKeepOrder) {
  CycleBuf cb(8);
  std::vector<uint8_t> six(6);
  ASSERT_TRUE(cb.addBuf(Seq(6)));
  ASSERT_EQ(cb.getBuf(six), 6u);
  ASSERT_TRUE(cb.addBuf(Seq(5, 100)));  // 2 bytes at the end, 3 from position 0
  EXPECT_EQ(cb.writeIndex(), 3u);
  std::vector<uint8_t> five(5);
  ASSERT_EQ(cb.getBuf(five), 5u);
  EXPECT_EQ(five, Seq(5, 100));
  EXPECT_EQ(cb.readIndex(), 3u);
}

TEST(CycleBuf, NoStorageHoldsNothing) {
  CycleBuf cb(0);
  std::vector<uint8_t> out(4);
  EXPECT_EQ(cb.getBuf(out), 0u);
  EXPECT_FALSE(cb.addBuf(Seq(1)));
  EXPECT_TRUE(cb.addBuf(std::vector<uint8_t>{}));
}

// Random appends and takes against a plain deque: same bytes out, same refusals, invariants hold.
TEST(CycleBuf, MatchesAQueueModel) {
  std::mt19937 rng(7);
  for (size_t capacity : {1u, 2u, 7u, 37u, 64u}) {
    CycleBuf cb(capacity);
    std::deque<uint8_t> model;
    uint8_t next = 0;
    for (int step = 0; step < 4000; ++step) {
      if (rng() % 2) {
        std::vector<uint8_t> chunk(rng() % (capacity + 2));
        for (auto& b : chunk) b = next++;
        const bool fits = model.size() + chunk.size() <= capacity;
        ASSERT_EQ(cb.addBuf(chunk), fits);
        if (fits) model.insert(model.end(), chunk.begin(), chunk.end());
        else next = static_cast<uint8_t>(next - chunk.size());
      } else {
        std::vector<uint8_t> out(rng() % (capacity + 2));
        const size_t n = cb.getBuf(out);
        ASSERT_EQ(n, std::min(out.size(), model.size()));
        for (size_t i = 0; i < n; ++i) {
          ASSERT_EQ(out[i], model.front());
          model.pop_front();
        }
      }
      ASSERT_EQ(cb.getLength(), model.size());
      ASSERT_LE(cb.readIndex(), capacity);
      ASSERT_LE(cb.writeIndex(), capacity);
    }
  }
}

}  // namespace
}  // namespace net
