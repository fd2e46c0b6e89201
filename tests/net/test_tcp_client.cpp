#include <gtest/gtest.h>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include <string>
#include <system_error>

#include "tests/net/client_fixture.h"
#include "tests/net/frames.h"
#include "tests/support/log_capture.h"

namespace nettest {
namespace {

using S = net::ConnectionStatus;
using Seq = std::vector<S>;
using devserver::GameServer;

std::vector<uint8_t> U32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
}

// The client's receive chunk on this machine (from a socket's default receive-buffer size).
size_t ChunkSize() {
  asio::io_context io;
  asio::ip::tcp::socket probe(io);
  probe.open(asio::ip::tcp::v4());
  asio::socket_base::receive_buffer_size option;
  probe.get_option(option);
  return net::NetStateObject::ChunkSizeFor(option.value());
}

uint16_t PortWithoutListener() {
  asio::io_context io;
  asio::ip::tcp::acceptor a(io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  const uint16_t port = a.local_endpoint().port();
  a.close();
  return port;
}

TEST_F(ClientTest, SuccessfulConnectThenEcho) {
  Connect();
  EXPECT_EQ(Notes(), (Seq{S::TRY_CONNECTING, S::CONNECTED}));
  EXPECT_TRUE(client->IsConnected());
  ExpectEcho();
  EXPECT_EQ(server.badSignatures(), 0u);
}

TEST_F(ClientTest, HostNameIsResolved) {
  client->Connect("localhost", server.port());
  EXPECT_EQ(Notes(), (Seq{S::TRY_CONNECTING, S::CONNECTED}));
}

TEST_F(ClientTest, RefusedConnectFails) {
  client->Connect("127.0.0.1", PortWithoutListener());
  EXPECT_EQ(Notes(), (Seq{S::TRY_CONNECTING, S::CLOSED, S::CONNECT_FAILED}));
  EXPECT_EQ(client->Status(), S::CONNECT_FAILED);
  Connect();  // the next connect works
  EXPECT_EQ(Notes(), (Seq{S::TRY_CONNECTING, S::CONNECTED}));
}

TEST_F(ClientTest, ListenerThatNeverAcceptsTimesOut) {
  server.SetAccepting(false);
  client->SetConnectTimeout(300ms);
  Connect();
  EXPECT_EQ(Notes(), (Seq{S::TRY_CONNECTING, S::CLOSED, S::TIMEOUT}));
  // The abandoned connect's completion must not touch the status once the listener serves again.
  server.SetAccepting(true);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(client->Status(), S::TIMEOUT);
  EXPECT_TRUE(Notes().empty());
  Connect();
  EXPECT_EQ(Notes(), (Seq{S::TRY_CONNECTING, S::CONNECTED}));
  ExpectEcho();
}

TEST_F(ClientTest, OfflineAtConnectCreatesNoSocket) {
  eng::Application::SetInternetReachability(eng::NetworkReachability::NotReachable);
  Connect();
  EXPECT_EQ(Notes(), (Seq{S::NONET}));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(server.connectionsAccepted(), 0u);
}

TEST_F(ClientTest, OfflineAtConnectClosesTheOpenSocketFirst) {
  Connect();
  Notes();
  eng::Application::SetInternetReachability(eng::NetworkReachability::NotReachable);
  Connect();
  EXPECT_EQ(Notes(), (Seq{S::CLOSED, S::NONET}));
}

TEST_F(ClientTest, PeerCloseEndsWithReceiveError) {
  Connect();
  Notes();
  ASSERT_TRUE(server.WaitForAccepted(1, 5000ms));
  server.CloseAll();
  EXPECT_EQ(NotesAfter(2), (Seq{S::CLOSED, S::RECPACKERROR}));
  EXPECT_EQ(client->Status(), S::RECPACKERROR);
}

struct NetworkChange {
  const char* name;
  eng::NetworkReachability to;
  S status;
};

TEST_F(ClientTest, NetworkChangeWhileConnectedIsSeenOnTheNextFrame) {
  const NetworkChange cases[] = {
      {"to carrier data", eng::NetworkReachability::ReachableViaCarrierDataNetwork, S::CHANGENET},
      {"to offline", eng::NetworkReachability::NotReachable, S::NONET},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    eng::Application::SetInternetReachability(eng::NetworkReachability::ReachableViaLocalAreaNetwork);
    Connect();
    Notes();
    client->DoFrameUpdate();
    EXPECT_TRUE(Notes().empty());  // unchanged network: nothing
    eng::Application::SetInternetReachability(c.to);
    client->DoFrameUpdate();
    EXPECT_EQ(Notes(), (Seq{S::CLOSED, c.status}));
    client->DoFrameUpdate();  // no longer connected: the checks stay quiet
    EXPECT_TRUE(Notes().empty());
  }
}

TEST_F(ClientTest, CloseAndSendWithoutASocketDoNothing) {
  client->Close();
  client->SendData(std::vector<uint8_t>{1, 2, 3}, 3);
  client->DoFrameUpdate();
  EXPECT_TRUE(Notes().empty());
  EXPECT_EQ(client->Status(), S::NONE);
}

TEST_F(ClientTest, UnresolvableHostRaisesWithoutStatusChange) {
  EXPECT_THROW(client->Connect("", server.port()), std::system_error);
  EXPECT_TRUE(Notes().empty());
  EXPECT_EQ(client->Status(), S::NONE);
}

TEST_F(ClientTest, PortOutOfRangeFailsTheConnect) {
  client->Connect("127.0.0.1", -1);
  EXPECT_EQ(Notes(), (Seq{S::CONNECT_FAILED}));
}

TEST_F(ClientTest, EmptySendOnAConnectedSocketDoesNothing) {
  Connect();
  Notes();
  client->SendData(std::vector<uint8_t>{}, 0);
  client->SendData(std::vector<uint8_t>{1}, 0);
  client->SendData(static_cast<const std::vector<uint8_t>*>(nullptr), 5);
  EXPECT_EQ(client->Status(), S::CONNECTED);
  EXPECT_TRUE(Notes().empty());
  ExpectEcho();
  EXPECT_EQ(server.framesReceived(), 1u);
}

TEST_F(ClientTest, ANewerConnectLeavesNoTraceOfTheOldSocket) {
  Connect();
  Notes();
  for (int i = 0; i < 5; ++i) {
    Connect();
    EXPECT_EQ(Notes(), (Seq{S::CLOSED, S::TRY_CONNECTING, S::CONNECTED}));
  }
  ASSERT_TRUE(server.WaitForAccepted(6, 5000ms));
  std::this_thread::sleep_for(50ms);  // the old sockets' aborted receives have completed
  EXPECT_EQ(client->Status(), S::CONNECTED);
  EXPECT_TRUE(Notes().empty());
  ExpectEcho();
}

// Faults the server produces on request: each ends the connection with CLOSED, RECPACKERROR and a
// log line, delivers nothing of the bad frame, and the next Connect works.
struct BadInput {
  const char* name;
  uint32_t control;
  std::vector<uint8_t> body;
  const char* log;
};

TEST_F(ClientTest, BadInputEndsTheConnectionAndTheNextConnectWorks) {
  const BadInput cases[] = {
      {"negative length", GameServer::kCtlNegativeLength, {}, "negative packet length"},
      {"body larger than the cyclic buffer", GameServer::kCtlOversizeBody, {}, "does not fit"},
      {"close mid-frame", GameServer::kCtlCloseMidFrame, std::vector<uint8_t>(100, 7), "peer closed"},
      {"peer close", GameServer::kCtlClose, {}, "peer closed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::LogCapture log;
    Connect();
    ASSERT_EQ(Notes(), (Seq{S::TRY_CONNECTING, S::CONNECTED}));
    Send(c.control, c.body);
    EXPECT_EQ(NotesAfter(2), (Seq{S::CLOSED, S::RECPACKERROR}));
    EXPECT_FALSE(sink->TakePacket());
    EXPECT_TRUE(log.Contains(c.log));
    Connect();
    ASSERT_EQ(Notes(), (Seq{S::TRY_CONNECTING, S::CONNECTED}));
    ExpectEcho();
    client->Close();
    ASSERT_EQ(Notes(), (Seq{S::CLOSED}));
  }
}

TEST_F(ClientTest, BadSignatureIsRefusedByTheServer) {
  Connect();
  Notes();
  auto frame = GameServer::BuildFrame(7, std::vector<uint8_t>{1, 2});
  frame[24] ^= 0x01;  // md5Code
  frame[25] ^= 0x40;
  client->SendData(frame, 1);
  EXPECT_EQ(NotesAfter(2), (Seq{S::CLOSED, S::RECPACKERROR}));
  EXPECT_EQ(server.badSignatures(), 1u);
}

TEST_F(ClientTest, FramesSplitAtEveryByteArriveWhole) {
  server.SetFault(GameServer::Fault::SplitEveryByte);
  server.SetSplitDelay(std::chrono::microseconds(50));
  Connect();
  Notes();
  for (uint32_t i = 0; i < 3; ++i) {
    const auto body = Body(40 + i * 30, static_cast<uint8_t>(i));
    Send(100 + i, body);
    auto p = WaitPacket();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->header.type, 100 + i);
    EXPECT_EQ(p->dataBytes, body);
  }
  EXPECT_EQ(client->Status(), S::CONNECTED);
}

TEST_F(ClientTest, ManyFramesInOneWriteArriveInOrder) {
  Connect();
  Notes();
  Send(GameServer::kCtlBurst, U32(2000));
  for (uint32_t i = 0; i < 2000; ++i) {
    auto p = WaitPacket();
    ASSERT_TRUE(p) << i;
    ASSERT_EQ(p->dataBytes, U32(i));
  }
  // Server pushes: several frames of different sizes in one write.
  server.Push({{1, Body(10, 1)}, {2, {}}, {3, Body(70000, 3)}});
  for (uint32_t t = 1; t <= 3; ++t) {
    auto p = WaitPacket();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->header.type, t);
  }
  EXPECT_EQ(client->Status(), S::CONNECTED);
}

// Packets that are not taken stop the reading (the peer waits) instead of piling up: the queue
// stays near its limit, nothing is lost, and taking them lets the rest in, in order.
TEST_F(ClientTest, PacketsNotTakenPauseTheReadingWithoutLoss) {
  client->SetReceiveLimits({.maxPackets = 200, .maxBytes = size_t{64} << 20});
  testsupport::LogCapture log;
  Connect();
  Notes();
  constexpr uint32_t kBurst = 50000;
  Send(GameServer::kCtlBurst, U32(kBurst));  // 50,000 packets of 4 bytes, none taken yet
  ASSERT_TRUE(WaitUntil([&] { return client->IsReceivePaused(); }));
  const size_t held = sink->packets.Count();
  EXPECT_GE(held, 200u);
  // At most one received chunk beyond the limit: a chunk holds at most chunk / 36 of these frames.
  EXPECT_LE(held, 200u + ChunkSize() / 36) << held;
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(sink->packets.Count(), held);  // still paused
  EXPECT_TRUE(log.Contains("received packets pile up"));
  EXPECT_EQ(client->Status(), S::CONNECTED);

  for (uint32_t i = 0; i < kBurst; ++i) {
    auto p = WaitPacket();
    ASSERT_TRUE(p) << i;
    ASSERT_EQ(p->dataBytes, U32(i));
  }
  EXPECT_TRUE(Notes().empty());
  ExpectEcho();
}

// A hostile server writing empty frames without end: the queue stays bounded, the connection
// stays usable (a request's answer arrives among the flood), and ending the flood drains it.
TEST_F(ClientTest, AFloodStaysBoundedAndTheConnectionUsable) {
  client->SetReceiveLimits({.maxPackets = 1000, .maxBytes = size_t{64} << 20});
  Connect();
  Notes();
  Send(GameServer::kCtlFlood, {});
  ASSERT_TRUE(WaitUntil([&] { return client->IsReceivePaused(); }));
  // A chunk of empty frames holds at most chunk / 32 of them.
  const size_t bound = 1000 + ChunkSize() / 32;
  for (int round = 0; round < 20; ++round) {
    EXPECT_LE(sink->packets.Count(), bound);
    for (int i = 0; i < 500; ++i) ASSERT_TRUE(WaitPacket());
  }
  Send(42, {1, 2, 3});
  bool answered = false;
  for (int i = 0; i < 1000000 && !answered; ++i) {
    auto p = WaitPacket();
    ASSERT_TRUE(p);
    EXPECT_LE(sink->packets.Count(), bound);
    if (p->header.type == 42) answered = true;
    else ASSERT_EQ(p->header.type, GameServer::kCtlFlood);
  }
  EXPECT_TRUE(answered);
  Send(GameServer::kCtlFloodStop, {});
  // What was sent before the stop drains; then the connection answers as usual.
  Send(43, {4});
  for (int i = 0; i < 1000000; ++i) {
    auto p = WaitPacket();
    ASSERT_TRUE(p);
    if (p->header.type == 43) break;
  }
  ExpectEcho();
  EXPECT_EQ(client->Status(), S::CONNECTED);
}

// The cost counted for a queued packet includes the record, so empty frames count too.
TEST_F(ClientTest, EmptyFramesCountTowardsTheByteLimit) {
  client->SetReceiveLimits({.maxPackets = 1u << 30, .maxBytes = 100 * sizeof(net::NetPacket)});
  Connect();
  Notes();
  ASSERT_TRUE(server.WaitForAccepted(1, 5000ms));
  std::vector<GameServer::Frame> frames(20000, GameServer::Frame{7, {}, 0});
  server.Push(frames);
  ASSERT_TRUE(WaitUntil([&] { return client->IsReceivePaused(); }));
  EXPECT_LT(sink->packets.Count(), 20000u);
  for (int i = 0; i < 20000; ++i) ASSERT_TRUE(WaitPacket()) << i;
}

TEST_F(ClientTest, RepliesFromTheTable) {
  server.SetReply(5, {6, std::vector<uint8_t>{9, 9}, 77});
  server.SetReply(8, {18, std::nullopt, 1});
  Connect();
  Notes();
  Send(5, {1});
  auto p = WaitPacket();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->header.type, 6u);
  EXPECT_EQ(p->header.para, 77u);
  EXPECT_EQ(p->dataBytes, (std::vector<uint8_t>{9, 9}));
  Send(8, {4, 5});
  p = WaitPacket();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->header.type, 18u);
  EXPECT_EQ(p->dataBytes, (std::vector<uint8_t>{4, 5}));
}

TEST_F(ClientTest, SendsFromTheMainThreadKeepTheirOrder) {
  Connect();
  Notes();
  constexpr uint32_t kCount = 500;
  for (uint32_t i = 0; i < kCount; ++i) Send(1000, U32(i));
  for (uint32_t i = 0; i < kCount; ++i) {
    auto p = WaitPacket();
    ASSERT_TRUE(p) << i;
    ASSERT_EQ(p->dataBytes, U32(i));
  }
}

TEST_F(ClientTest, CloseFromAnotherThreadWhileReceiving) {
  Connect();
  Notes();
  Send(GameServer::kCtlBurst, U32(20000));
  std::thread closer([&] { client->Close(); });
  closer.join();
  auto notes = Notes();
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.front(), S::CLOSED);
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(client->Status(), S::CLOSED);
  EXPECT_TRUE(Notes().empty());
}

TEST_F(ClientTest, DestroyingAConnectedClientIsQuiet) {
  Connect();
  Notes();
  Send(GameServer::kCtlBurst, U32(1000));
  sink->client = nullptr;
  client.reset();
  std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(Notes().empty());
}

}  // namespace
}  // namespace nettest
