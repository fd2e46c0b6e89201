// Where the TCP client sends what leaves it: status notifications, complete packets, and the
// disconnect it asks for when a connection fails. The script client implements it; tests and tools
// may install their own.
//
// Calls arrive on the main thread or on a socket completion thread, with the client's status lock
// held (see NetTcpClient.h): an implementation only appends to its own locked queues and, in
// DisConnect, closes the client; it never waits for the main thread.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "net/NetNotify.h"
#include "net/NetPacket.h"

namespace net {

class NetClientSink {
 public:
  virtual ~NetClientSink() = default;
  virtual void SendNetNotify(const NetNotify& notify) = 0;
  virtual void AddReceivePackage(NetPacket&& packet) = 0;
  // The packets of one received chunk, in order; by default one AddReceivePackage each.
  virtual void AddReceivePackages(std::vector<NetPacket>&& packets) {
    for (auto& p : packets) AddReceivePackage(std::move(p));
  }
  // "Disconnect through the script client" (SimpleClient::DisConnect): must Close() the TCP client
  // (status CLOSED).
  virtual void RequestDisConnect() = 0;

  // The packets received but not yet taken by the main thread, and what they cost (QueuedCost).
  // The client stops reading while they are beyond its receive limits, and reads again once the
  // main thread has taken enough (NetTcpClient::ResumeReceive).
  struct Pending {
    size_t packets = 0;
    size_t bytes = 0;
  };
  virtual Pending PendingReceive() const { return {}; }
};

}  // namespace net
