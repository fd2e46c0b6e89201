#include "net/SimpleClient.h"

#include <exception>

#include "engine/log.h"
#include "net/NetScriptSink.h"
#include "net/NetWorkManager.h"

namespace net {

SimpleClient::SimpleClient(NetTcpClient::SinkProvider sink) {
  if (!sink)
    sink = []() -> std::shared_ptr<NetClientSink> {
      auto* manager = NetWorkManager::InstanceIfCreated();
      return manager ? manager->currentClient() : nullptr;
    };
  m_TcpClient = std::make_shared<NetTcpClient>(std::move(sink));
}

SimpleClient::~SimpleClient() = default;

void SimpleClient::ClearReceived() {
  m_receivePackage.Clear();
  pendingPackets_ = 0;
  pendingBytes_ = 0;
}

void SimpleClient::Connect(const std::string& host, int32_t port, ConnectNotifyFn onConnected) {
  m_Active = false;
  ClearReceived();
  m_netNotify.Clear();
  ConnectNotify = std::move(onConnected);
  if (m_TcpClient) m_TcpClient->Connect(host, port);
}

void SimpleClient::DisConnect(int32_t) {
  m_Active = false;
  if (m_TcpClient) m_TcpClient->Close();
  ClearReceived();
  handlerDropped_ = true;
}

bool SimpleClient::SendMessage(const std::vector<uint8_t>* bytes) {
  if (!m_TcpClient || !bytes || !m_Active.load()) return false;
  m_TcpClient->SendData(bytes, static_cast<int32_t>(bytes->size()));
  return true;
}

void SimpleClient::SendNetNotify(const NetNotify& notify) { m_netNotify.Enqueue(notify); }

// Counted before they are queued: a Clear racing with this can only make the count too small.
void SimpleClient::AddReceivePackage(NetPacket&& packet) {
  pendingPackets_ += 1;
  pendingBytes_ += static_cast<int64_t>(QueuedCost(packet));
  m_receivePackage.Enqueue(std::move(packet));
}

void SimpleClient::AddReceivePackages(std::vector<NetPacket>&& packets) {
  int64_t cost = 0;
  for (const auto& p : packets) cost += static_cast<int64_t>(QueuedCost(p));
  pendingPackets_ += static_cast<int64_t>(packets.size());
  pendingBytes_ += cost;
  m_receivePackage.EnqueueAll(std::move(packets));
}

NetClientSink::Pending SimpleClient::PendingReceive() const {
  const int64_t n = pendingPackets_.load(), b = pendingBytes_.load();
  return {n > 0 ? static_cast<size_t>(n) : 0, b > 0 ? static_cast<size_t>(b) : 0};
}

void SimpleClient::UpdateNetwork(float) {
  if (m_TcpClient) m_TcpClient->DoFrameUpdate();

  // The hints keep an idle pump from taking the queue locks the socket threads need.
  if (m_netNotify.CountHint() > 0) {
    while (auto notify = m_netNotify.Dequeue()) {
      if (notify->status == ConnectionStatus::CONNECTED) m_Active = true;
      if (ConnectNotify) ConnectNotify(notify->status);
    }
  }

  if (m_Active.load() && m_receivePackage.CountHint() > 0) DeliverPackets();
  if (m_TcpClient) m_TcpClient->ResumeReceive();
}

// The frame's packets leave the queue in one lock. A script error in "CSToLuaSendNetMsg" is logged
// and the frame's remaining packets are still delivered: one bad message must not swallow the ones
// behind it. A disconnect from the handler drops the rest of the frame's packets with the queue.
void SimpleClient::DeliverPackets() {
  auto* manager = NetWorkManager::Instance();
  batch_.clear();
  m_receivePackage.DequeueInto(batch_, budget_.maxPackets, budget_.maxBytes,
                               [](const NetPacket& p) { return p.dataBytes.size(); });
  int64_t cost = 0;
  for (const auto& p : batch_) cost += static_cast<int64_t>(QueuedCost(p));
  pendingPackets_ -= static_cast<int64_t>(batch_.size());
  pendingBytes_ -= cost;
  for (auto& packet : batch_) {
    if (!m_Active.load()) break;
    const auto sink = manager->scriptSink();
    if (!sink) continue;  // no script environment: dropped
    if (handlerDropped_.exchange(false)) sink->ResetHandler();
    try {
      sink->CallNetMsg(packet.header.type, packet.dataBytes, packet.header.para);
    } catch (const std::exception& e) {
      eng::Log::Error(std::string("CSToLuaSendNetMsg failed: ") + e.what());
    } catch (...) {
      eng::Log::Error("CSToLuaSendNetMsg failed");
    }
  }
  batch_.clear();
}

}  // namespace net
