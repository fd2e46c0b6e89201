// SimpleClient for scripts: the script client (connect with a status callback, disconnect, send,
// the per-frame pump, IsActive, its TCP client).
#include "net/SimpleClient.h"
#include "lua/binder/binder.h"
#include "net/lua/NetBindings.h"

namespace shell_lua {

void OpenSimpleClient(lua::Binder& binder) {
  using net::SimpleClient;
  binder.Class<SimpleClient>("SimpleClient")
      .Static<[] { return std::make_shared<SimpleClient>(); }>("New")
      .Method<[](SimpleClient& c, const std::string& host, int32_t port, std::optional<std::function<void(int32_t)>> cb) {
        net::ISimpleNet::ConnectNotifyFn notify;
        if (cb) notify = [fn = std::move(*cb)](net::ConnectionStatus s) { fn(static_cast<int32_t>(s)); };
        c.Connect(host, port, std::move(notify));
      }>("Connect")
      .Method<[](SimpleClient& c, std::optional<int32_t> timeout) { c.DisConnect(timeout.value_or(0)); }>("DisConnect")
      .Method<[](SimpleClient& c, std::optional<eng::Bytes> bytes) { return bytes ? c.SendMessage(*bytes) : false; }>(
          "SendMessage")
      .Method<&SimpleClient::UpdateNetwork>("UpdateNetwork")
      .Property<&SimpleClient::IsActive>("IsActive")
      .Property<[](SimpleClient& c) { return c.m_TcpClient; },
                [](SimpleClient& c, std::shared_ptr<net::NetTcpClient> t) { c.m_TcpClient = std::move(t); }>("m_TcpClient");
}

}  // namespace shell_lua
