// NetWorkManager for scripts. Both spellings work: NetWorkManager.Connect(host, port) forwards to
// the instance, and NetWorkManager.Instance:Connect(host, port) calls it directly.
#include "net/NetWorkManager.h"

#include "net/NetNotify.h"
#include "net/NetPacket.h"
#include "net/SimpleClient.h"
#include "lua/binder/binder.h"
#include "net/lua/NetBindings.h"

namespace shell_lua {

namespace {
using net::NetWorkManager;
NetWorkManager& Mgr() { return *NetWorkManager::Instance(); }

bool Send(NetWorkManager& m, uint32_t id, std::optional<eng::Bytes> bytes) {
  return m.SendMessage(id, bytes ? &*bytes : nullptr);
}
std::optional<eng::Bytes> ToBytes(uint32_t id, std::optional<eng::Bytes> body) {
  return NetWorkManager::LuaToBytes(id, body ? &*body : nullptr);
}
}  // namespace

void OpenNetWorkManager(lua::Binder& binder) {
  binder.Class<NetWorkManager>("NetWorkManager")
      .StaticProperty<[] { return NetWorkManager::Instance(); }>("Instance")
      // instance methods
      .Method<&NetWorkManager::OnStart>("OnStart")
      .Method<&NetWorkManager::OnUpdate>("OnUpdate")
      .Method<&NetWorkManager::OnRelease>("OnRelease")
      .Method<&NetWorkManager::Connect>("Connect")
      .Method<&NetWorkManager::ReConnet>("ReConnet")
      .Method<[](NetWorkManager& m, std::optional<int32_t> timeout) { m.DisConnect(timeout.value_or(0)); }>("DisConnect")
      .Method<&Send>("SendMessage")
      .Method<[](NetWorkManager&, uint32_t id, std::optional<eng::Bytes> body) { return ToBytes(id, std::move(body)); }>(
          "LuaToBytes")
      .Method<[](NetWorkManager&, int32_t status) {
        NetWorkManager::OnConnectedResult(static_cast<net::ConnectionStatus>(status));
      }>("OnConnectedResult")
      .Method<[](NetWorkManager& m, const net::NetNotify& n) { m.SendNetNotify(n); }>("SendNetNotify")
      .Method<[](NetWorkManager& m, net::NetPacket p) { m.AddReceivePackage(std::move(p)); }>("AddReceivePackage")
      .Property<[](NetWorkManager& m) { return m.currentClient(); },
                [](NetWorkManager& m, std::shared_ptr<net::SimpleClient> c) { m.SetSimpleClient(std::move(c)); }>("simpleClient")
      .Property<&NetWorkManager::curConnectHostIp>("curConnectHostIp")
      .Property<&NetWorkManager::curConnectPort>("curConnectPort")
      .Property<&NetWorkManager::serverIsConnected>("serverIsConnected")
      // the same through the class table
      .Static<[] { Mgr().OnStart(); }>("OnStart")
      .Static<[] { Mgr().OnUpdate(); }>("OnUpdate")
      .Static<[] { Mgr().OnRelease(); }>("OnRelease")
      .Static<[](std::optional<std::string> host, int32_t port) { Mgr().Connect(host, port); }>("Connect")
      .Static<[] { Mgr().ReConnet(); }>("ReConnet")
      .Static<[](std::optional<int32_t> timeout) { Mgr().DisConnect(timeout.value_or(0)); }>("DisConnect")
      .Static<[](uint32_t id, std::optional<eng::Bytes> bytes) { return Send(Mgr(), id, std::move(bytes)); }>("SendMessage")
      .Static<&ToBytes>("LuaToBytes")
      .Static<[](const net::NetNotify& n) { Mgr().SendNetNotify(n); }>("SendNetNotify")
      .Static<[](net::NetPacket p) { Mgr().AddReceivePackage(std::move(p)); }>("AddReceivePackage")
      .Static<[](int32_t status) { NetWorkManager::OnConnectedResult(static_cast<net::ConnectionStatus>(status)); }>(
          "OnConnectedResult");
}

}  // namespace shell_lua
