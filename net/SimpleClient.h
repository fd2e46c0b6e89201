// The script client: owns the TCP client and the two locked queues through which received packets
// and status notifications cross from the socket threads to the main thread; once per frame
// (UpdateNetwork) it delivers the notifications to ConnectNotify and then, while active, the
// packets to the scripts' "CSToLuaSendNetMsg" (through NetWorkManager's script sink).
//
// A frame delivers at most the delivery budget (a number of packets and of bytes), so that a peer
// sending faster than the scripts can take cannot stall the frame loop: the rest waits for the
// next frames, and while too much waits the TCP client stops reading (NetTcpClient.h,
// backpressure); after delivering, the pump lets it read again.
//
// Threads: Connect, SendMessage, UpdateNetwork on the main thread. SendNetNotify and
// AddReceivePackage on socket completion threads; DisConnect on either (the TCP client's failure
// paths call it from completion threads): it only clears m_Active, the packet queue and the
// cached handler (the handler is dropped on the main thread, at the next delivery).
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "net/ISimpleNet.h"
#include "net/NetClientSink.h"
#include "net/NetTcpClient.h"
#include "net/ThreadSafeQueue.h"

namespace net {

class SimpleClient : public ISimpleNet, public NetClientSink, public std::enable_shared_from_this<SimpleClient> {
 public:
  // The TCP client reaches its script client through `sink`; by default that is
  // NetWorkManager::Instance()->simpleClient (whatever client the manager holds at the time).
  explicit SimpleClient(NetTcpClient::SinkProvider sink = {});
  ~SimpleClient() override;

  // ISimpleNet
  void Connect(const std::string& host, int32_t port, ConnectNotifyFn onConnected) override;
  void DisConnect(int32_t timeout = 0) override;
  void UpdateNetwork(float deltaTime) override;

  // False without a TCP client, for a null buffer, or while not active.
  bool SendMessage(const std::vector<uint8_t>* bytes);
  bool SendMessage(const std::vector<uint8_t>& bytes) { return SendMessage(&bytes); }

  // NetClientSink (socket threads)
  void SendNetNotify(const NetNotify& notify) override;
  void AddReceivePackage(NetPacket&& packet) override;
  void AddReceivePackages(std::vector<NetPacket>&& packets) override;
  void RequestDisConnect() override { DisConnect(0); }
  Pending PendingReceive() const override;

  bool IsActive() const { return m_Active.load(); }

  // What one frame delivers at most: packets, and bytes of their bodies (the first packet of a
  // frame is delivered whatever its size). Main thread.
  struct DeliveryBudget {
    size_t maxPackets = 1000;
    size_t maxBytes = size_t{4} << 20;
  };
  void SetDeliveryBudget(DeliveryBudget budget) { budget_ = budget; }
  DeliveryBudget deliveryBudget() const { return budget_; }

  std::shared_ptr<NetTcpClient> m_TcpClient;
  ThreadSafeQueue<NetPacket> m_receivePackage;
  ThreadSafeQueue<NetNotify> m_netNotify;
  ConnectNotifyFn ConnectNotify;  // main thread

 private:
  void DeliverPackets();
  void ClearReceived();

  std::atomic<bool> m_Active{false};
  std::atomic<bool> handlerDropped_{false};
  // What m_receivePackage holds (count and QueuedCost); counted before a packet is queued.
  std::atomic<int64_t> pendingPackets_{0};
  std::atomic<int64_t> pendingBytes_{0};
  DeliveryBudget budget_;
  std::vector<NetPacket> batch_;  // main thread: the frame's packets, storage kept
};

}  // namespace net
