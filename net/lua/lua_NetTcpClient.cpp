// NetTcpClient for scripts: the TCP client of the script client (connect, send, close, the Status
// and IsConnected properties); NetTcpClient.New() makes one that reports to the network manager's
// script client.
#include <chrono>

#include "net/NetTcpClient.h"
#include "lua/binder/binder.h"
#include "net/lua/NetBindings.h"

namespace shell_lua {

void OpenNetTcpClient(lua::Binder& binder) {
  using net::NetTcpClient;
  binder.Class<NetTcpClient>("NetTcpClient")
      .Static<[] { return std::make_shared<NetTcpClient>(); }>("New")
      .Constant("ConnectTimeoutMs", static_cast<lua_Integer>(NetTcpClient::kConnectTimeout.count()))
      .Method<&NetTcpClient::Connect>("Connect")
      .Method<[](NetTcpClient& c, const eng::Bytes& buf, std::optional<int32_t> size) {
        c.SendData(buf, size.value_or(static_cast<int32_t>(buf.size())));
      }>("SendData")
      .Method<&NetTcpClient::Close>("Close")
      .Method<&NetTcpClient::DoFrameUpdate>("DoFrameUpdate")
      .Property<[](NetTcpClient& c) { return static_cast<int32_t>(c.Status()); }>("Status")
      .Property<&NetTcpClient::IsConnected>("IsConnected")
      .Method<[](NetTcpClient& c, int64_t ms) { c.SetConnectTimeout(std::chrono::milliseconds(ms)); }>(
          "SetConnectTimeout");

  auto status = binder.Module("ConnectionStatus");
  for (int32_t v = 0; v <= 10; ++v)
    status.Constant(net::ConnectionStatusName(static_cast<net::ConnectionStatus>(v)), v);
}

}  // namespace shell_lua
