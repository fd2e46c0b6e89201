// The one TCP connection to the game server: a bounded connect, one receive outstanding while
// connected, the cut-out of received frames, whole-frame asynchronous sends, the reachability
// checks, and a ConnectionStatus notification for every status change.
//
// Threads. Connect, SendData and DoFrameUpdate run on the main thread (Connect blocks for up to
// the connect time-out); the completions run on the socket layer's threads (NetIoService); Close
// may be called from any thread.
//
// The status lock. Every status change, the notification that follows it, and every use of the
// socket happen under one lock of the client's own (recursive, since "disconnect through the
// script client" re-enters Close). So notifications are queued in the order the status changed,
// and a close on one thread never races a use of the socket on another. While it is held the
// client calls its sink, which takes one queue lock at a time: the order is always status lock,
// then a queue lock, never the reverse. The lock is never held while Connect waits, and never for
// long: a receive completion cuts its chunk into packets without it (the receive state belongs to
// the chain alone) and takes it only to hand the chunk's packets over in one queue operation, so a
// main-thread SendData never waits behind a flood of received frames.
//
// Backpressure. Received packets wait in the sink until the main thread takes them. While they
// exceed the receive limits (count or cost, see NetPacket.h's QueuedCost), the client arms no new
// receive: the bytes stay in the kernel and TCP slows the peer down, so memory stays bounded and
// nothing is lost. The main thread's ResumeReceive (the script client calls it each frame after
// delivering) reads again once the waiting packets are down to half of both limits.
//
// Stale completions. Every socket the client creates gets a new connection generation, and every
// handler captures the connection it belongs to. Close, a time-out and a newer Connect all move the
// client to a new generation; a handler whose connection is not the current one (checked under the
// status lock) only finishes its own business and never touches the status or the current socket.
// Connect holds the status lock from creating the socket until TRY_CONNECTING is set, and the
// connect completion takes the same lock first, so an early completion can only run after
// TRY_CONNECTING and is never overwritten by it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/ConnectionStatus.h"
#include "net/NetClientSink.h"
#include "net/NetStateObject.h"

namespace net {

class NetTcpClient {
 public:
  using SinkProvider = std::function<std::shared_ptr<NetClientSink>()>;
  static constexpr std::chrono::milliseconds kConnectTimeout{5000};

  // How many received packets may wait for the main thread, and what they may cost, before the
  // client stops reading.
  struct ReceiveLimits {
    size_t maxPackets = 65536;
    size_t maxBytes = size_t{64} << 20;
  };

  // `sink` is asked for the current sink at each use; without one, notifications and packets are
  // dropped and a failing connection closes itself.
  explicit NetTcpClient(SinkProvider sink = {});
  ~NetTcpClient();
  NetTcpClient(const NetTcpClient&) = delete;
  NetTcpClient& operator=(const NetTcpClient&) = delete;

  // Main thread. Closes any previous connection, then connects to `ip` (numeric address or host
  // name) and waits up to the connect time-out. Throws std::system_error when the host name does
  // not resolve (the status stays as Close left it).
  void Connect(const std::string& ip, int32_t port);
  // Main thread. Sends the whole of `buf` (dataSize only has to be positive). Without a connected
  // socket the data is dropped and the client closes.
  void SendData(const std::vector<uint8_t>* buf, int32_t dataSize);
  void SendData(const std::vector<uint8_t>& buf, int32_t dataSize) { SendData(&buf, dataSize); }
  // Any thread. With a socket and a status other than NONE: status CLOSED, the socket is shut
  // down and closed, one notification. Otherwise nothing.
  void Close();
  // Main thread, once per frame: the reachability check, then the network-change check.
  void DoFrameUpdate();
  void CheckNotReachable();
  void CheckNetworkState();

  // Main thread, after taking received packets: when reading is paused and the packets waiting are
  // down to half of both receive limits, reads again. Cheap when not paused (one atomic load).
  void ResumeReceive();
  bool IsReceivePaused() const;

  ConnectionStatus Status() const;
  bool IsConnected() const { return Status() == ConnectionStatus::CONNECTED; }

  // For tests and tools; the defaults are kConnectTimeout and ReceiveLimits{}.
  void SetConnectTimeout(std::chrono::milliseconds timeout);
  void SetReceiveLimits(ReceiveLimits limits);

  // The cut-out of the receive chain (see NetStateObject::ParseReceiveData).
  static NetStateObject::Result ParseReceiveData(NetStateObject& state, const NetStateObject::PacketDeliver& deliver) {
    return state.ParseReceiveData(deliver);
  }

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace net
