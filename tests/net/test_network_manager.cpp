#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/GameEvent.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "engine/object.h"
#include "net/NetComponent.h"
#include "net/NetScriptSink.h"
#include "net/NetSignature.h"
#include "net/NetWorkManager.h"
#include "net/SimpleClient.h"
#include "tests/support/log_capture.h"
#include "tools/devserver/game/GameServer.h"

namespace nettest {
namespace {

using namespace std::chrono_literals;
using net::NetWorkManager;

// One journal for bus events ("status N") and script calls ("msg TYPE/BODYSIZE/PARA"), so that
// tests can check their order.
struct Journal {
  std::vector<std::string> lines;
  std::vector<std::string> Take() { return std::exchange(lines, {}); }
};

// Stands in for the script host's "CSToLuaSendNetMsg".
class FakeScript : public net::NetScriptSink {
 public:
  explicit FakeScript(Journal& j) : journal(j) {}
  bool CallNetMsg(uint32_t msgId, const std::vector<uint8_t>& msgData, uint32_t res) override {
    if (!defined) return false;
    journal.lines.push_back("msg " + std::to_string(msgId) + "/" + std::to_string(msgData.size()) + "/" + std::to_string(res));
    bodies.push_back(msgData);
    if (msgId == throwOn) throw std::runtime_error("script error");
    if (onMessage) onMessage(msgId);
    return true;
  }
  void ResetHandler() override { ++resets; }

  Journal& journal;
  bool defined = true;
  uint32_t throwOn = 0;
  std::function<void(uint32_t)> onMessage;
  int resets = 0;
  std::vector<std::vector<uint8_t>> bodies;
};

class ManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Application::SetInternetReachability(eng::NetworkReachability::ReachableViaLocalAreaNetwork);
    NetWorkManager::ResetForTests();
    ASSERT_TRUE(server.Start(0));
    app::GameEvent::RegisterEvent("nettest", app::GameEventType::G_NetStatus, [this](const eng::ValueArray& args) {
      journal.lines.push_back("status " + std::to_string(args.at(0).AsInt()));
    });
    script = std::make_shared<FakeScript>(journal);
    manager()->SetScriptSink(script);
    net::RegisterNetComponents();
    host = eng::GameObject::Create("GameManager");
    host->AddComponent<net::NetComponent>();
  }
  void TearDown() override {
    if (auto c = manager()->currentClient()) c->DisConnect();
    app::GameEvent::RemoveEvent("nettest");
    host.reset();
    engine.DestroyAll();
    NetWorkManager::ResetForTests();
    server.Stop();
  }

  static NetWorkManager* manager() { return NetWorkManager::Instance(); }
  void Frame() { engine.Step(1.0 / 60); }
  // Runs frames until the journal has `count` lines (bounded).
  std::vector<std::string> FramesUntil(size_t count) {
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (journal.lines.size() < count && std::chrono::steady_clock::now() < until) {
      Frame();
      std::this_thread::sleep_for(1ms);
    }
    return journal.Take();
  }
  void ConnectAndDeliver() {
    manager()->Connect("127.0.0.1", server.port());
    ASSERT_EQ(FramesUntil(2), (std::vector<std::string>{"status 1", "status 2"}));
  }
  // Waits (without pumping) until the script client holds `n` received packets.
  bool WaitQueued(size_t n) {
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (manager()->currentClient()->m_receivePackage.Count() < n)
      if (std::chrono::steady_clock::now() > until) return false;
      else std::this_thread::sleep_for(1ms);
    return true;
  }

  eng::Engine engine;
  devserver::GameServer server;
  Journal journal;
  std::shared_ptr<FakeScript> script;
  std::shared_ptr<eng::GameObject> host;
};

