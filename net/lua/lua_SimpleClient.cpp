// SimpleClient for scripts: the script client (connect with a status callback, disconnect, send,
// the per-frame pump, IsActive, its TCP client, its two queues, the stored status callback
// ConnectNotify, and the two entry points of the socket side, SendNetNotify and
// AddReceivePackage).
#include "net/SimpleClient.h"

#include <functional>
#include <optional>

#include "lua/binder/binder.h"
#include "net/lua/NetBindings.h"

namespace shell_lua {

namespace {
using net::SimpleClient;
using StatusFn = std::optional<std::function<void(int32_t)>>;

net::ISimpleNet::ConnectNotifyFn ToNotify(StatusFn cb) {
  net::ISimpleNet::ConnectNotifyFn notify;
  if (cb) notify = [fn = std::move(*cb)](net::ConnectionStatus s) { fn(static_cast<int32_t>(s)); };
  return notify;
}

// The queues are members of the client: a script holding one keeps the client alive.
template <class T, net::ThreadSafeQueue<T> SimpleClient::*Queue>
std::shared_ptr<net::ThreadSafeQueue<T>> QueueOf(const std::shared_ptr<SimpleClient>& c) {
  if (!c) return nullptr;
  return std::shared_ptr<net::ThreadSafeQueue<T>>(c, &((*c).*Queue));
}
}  // namespace

void OpenSimpleClient(lua::Binder& binder) {
  binder.Class<SimpleClient>("SimpleClient")
      .Static<[] { return std::make_shared<SimpleClient>(); }>("New")
      .Method<[](SimpleClient& c, const std::string& host, int32_t port, StatusFn cb) {
        c.Connect(host, port, ToNotify(std::move(cb)));
      }>("Connect")
      .Method<[](SimpleClient& c, std::optional<int32_t> timeout) { c.DisConnect(timeout.value_or(0)); }>("DisConnect")
      .Method<[](SimpleClient& c, std::optional<eng::Bytes> bytes) { return bytes ? c.SendMessage(*bytes) : false; }>(
          "SendMessage")
      .Method<&SimpleClient::UpdateNetwork>("UpdateNetwork")
      .Property<&SimpleClient::IsActive>("IsActive")
      .Method<[](SimpleClient& c, const net::NetNotify& n) { c.SendNetNotify(n); }>("SendNetNotify")
      .Method<[](SimpleClient& c, net::NetPacket p) { c.AddReceivePackage(std::move(p)); }>("AddReceivePackage")
      .ReadOnly<&QueueOf<net::NetPacket, &SimpleClient::m_receivePackage>>("m_receivePackage")
      .ReadOnly<&QueueOf<net::NetNotify, &SimpleClient::m_netNotify>>("m_netNotify")
      .Property<[](SimpleClient& c) {
                  std::optional<std::function<void(int32_t)>> fn;
                  if (c.ConnectNotify) fn = [f = c.ConnectNotify](int32_t s) { f(static_cast<net::ConnectionStatus>(s)); };
                  return fn;
                },
                [](SimpleClient& c, StatusFn cb) { c.ConnectNotify = ToNotify(std::move(cb)); }>("ConnectNotify")
      .Property<[](SimpleClient& c) { return c.m_TcpClient; },
                [](SimpleClient& c, std::shared_ptr<net::NetTcpClient> t) { c.m_TcpClient = std::move(t); }>("m_TcpClient");
}

}  // namespace shell_lua
