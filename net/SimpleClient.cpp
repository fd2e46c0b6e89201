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

void SimpleClient::Connect(const std::string& host, int32_t port, ConnectNotifyFn onConnected) {
  m_Active = false;
  m_receivePackage.Clear();
  pendingBytes_ = 0;
  m_netNotify.Clear();
  ConnectNotify = std::move(onConnected);
  if (m_TcpClient) m_TcpClient->Connect(host, port);
}

void SimpleClient::DisConnect(int32_t) {
  m_Active = false;
  if (m_TcpClient) m_TcpClient->Close();
  m_receivePackage.Clear();
  pendingBytes_ = 0;
  handlerDropped_ = true;
}

bool SimpleClient::SendMessage(const std::vector<uint8_t>* bytes) {
  if (!m_TcpClient || !bytes || !m_Active.load()) return false;
  m_TcpClient->SendData(bytes, static_cast<int32_t>(bytes->size()));
  return true;
}

void SimpleClient::SendNetNotify(const NetNotify& notify) { m_netNotify.Enqueue(notify); }

void SimpleClient::AddReceivePackage(NetPacket&& packet) {
  // Counted before it is queued: a Clear racing with this can only make the count too small.
  pendingBytes_ += static_cast<int64_t>(packet.dataBytes.size());
  m_receivePackage.Enqueue(std::move(packet));
}

size_t SimpleClient::PendingReceiveBytes() const {
  const int64_t n = pendingBytes_.load();
  return n > 0 ? static_cast<size_t>(n) : 0;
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

  if (!m_Active.load() || m_receivePackage.CountHint() == 0) return;
  DeliverPackets();
}

// A script error in "CSToLuaSendNetMsg" is logged and the frame's remaining packets are still
// delivered: one bad message must not swallow the ones behind it.
void SimpleClient::DeliverPackets() {
  auto* manager = NetWorkManager::Instance();
  while (auto packet = m_receivePackage.Dequeue()) {
    pendingBytes_ -= static_cast<int64_t>(packet->dataBytes.size());
    const auto sink = manager->scriptSink();
    if (!sink) continue;  // no script environment: dropped
    if (handlerDropped_.exchange(false)) sink->ResetHandler();
    try {
      sink->CallNetMsg(packet->header.type, packet->dataBytes, packet->header.para);
    } catch (const std::exception& e) {
      eng::Log::Error(std::string("CSToLuaSendNetMsg failed: ") + e.what());
    } catch (...) {
      eng::Log::Error("CSToLuaSendNetMsg failed");
    }
  }
}

}  // namespace net