TEST_F(ManagerTest, BeforeOnStartEverythingIsQuiet) {
  const std::vector<uint8_t> body{1};
  manager()->Connect("127.0.0.1", server.port());
  manager()->ReConnet();
  manager()->DisConnect();
  EXPECT_FALSE(manager()->SendMessage(1, body));
  Frame();
  EXPECT_TRUE(journal.Take().empty());
  EXPECT_EQ(manager()->curConnectPort, -1);
  EXPECT_EQ(server.connectionsAccepted(), 0u);
}

TEST_F(ManagerTest, ConnectSendAndReceiveThroughThePump) {
  manager()->OnStart();
  EXPECT_EQ(manager()->currentClient()->m_TcpClient->Status(), net::ConnectionStatus::NONE);
  const std::vector<uint8_t> body{1, 2, 3};
  manager()->Connect("127.0.0.1", server.port());
  EXPECT_FALSE(manager()->SendMessage(5, body));  // CONNECTED not yet delivered
  ASSERT_EQ(FramesUntil(2), (std::vector<std::string>{"status 1", "status 2"}));
  EXPECT_EQ(manager()->curConnectHostIp, "127.0.0.1");
  EXPECT_TRUE(manager()->currentClient()->IsActive());
  for (uint32_t id = 10; id < 13; ++id) EXPECT_TRUE(manager()->SendMessage(id, body));
  EXPECT_EQ(FramesUntil(3), (std::vector<std::string>{"msg 10/3/0", "msg 11/3/0", "msg 12/3/0"}));
  EXPECT_EQ(script->bodies.back(), body);
  EXPECT_EQ(server.badSignatures(), 0u);
  manager()->DisConnect();
  EXPECT_FALSE(manager()->SendMessage(5, body));
  EXPECT_EQ(FramesUntil(1), (std::vector<std::string>{"status 5"}));  // queued notifications still arrive
}

TEST_F(ManagerTest, APacketBeforeTheConnectedPumpIsDeliveredAfterTheEvent) {
  manager()->OnStart();
  manager()->Connect("127.0.0.1", server.port());
  ASSERT_TRUE(server.WaitForAccepted(1, 5000ms));
  server.Push({{77, {9, 9}, 4}});
  ASSERT_TRUE(WaitQueued(1));
  Frame();  // one pump: the events first, then the packet
  EXPECT_EQ(journal.Take(), (std::vector<std::string>{"status 1", "status 2", "msg 77/2/4"}));
}

TEST_F(ManagerTest, ReConnetOnAnOpenConnectionShowsOnlyTheNewConnect) {
  manager()->OnStart();
  ConnectAndDeliver();
  manager()->ReConnet();
  EXPECT_EQ(FramesUntil(2), (std::vector<std::string>{"status 1", "status 2"}));
  EXPECT_TRUE(manager()->SendMessage(3, std::vector<uint8_t>{7}));
  EXPECT_EQ(FramesUntil(1), (std::vector<std::string>{"msg 3/1/0"}));
}

TEST_F(ManagerTest, ReConnetWithoutAnEarlierConnect) {
  manager()->OnStart();
  EXPECT_THROW(manager()->ReConnet(), std::system_error);  // no host, port -1
  eng::Application::SetInternetReachability(eng::NetworkReachability::NotReachable);
  manager()->ReConnet();
  EXPECT_EQ(FramesUntil(1), (std::vector<std::string>{"status 6"}));
}

TEST_F(ManagerTest, LuaToBytesFramesAndSigns) {
  std::vector<uint8_t> body(10);
  for (uint8_t i = 0; i < 10; ++i) body[i] = static_cast<uint8_t>(100 + i);
  const auto frame = NetWorkManager::LuaToBytes(0x0102, &body);
  ASSERT_TRUE(frame);
  ASSERT_EQ(frame->size(), 42u);
  EXPECT_EQ((*frame)[20], 10);
  EXPECT_EQ((*frame)[21] | (*frame)[22] | (*frame)[23], 0);
  EXPECT_EQ(std::vector<uint8_t>(frame->end() - 10, frame->end()), body);
  net::NetPacketHeader h;
  ASSERT_TRUE(h.ToHeader(*frame));
  EXPECT_EQ(h.type, 0x0102u);
  EXPECT_EQ(h.origin, 1204);
  EXPECT_TRUE(net::NetSignature::Verify(body, h.time, h.md5Code));
  EXPECT_EQ(NetWorkManager::LuaToBytes(1, nullptr), std::nullopt);
  EXPECT_FALSE(manager()->SendMessage(1, nullptr));
}

