// A TCP client wired to a recording sink, and a game server on loopback, for the threaded tests.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "engine/application.h"
#include "net/NetClientSink.h"
#include "net/NetTcpClient.h"
#include "net/ThreadSafeQueue.h"
#include "tools/devserver/game/GameServer.h"

namespace nettest {

using namespace std::chrono_literals;

// Stands in for the script client: two locked queues, and DisConnect closes the client.
class RecordingSink : public net::NetClientSink {
 public:
  void SendNetNotify(const net::NetNotify& n) override { notes.Enqueue(n.status); }
  void AddReceivePackage(net::NetPacket&& p) override {
    pendingCount += 1;
    pendingBytes += net::QueuedCost(p);
    packets.Enqueue(std::move(p));
  }
  void RequestDisConnect() override {
    if (auto* c = client.load()) c->Close();
    packets.Clear();
    pendingCount = 0;
    pendingBytes = 0;
  }
  Pending PendingReceive() const override { return {pendingCount.load(), pendingBytes.load()}; }

  // Takes the oldest packet and, like the script client's pump, lets the client read again.
  std::optional<net::NetPacket> TakePacket() {
    auto p = packets.Dequeue();
    if (p) {
      pendingCount -= 1;
      pendingBytes -= net::QueuedCost(*p);
    }
    if (auto* c = client.load()) c->ResumeReceive();
    return p;
  }

  std::atomic<net::NetTcpClient*> client{nullptr};
  net::ThreadSafeQueue<net::ConnectionStatus> notes;
  net::ThreadSafeQueue<net::NetPacket> packets;
  std::atomic<size_t> pendingCount{0};
  std::atomic<size_t> pendingBytes{0};
};

template <class Pred>
bool WaitUntil(Pred pred, std::chrono::milliseconds limit = 5000ms) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Application::SetInternetReachability(eng::NetworkReachability::ReachableViaLocalAreaNetwork);
    ASSERT_TRUE(server.Start(0));
    sink = std::make_shared<RecordingSink>();
    client = std::make_unique<net::NetTcpClient>([s = sink] { return s; });
    sink->client = client.get();
  }
  void TearDown() override {
    sink->client = nullptr;
    client.reset();
    server.Stop();
    eng::Application::SetInternetReachability(eng::NetworkReachability::ReachableViaLocalAreaNetwork);
  }

  void Connect() { client->Connect("127.0.0.1", server.port()); }

  // Every notification queued so far, oldest first.
  std::vector<net::ConnectionStatus> Notes() {
    std::vector<net::ConnectionStatus> out;
    while (auto n = sink->notes.Dequeue()) out.push_back(*n);
    return out;
  }
  // Waits until `count` notifications are queued, then takes them all.
  std::vector<net::ConnectionStatus> NotesAfter(size_t count) {
    WaitUntil([&] { return sink->notes.Count() >= count; });
    return Notes();
  }

  void Send(uint32_t type, const std::vector<uint8_t>& body) {
    client->SendData(devserver::GameServer::BuildFrame(type, body), 1);
  }
  std::optional<net::NetPacket> WaitPacket(std::chrono::milliseconds limit = 5000ms) {
    std::optional<net::NetPacket> p;
    WaitUntil([&] { return (p = sink->TakePacket()).has_value(); }, limit);
    return p;
  }
  // A message answered by the server: the connection works.
  void ExpectEcho(uint32_t type = 42) {
    const std::vector<uint8_t> body{1, 2, 3, static_cast<uint8_t>(type)};
    Send(type, body);
    auto p = WaitPacket();
    ASSERT_TRUE(p) << "no answer";
    EXPECT_EQ(p->header.type, type);
    EXPECT_EQ(p->dataBytes, body);
  }

  devserver::GameServer server;
  std::shared_ptr<RecordingSink> sink;
  std::unique_ptr<net::NetTcpClient> client;
};

}  // namespace nettest
