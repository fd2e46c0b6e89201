#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "net/NetStateObject.h"
#include "net/NetTcpClient.h"
#include "tests/net/frames.h"

namespace net {
namespace {

using nettest::Body;
using nettest::FrameSpec;
using Result = NetStateObject::Result;

// A recorded stream: empty bodies, bodies shorter, equal and longer than a header.
const std::vector<FrameSpec>& Recorded() {
  static const std::vector<FrameSpec> frames = {
      {1, {}, 0},          {2, Body(1, 3), 7},   {3, Body(31, 9), 0}, {4, Body(32, 1), 1},
      {5, {}, 2},          {6, Body(33, 5), 0},  {7, Body(100, 2), 0xFFFFFFFF},
      {0xFFFFFFFF, Body(7, 0), 3},
  };
  return frames;
}

struct Receiver {
  explicit Receiver(size_t receiveBuffer = 0) { state.InitWithReceiveBufferSize(static_cast<int>(receiveBuffer)); }
  Result Feed(const uint8_t* p, size_t n) {
    return state.Append(p, n, [this](NetPacket&& packet) { got.push_back(std::move(packet)); });
  }
  Result Feed(const std::vector<uint8_t>& v) { return Feed(v.data(), v.size()); }
  NetStateObject state;
  std::vector<NetPacket> got;
};

void ExpectPackets(const std::vector<NetPacket>& got, const std::vector<FrameSpec>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].header.type, want[i].type) << "packet " << i;
    EXPECT_EQ(got[i].header.para, want[i].para) << "packet " << i;
    EXPECT_EQ(got[i].header.packetlen, static_cast<int32_t>(want[i].body.size()));
    EXPECT_EQ(got[i].dataBytes, want[i].body) << "packet " << i;
  }
}

TEST(CutOut, EverySplitPointInTwoChunks) {
  const auto stream = nettest::Stream(Recorded());
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    Receiver r;
    ASSERT_EQ(r.Feed(stream.data(), cut), Result::Ok);
    ASSERT_EQ(r.Feed(stream.data() + cut, stream.size() - cut), Result::Ok);
    ExpectPackets(r.got, Recorded());
    EXPECT_EQ(r.state.cb.getLength(), 0u);
    EXPECT_FALSE(r.state.packet);
  }
}

TEST(CutOut, RandomChunkingsAndOneByteAtATime) {
  const auto stream = nettest::Stream(Recorded());
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    Receiver r;
    size_t at = 0;
    const size_t maxChunk = round == 0 ? 1 : 1 + rng() % 80;
    while (at < stream.size()) {
      const size_t n = std::min(stream.size() - at, 1 + rng() % maxChunk);
      ASSERT_EQ(r.Feed(stream.data() + at, n), Result::Ok);
      at += n;
    }
    ExpectPackets(r.got, Recorded());
  }
}

TEST(CutOut, SeveralFramesInOneChunkAreAllDeliveredInOrder) {
  const auto stream = nettest::Stream(Recorded());
  Receiver r;
  ASSERT_EQ(r.Feed(stream), Result::Ok);
  ExpectPackets(r.got, Recorded());
}

TEST(CutOut, EmptyBodyIsDeliveredWithItsHeader) {
  const auto frame = nettest::Frame({9, {}, 4});
  Receiver r;
  ASSERT_EQ(r.Feed(frame.data(), 31), Result::Ok);
  EXPECT_TRUE(r.got.empty());
  ASSERT_EQ(r.Feed(frame.data() + 31, 1), Result::Ok);
  ExpectPackets(r.got, {{9, {}, 4}});
}

TEST(CutOut, ShortBodyArrivingAloneIsDeliveredAtOnce) {
  const FrameSpec spec{10, Body(5, 1), 0};
  const auto frame = nettest::Frame(spec);
  Receiver r;
  ASSERT_EQ(r.Feed(frame.data(), 32), Result::Ok);
  ASSERT_TRUE(r.state.packet);
  ASSERT_EQ(r.Feed(frame.data() + 32, 5), Result::Ok);
  ExpectPackets(r.got, {spec});
}