TEST_F(ManagerTest, MissingHandlerDropsPacketsUntilItIsDefined) {
  testsupport::LogCapture log;
  manager()->OnStart();
  ConnectAndDeliver();
  script->defined = false;
  manager()->SendMessage(1, std::vector<uint8_t>{1});
  manager()->SendMessage(2, std::vector<uint8_t>{2});
  ASSERT_TRUE(WaitQueued(2));
  Frame();
  EXPECT_EQ(manager()->currentClient()->m_receivePackage.Count(), 0u);  // dropped, not kept
  script->defined = true;
  manager()->SendMessage(3, std::vector<uint8_t>{3});
  EXPECT_EQ(FramesUntil(1), (std::vector<std::string>{"msg 3/1/0"}));
  for (const auto& l : log.texts()) EXPECT_EQ(l.find("CSToLuaSendNetMsg"), std::string::npos) << l;
}

TEST_F(ManagerTest, AScriptErrorIsLoggedAndTheFramesOtherPacketsStillArrive) {
  testsupport::LogCapture log;
  manager()->OnStart();
  ConnectAndDeliver();
  script->throwOn = 2;
  for (uint32_t id = 1; id <= 3; ++id) manager()->SendMessage(id, std::vector<uint8_t>{1});
  ASSERT_TRUE(WaitQueued(3));
  Frame();
  EXPECT_EQ(journal.Take(), (std::vector<std::string>{"msg 1/1/0", "msg 2/1/0", "msg 3/1/0"}));
  EXPECT_TRUE(log.Contains("CSToLuaSendNetMsg failed: script error"));
}

std::vector<uint8_t> U32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
}

// A frame delivers at most the budget, counted in packets and in body bytes; the rest follows in
// the next frames, in order.
TEST_F(ManagerTest, AFrameDeliversAtMostItsBudget) {
  manager()->OnStart();
  manager()->currentClient()->SetDeliveryBudget({.maxPackets = 10, .maxBytes = 90000});
  ConnectAndDeliver();
  ASSERT_TRUE(manager()->SendMessage(devserver::GameServer::kCtlBurst, U32(35)));
  ASSERT_TRUE(WaitQueued(35));
  std::vector<size_t> perFrame;
  for (int i = 0; i < 5; ++i) {
    Frame();
    perFrame.push_back(journal.Take().size());
  }
  EXPECT_EQ(perFrame, (std::vector<size_t>{10, 10, 10, 5, 0}));
  for (uint32_t i = 0; i < 35; ++i) EXPECT_EQ(script->bodies[i], U32(i));

  const std::vector<uint8_t> big(60000, 1);
  server.Push({{1, big}, {2, big}, {3, big}, {4, {}}, {5, std::vector<uint8_t>(100000, 2)}});
  ASSERT_TRUE(WaitQueued(5));
  std::vector<std::vector<std::string>> frames;
  for (int i = 0; i < 4; ++i) {
    Frame();
    frames.push_back(journal.Take());
  }
  EXPECT_EQ(frames, (std::vector<std::vector<std::string>>{{"msg 1/60000/0"},
                                                           {"msg 2/60000/0"},
                                                           {"msg 3/60000/0", "msg 4/0/0"},
                                                           {"msg 5/100000/0"}}));  // the first goes whatever its size
}

