// Where the TCP client sends what leaves it: status notifications, complete packets, and the
// disconnect it asks for when a connection fails. The script client implements it; tests and tools
// may install their own.
//
// Calls arrive on the main thread or on a socket completion thread, with the client's status lock
// held (see NetTcpClient.h): an implementation only appends to its own locked queues and, in
// DisConnect, closes the client; it never waits for the main thread.
#pragma once

#include <cstddef>

#include "net/NetNotify.h"
#include "net/NetPacket.h"

namespace net {

class NetClientSink {
 public:
  virtual ~NetClientSink() = default;
  virtual void SendNetNotify(const NetNotify& notify) = 0;
  virtual void AddReceivePackage(NetPacket&& packet) = 0;
  // "Disconnect through the script client" (SimpleClient::DisConnect): must Close() the TCP client
  // (status CLOSED).
  virtual void RequestDisConnect() = 0;
  // Body bytes received but not yet taken by the main thread. The client ends a connection whose
  // peer floods it beyond NetTcpClient::SetMaxPendingReceiveBytes.
  virtual size_t PendingReceiveBytes() const { return 0; }
};

}  // namespace net
