#include "net/NetWorkManager.h"

#include "core/GameEvent.h"
#include "core/GameEventType.h"
#include "engine/time.h"
#include "net/NetPacketHeader.h"
#include "net/SimpleClient.h"

namespace net {

std::shared_ptr<SimpleClient> NetWorkManager::currentClient() const {
  std::lock_guard lock(clientMutex_);
  return simpleClient_;
}

void NetWorkManager::SetSimpleClient(std::shared_ptr<SimpleClient> client) {
  std::lock_guard lock(clientMutex_);
  simpleClient_ = std::move(client);
}

void NetWorkManager::OnStart() { SetSimpleClient(std::make_shared<SimpleClient>()); }

void NetWorkManager::OnUpdate() {
  if (auto c = mainClient()) c->UpdateNetwork(static_cast<float>(eng::Time::deltaTime()));
}

void NetWorkManager::Connect(const std::optional<std::string>& host, int32_t port) {
  auto c = mainClient();
  if (!c) return;
  curConnectHostIp = host;
  curConnectPort = port;
  c->Connect(host.value_or(std::string()), port, &NetWorkManager::OnConnectedResult);
}

void NetWorkManager::ReConnet() {
  auto c = mainClient();
  if (!c) return;
  c->DisConnect();
  Connect(curConnectHostIp, curConnectPort);
}

void NetWorkManager::DisConnect(int32_t timeout) {
  if (auto c = mainClient()) c->DisConnect(timeout);
}

bool NetWorkManager::SendMessage(uint32_t id, const std::vector<uint8_t>* bytes) {
  if (!bytes) return false;
  auto c = mainClient();
  if (!c) return false;
  const auto frame = LuaToBytes(id, bytes);
  return frame && c->SendMessage(&*frame);
}

std::optional<std::vector<uint8_t>> NetWorkManager::LuaToBytes(uint32_t msgid, const std::vector<uint8_t>* msgbuf) {
  if (!msgbuf) return std::nullopt;
  NetPacketHeader header(msgid, static_cast<int32_t>(msgbuf->size()));
  header.MakeCode(msgbuf);
  std::vector<uint8_t> frame(NetPacketHeader::headerlen + msgbuf->size());
  header.WriteTo(frame.data());
  std::copy(msgbuf->begin(), msgbuf->end(), frame.begin() + NetPacketHeader::headerlen);
  return frame;
}

void NetWorkManager::SendNetNotify(const NetNotify& notify) {
  if (auto c = currentClient()) c->SendNetNotify(notify);
}

void NetWorkManager::AddReceivePackage(NetPacket&& packet) {
  if (auto c = currentClient()) c->AddReceivePackage(std::move(packet));
}

void NetWorkManager::OnConnectedResult(ConnectionStatus status) {
  app::GameEvent::SendEvent(app::GameEventType::G_NetStatus, {static_cast<int32_t>(status)});
}

void NetWorkManager::ResetForTests() { DestroyInstance(); }

}  // namespace net
