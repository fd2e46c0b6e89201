// The process-wide network facade the scripts call: connect, reconnect, disconnect, send. It frames
// outgoing messages (LuaToBytes) and turns status changes into G_NetStatus events on the bus.
// All operations run on the main thread, except SendNetNotify / AddReceivePackage / currentClient,
// which socket completion threads use.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/Singleton.h"
#include "net/ConnectionStatus.h"
#include "net/NetNotify.h"
#include "net/NetPacket.h"

namespace net {

class SimpleClient;
class NetScriptSink;

class NetWorkManager : public app::Singleton<NetWorkManager> {
 public:
  // Creates a new script client (an earlier one is replaced without being disconnected).
  void OnStart();
  // Per frame: the script client's pump with the engine's frame time.
  void OnUpdate();
  void OnRelease() {}

  // Without a script client these do nothing. Connect may throw std::system_error when the host
  // name does not resolve.
  void Connect(const std::optional<std::string>& host, int32_t port);
  void ReConnet();
  void DisConnect(int32_t timeout = 0);
  // False for a null body or without a script client; else the script client's answer.
  bool SendMessage(uint32_t id, const std::vector<uint8_t>* bytes);
  bool SendMessage(uint32_t id, const std::vector<uint8_t>& bytes) { return SendMessage(id, &bytes); }
  // The frame: a signed 32-byte header (type = msgid, packetlen = body length) and the body; none
  // for a null body.
  static std::optional<std::vector<uint8_t>> LuaToBytes(uint32_t msgid, const std::vector<uint8_t>* msgbuf);

  void SendNetNotify(const NetNotify& notify);
  void AddReceivePackage(NetPacket&& packet);
  // The status callback given to every Connect: G_NetStatus (10) with the status as an int32.
  static void OnConnectedResult(ConnectionStatus status);

  // The script client, or none before OnStart. Any thread.
  std::shared_ptr<SimpleClient> currentClient() const;
  // Main thread only: replaces the script client.
  void SetSimpleClient(std::shared_ptr<SimpleClient> client);

  // Where packets go to the scripts (installed by the script host). Main thread.
  void SetScriptSink(std::shared_ptr<NetScriptSink> sink) { scriptSink_ = std::move(sink); }
  std::shared_ptr<NetScriptSink> scriptSink() const { return scriptSink_; }

  std::optional<std::string> curConnectHostIp;
  int32_t curConnectPort = -1;
  bool serverIsConnected = false;  // for the scripts; the shell never uses it

  // Tests: back to a fresh instance.
  static void ResetForTests();

 private:
  friend class app::Singleton<NetWorkManager>;
  NetWorkManager() = default;

  // The main thread is the only writer of simpleClient_, and writes under clientMutex_; other
  // threads read under it. The main thread's own reads (every per-frame call) need no lock, so the
  // pump never contends with the socket threads for it. Never held while calling out.
  const std::shared_ptr<SimpleClient>& mainClient() const { return simpleClient_; }
  mutable std::mutex clientMutex_;
  std::shared_ptr<SimpleClient> simpleClient_;
  std::shared_ptr<NetScriptSink> scriptSink_;
};

}  // namespace net