TEST(CutOut, NegativeLengthFailsAfterTheFramesBeforeIt) {
  auto stream = nettest::Stream({{1, Body(3, 1)}, {2, {}}});
  net::NetPacketHeader bad(3, -1);
  std::vector<uint8_t> badBytes(32);
  bad.WriteTo(badBytes.data());
  stream.insert(stream.end(), badBytes.begin(), badBytes.end());
  const auto after = nettest::Frame({4, Body(2, 2)});
  stream.insert(stream.end(), after.begin(), after.end());
  Receiver r;
  EXPECT_EQ(r.Feed(stream), Result::NegativeLength);
  ExpectPackets(r.got, {{1, Body(3, 1)}, {2, {}}});
}

TEST(CutOut, BodyLargerThanTheRingIsRefusedWithoutAllocatingIt) {
  Receiver r;  // 51,200-byte chunks, 102,400-byte ring
  const size_t ring = r.state.cb.capacity();
  ASSERT_EQ(ring, 102400u);
  net::NetPacketHeader h(1, 0x7FFFFFFF);
  std::vector<uint8_t> head(32);
  h.WriteTo(head.data());
  ASSERT_EQ(r.Feed(head), Result::Ok);
  ASSERT_TRUE(r.state.packet);
  EXPECT_EQ(r.state.packet->dataBytes.capacity(), 0u);  // nothing taken from the claimed length
  const std::vector<uint8_t> chunk(51200, 0xAA);
  ASSERT_EQ(r.Feed(chunk), Result::Ok);
  ASSERT_EQ(r.Feed(chunk), Result::Ok);  // the ring is now exactly full
  EXPECT_EQ(r.state.cb.getLength(), ring);
  EXPECT_EQ(r.Feed(chunk.data(), 1), Result::Refused);
  EXPECT_TRUE(r.got.empty());
}

TEST(CutOut, ChunkOfExactlyTheFreeSpaceIsAcceptedOneMoreIsRefused) {
  Receiver r;
  const size_t ring = r.state.cb.capacity();
  net::NetPacketHeader h(1, static_cast<int32_t>(ring));  // pending: the body never fits with its header
  std::vector<uint8_t> head(32);
  h.WriteTo(head.data());
  ASSERT_EQ(r.Feed(head), Result::Ok);
  Receiver exact;
  ASSERT_EQ(exact.Feed(head), Result::Ok);
  const std::vector<uint8_t> fill(ring, 1), over(ring + 1, 1);
  EXPECT_EQ(exact.Feed(fill), Result::Ok);
  EXPECT_EQ(r.Feed(over), Result::Refused);
  EXPECT_EQ(r.state.cb.getLength(), 0u);  // refused whole
}

TEST(CutOut, BodyEndingOnTheRingsLastByteAndWrapping) {
  // Frames that straddle the end of a small ring several times over.
  NetStateObject state;
  state.buffer.resize(64);
  state.cb = CycleBuf(100);
  std::vector<FrameSpec> frames;
  for (uint32_t i = 0; i < 40; ++i) frames.push_back({i, Body(i % 37, static_cast<uint8_t>(i)), i});
  const auto stream = nettest::Stream(frames);
  std::vector<NetPacket> got;
  for (size_t at = 0; at < stream.size(); at += 23) {
    const size_t n = std::min<size_t>(23, stream.size() - at);
    ASSERT_EQ(state.Append(stream.data() + at, n, [&](NetPacket&& p) { got.push_back(std::move(p)); }), Result::Ok);
  }
  ExpectPackets(got, frames);
}

TEST(NetStateObject, SizesBuffersFromTheReceiveBufferOption) {
  NetStateObject s;
  s.InitWithReceiveBufferSize(8192);
  EXPECT_EQ(s.buffer.size(), 51200u);
  EXPECT_EQ(s.cb.capacity(), 102400u);
  s.InitWithReceiveBufferSize(212992);
  EXPECT_EQ(s.buffer.size(), 212992u);
  EXPECT_EQ(s.cb.capacity(), 425984u);
  EXPECT_EQ(NetStateObject::ChunkSizeFor(51200), 51200u);
  EXPECT_EQ(NetStateObject::ChunkSizeFor(51201), 51201u);
}

TEST(CutOut, TcpClientEntryPointIsTheSameCutOut) {
  Receiver r;
  const auto stream = nettest::Stream(Recorded());
  ASSERT_TRUE(r.state.cb.addBuf(stream));
  std::vector<NetPacket> got;
  EXPECT_EQ(NetTcpClient::ParseReceiveData(r.state, [&](NetPacket&& p) { got.push_back(std::move(p)); }), Result::Ok);
  ExpectPackets(got, Recorded());
}

}  // namespace
}  // namespace net