// A server flooding empty frames once kept the first frame from ever finishing (the pump took
// packets until the queue was empty) while memory grew without bound: each frame now delivers its
// budget and returns, and what waits stays bounded.
TEST_F(ManagerTest, AFloodNeitherHoldsTheFrameNorGrowsTheQueue) {
  manager()->OnStart();
  ConnectAndDeliver();
  auto client = manager()->currentClient();
  client->m_TcpClient->SetReceiveLimits({.maxPackets = 5000, .maxBytes = size_t{64} << 20});
  ASSERT_TRUE(manager()->SendMessage(devserver::GameServer::kCtlFlood, std::vector<uint8_t>{}));
  ASSERT_TRUE(WaitQueued(5000));
  size_t delivered = 0;
  for (int i = 0; i < 30; ++i) {
    Frame();
    const size_t n = journal.Take().size();
    EXPECT_LE(n, client->deliveryBudget().maxPackets);
    delivered += n;
    EXPECT_LE(client->PendingReceive().packets, 5000u + 10000u);  // the limit and at most one chunk
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_GE(delivered, 5000u);  // at least what waited when the frames began
  EXPECT_TRUE(client->IsActive());
  EXPECT_TRUE(manager()->SendMessage(devserver::GameServer::kCtlFloodStop, std::vector<uint8_t>{}));
}

// A handler that disconnects drops the rest of its frame's packets, like the rest of the queue.
TEST_F(ManagerTest, ADisconnectFromTheHandlerDropsTheFramesOtherPackets) {
  manager()->OnStart();
  ConnectAndDeliver();
  script->onMessage = [](uint32_t) { NetWorkManager::Instance()->DisConnect(); };
  ASSERT_TRUE(manager()->SendMessage(devserver::GameServer::kCtlBurst, U32(5)));
  ASSERT_TRUE(WaitQueued(5));
  Frame();
  EXPECT_EQ(journal.Take(), (std::vector<std::string>{"msg 60002/4/0"}));
  Frame();
  EXPECT_EQ(journal.Take(), (std::vector<std::string>{"status 5"}));
  EXPECT_EQ(manager()->currentClient()->m_receivePackage.Count(), 0u);
}

TEST_F(ManagerTest, ConnectionLossDisconnectsAndDropsTheCachedHandler) {
  manager()->OnStart();
  ConnectAndDeliver();
  const int resetsBefore = script->resets;
  // The client is connected once the handshake is done; the server may not have taken the
  // connection yet, and would then have nothing to close.
  ASSERT_TRUE(server.WaitForAccepted(1, 5s));
  server.CloseAll();
  EXPECT_EQ(FramesUntil(2), (std::vector<std::string>{"status 5", "status 8"}));
  EXPECT_FALSE(manager()->currentClient()->IsActive());
  EXPECT_FALSE(manager()->SendMessage(1, std::vector<uint8_t>{1}));
  ConnectAndDeliver();
  manager()->SendMessage(4, std::vector<uint8_t>{1});
  EXPECT_EQ(FramesUntil(1), (std::vector<std::string>{"msg 4/1/0"}));
  EXPECT_EQ(script->resets, resetsBefore + 1);  // looked up again after the disconnect
}

TEST_F(ManagerTest, NetworkChangeIsSeenByThePump) {
  manager()->OnStart();
  ConnectAndDeliver();
  eng::Application::SetInternetReachability(eng::NetworkReachability::ReachableViaCarrierDataNetwork);
  EXPECT_EQ(FramesUntil(2), (std::vector<std::string>{"status 5", "status 7"}));
}

TEST_F(ManagerTest, DestroyingTheComponentDisconnects) {
  manager()->OnStart();
  ConnectAndDeliver();
  eng::Object::DestroyImmediate(host);
  EXPECT_EQ(manager()->currentClient()->m_TcpClient->Status(), net::ConnectionStatus::CLOSED);
}

}  // namespace
}  // namespace nettest
