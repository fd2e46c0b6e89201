#include "net/NetTcpClient.h"

#include <asio/ip/address.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/write.hpp>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>

#include "engine/application.h"
#include "engine/log.h"
#include "net/NetIoService.h"

namespace net {
namespace {

using asio::ip::tcp;
using eng::NetworkReachability;

// One socket and everything that belongs to it. Handlers hold it by shared_ptr, so it outlives
// the client's interest in it; `generation` tells them whether it is still the client's socket.
struct Connection {
  Connection(asio::io_context& io, uint64_t gen) : socket(io), generation(gen) {}

  tcp::socket socket;          // used only under the client's status lock
  const uint64_t generation;
  bool connected = false;      // status lock
  std::deque<std::vector<uint8_t>> sendQueue;  // status lock; one write in flight, the rest behind it
  bool sending = false;        // status lock
  bool pauseLogged = false;    // status lock
  NetStateObject state;        // the receive chain's alone

  // The connect's completion handle.
  void SignalDone() {
    {
      std::lock_guard lock(doneMutex);
      done = true;
    }
    doneCv.notify_all();
  }
  bool WaitDone(std::chrono::milliseconds timeout) {
    std::unique_lock lock(doneMutex);
    return doneCv.wait_for(lock, timeout, [this] { return done; });
  }

 private:
  std::mutex doneMutex;
  std::condition_variable doneCv;
  bool done = false;
};

}  // namespace

struct NetTcpClient::Impl : std::enable_shared_from_this<NetTcpClient::Impl> {
  explicit Impl(SinkProvider p) : provider(std::move(p)) {}

  asio::io_context& io() { return NetIoService::Instance().context(); }

  // ---- everything below marked "Locked" runs with `mutex` held ----
  std::shared_ptr<NetClientSink> SinkLocked() { return provider ? provider() : nullptr; }

  void SendConnectNotifyLocked() {
    if (auto sink = SinkLocked()) sink->SendNetNotify(NetNotify(status.load()));
  }

  void SetStatusLocked(ConnectionStatus s) {
    status.store(s);
    SendConnectNotifyLocked();
  }

  // "Disconnect through the script client", which closes this client; without one, close directly.
  void DisconnectThroughClientLocked() {
    if (auto sink = SinkLocked())
      sink->RequestDisConnect();
    else
      CloseLocked();
  }

  void CloseLocked() {
    if (!socket || status.load() == ConnectionStatus::NONE) return;
    status.store(ConnectionStatus::CLOSED);
    receivePaused.store(false);
    std::shared_ptr<Connection> conn = std::move(socket);
    socket.reset();
    ++generation;  // from here on, completions of `conn` are stale
    asio::error_code ignored;
    conn->socket.shutdown(tcp::socket::shutdown_receive, ignored);
    conn->socket.close(ignored);  // closed even when the shutdown failed (connect still pending)
    conn->connected = false;
    conn->sendQueue.clear();
    SendConnectNotifyLocked();
  }

  bool IsCurrentLocked(const Connection& conn) const {
    return socket && socket.get() == &conn && conn.generation == generation.load();
  }

  void StartReceiveLocked(const std::shared_ptr<Connection>& conn) {
    auto& buf = conn->state.buffer;
    conn->socket.async_receive(asio::buffer(buf.data(), buf.size()),
                               [self = shared_from_this(), conn](const asio::error_code& ec, size_t n) {
                                 self->AsyncCompletedNotify(conn, ec, n);
                               });
  }

  void StartSendLocked(const std::shared_ptr<Connection>& conn) {
    conn->sending = true;
    auto& front = conn->sendQueue.front();
    // First try to hand the whole frame to the kernel at once (the socket is non-blocking); only
    // what does not fit goes the asynchronous way. Saves a completion-thread wake-up per frame.
    size_t done = 0;
    while (done < front.size()) {
      asio::error_code ec;
      const size_t n = conn->socket.write_some(asio::buffer(front.data() + done, front.size() - done), ec);
      if (ec == asio::error::would_block || ec == asio::error::try_again) break;
      if (ec) {
        SendFailedLocked(conn, ec);
        return;
      }
      done += n;
    }
    if (done == front.size()) {
      conn->sendQueue.pop_front();
      conn->sending = false;
      if (!conn->sendQueue.empty()) StartSendLocked(conn);
      return;
    }
    if (done > 0) front.erase(front.begin(), front.begin() + static_cast<std::ptrdiff_t>(done));
    asio::async_write(conn->socket, asio::buffer(front.data(), front.size()),
                      [self = shared_from_this(), conn](const asio::error_code& ec, size_t n) {
                        self->SendCallback(conn, ec, n);
                      });
  }

  // ---- operations ----
  void Connect(const std::string& ip, int32_t port) {
    Close();
    const NetworkReachability reach = eng::Application::internetReachability();
    if (reach == NetworkReachability::NotReachable) {
      std::lock_guard lock(mutex);
      SetStatusLocked(ConnectionStatus::NONET);
      return;
    }

    asio::error_code parseError;
    asio::ip::address address = asio::ip::make_address(ip, parseError);
    if (parseError) {
      // Blocking resolution on the caller's thread; its failure is the caller's (std::system_error).
      tcp::resolver resolver(io());
      const auto results = resolver.resolve(tcp::v4(), ip, "");
      if (results.empty()) throw std::system_error(asio::error::host_not_found, "resolve " + ip);
      address = results.begin()->endpoint().address();
    }

    std::shared_ptr<Connection> conn;
    {
      // Held until TRY_CONNECTING is set: the connect completion waits for it (see the header).
      std::lock_guard lock(mutex);
      try {
        lastReachability.store(reach);
        if (port < 0 || port > 65535)
          throw std::system_error(asio::error::invalid_argument, "port " + std::to_string(port) + " out of range");
        conn = std::make_shared<Connection>(io(), ++generation);
        conn->socket.open(tcp::v4());
        socket = conn;
        conn->socket.async_connect(tcp::endpoint(address, static_cast<uint16_t>(port)),
                                   [self = shared_from_this(), conn](const asio::error_code& ec) {
                                     self->OnConnected(conn, ec);
                                   });
        SetStatusLocked(ConnectionStatus::TRY_CONNECTING);
      } catch (const std::exception& e) {
        eng::Log::Error(std::string("NetTcpClient: connect could not start: ") + e.what());
        DisconnectThroughClientLocked();
        SetStatusLocked(ConnectionStatus::CONNECT_FAILED);
        return;
      }
    }

    if (conn->WaitDone(std::chrono::milliseconds(connectTimeoutMs.load()))) return;

    std::lock_guard lock(mutex);
    // The connect may have completed between the end of the wait and here: only a connect that is
    // still pending on the current socket times out.
    if (IsCurrentLocked(*conn) && status.load() == ConnectionStatus::TRY_CONNECTING) {
      DisconnectThroughClientLocked();
      SetStatusLocked(ConnectionStatus::TIMEOUT);
    }
  }

  void OnConnected(const std::shared_ptr<Connection>& conn, const asio::error_code& ec) {
    {
      std::lock_guard lock(mutex);
      if (IsCurrentLocked(*conn) && status.load() == ConnectionStatus::TRY_CONNECTING) {
        try {
          if (ec) throw std::system_error(ec);
          conn->connected = true;
          conn->socket.non_blocking(true);
          conn->state.Init(conn->socket);
          StartReceiveLocked(conn);
          SetStatusLocked(ConnectionStatus::CONNECTED);
        } catch (const std::exception& e) {
          eng::Log::Warning(std::string("NetTcpClient: connect failed: ") + e.what());
          conn->connected = false;
          DisconnectThroughClientLocked();
          SetStatusLocked(ConnectionStatus::CONNECT_FAILED);
        }
      } else {
        // Given up (time-out, Close or a newer Connect): only make sure its own socket is closed.
        asio::error_code ignored;
        conn->socket.close(ignored);
      }
    }
    conn->SignalDone();
  }

  bool OverLimits(const NetClientSink::Pending& p, size_t divisor) const {
    return p.packets > maxPendingPackets.load() / divisor || p.bytes > maxPendingBytes.load() / divisor;
  }

  void AsyncCompletedNotify(const std::shared_ptr<Connection>& conn, const asio::error_code& ec, size_t n) {
    // A given-up socket's completion (an aborted receive) ends here; the check under the lock
    // below is the one that counts.
    if (conn->generation != generation.load()) return;
    // The cut-out runs without the status lock: the receive state is this chain's alone (one
    // receive outstanding), and the main thread must not wait for it. The error code is looked at
    // only under the lock, on a connection that is still current: a close may be followed at once
    // by the end of the process, which destroys the error categories.
    const bool received = !ec && n > 0;
    auto result = NetStateObject::Result::Ok;
    std::vector<NetPacket> packets;
    if (received) result = conn->state.OnReceived(n, [&packets](NetPacket&& p) { packets.push_back(std::move(p)); });

    std::lock_guard lock(mutex);
    if (!IsCurrentLocked(*conn) || status.load() != ConnectionStatus::CONNECTED) return;  // the chain stops

    std::string reason;
    if (!received)
      reason = !ec || ec == asio::error::eof ? "the peer closed the connection" : "receive error: " + ec.message();
    else if (result != NetStateObject::Result::Ok)
      reason = NetStateObject::ResultText(result);

    auto sink = SinkLocked();
    // Packets cut out before a framing failure are handed over too (the disconnect drops them).
    if (sink && !packets.empty()) sink->AddReceivePackages(std::move(packets));
    if (reason.empty()) {
      if (sink && OverLimits(sink->PendingReceive(), 1)) {
        const auto pending = sink->PendingReceive();
        if (!conn->pauseLogged) {
          conn->pauseLogged = true;
          eng::Log::Warning("NetTcpClient: received packets pile up (" + std::to_string(pending.packets) + " packets, " +
                            std::to_string(pending.bytes) + " bytes not yet taken); reading waits until they are taken");
        }
        receivePaused.store(true);
        return;
      }
      try {
        StartReceiveLocked(conn);
        return;
      } catch (const std::exception& e) {
        reason = std::string("receive could not start: ") + e.what();
      }
    }
    eng::Log::Warning("NetTcpClient: connection ends: " + reason);
    DisconnectThroughClientLocked();
    SetStatusLocked(ConnectionStatus::RECPACKERROR);
  }

  void ResumeReceive() {
    if (!receivePaused.load()) return;
    std::lock_guard lock(mutex);
    if (!receivePaused.load()) return;
    if (!socket || !socket->connected || status.load() != ConnectionStatus::CONNECTED) {
      receivePaused.store(false);
      return;
    }
    if (auto sink = SinkLocked(); sink && OverLimits(sink->PendingReceive(), 2)) return;
    receivePaused.store(false);
    try {
      StartReceiveLocked(socket);
    } catch (const std::exception& e) {
      eng::Log::Warning(std::string("NetTcpClient: connection ends: receive could not start: ") + e.what());
      DisconnectThroughClientLocked();
      SetStatusLocked(ConnectionStatus::RECPACKERROR);
    }
  }

  void SendData(const std::vector<uint8_t>* buf, int32_t dataSize) {
    std::lock_guard lock(mutex);
    if (!socket || !socket->connected) {
      CloseLocked();
      return;
    }
    if (!buf || dataSize <= 0 || buf->empty()) return;
    std::shared_ptr<Connection> conn = socket;
    try {
      conn->sendQueue.push_back(*buf);
      if (!conn->sending) StartSendLocked(conn);
    } catch (const std::exception& e) {
      eng::Log::Error(e.what());
      CloseLocked();
      throw;
    }
  }

  void SendFailedLocked(const std::shared_ptr<Connection>& conn, const asio::error_code& ec) {
    conn->sending = false;
    // A send aborted because the client closed this socket itself is not a failure to report.
    if (IsCurrentLocked(*conn) || ec != asio::error::operation_aborted)
      eng::Log::Error("Send Message Failed: " + ec.message() + " (" + ec.category().name() + ":" +
                      std::to_string(ec.value()) + ")");
    conn->connected = false;
    conn->sendQueue.clear();
  }

  void SendCallback(const std::shared_ptr<Connection>& conn, const asio::error_code& ec, size_t) {
    std::lock_guard lock(mutex);
    conn->sending = false;
    if (ec) return SendFailedLocked(conn, ec);
    if (!conn->sendQueue.empty()) conn->sendQueue.pop_front();
    if (!conn->sendQueue.empty() && IsCurrentLocked(*conn)) StartSendLocked(conn);
  }

  void Close() {
    std::lock_guard lock(mutex);
    CloseLocked();
  }

  void CheckNotReachable() {
    if (status.load() != ConnectionStatus::CONNECTED) return;
    const NetworkReachability reach = eng::Application::internetReachability();
    // The lock only when there is something to do: these checks run every frame, and taking the
    // status lock each time would make a completion thread wait (and sleep) for the main thread.
    if (reach != NetworkReachability::NotReachable) return;
    std::lock_guard lock(mutex);
    if (status.load() == ConnectionStatus::CONNECTED) {
      DisconnectThroughClientLocked();
      SetStatusLocked(ConnectionStatus::NONET);
    }
  }

  void CheckNetworkState() {
    if (status.load() != ConnectionStatus::CONNECTED) return;
    const NetworkReachability reach = eng::Application::internetReachability();
    if (reach == lastReachability.load()) return;  // as above: no lock when nothing changed
    std::lock_guard lock(mutex);
    if (status.load() == ConnectionStatus::CONNECTED && reach != lastReachability.load()) {
      DisconnectThroughClientLocked();
      SetStatusLocked(ConnectionStatus::CHANGENET);
    }
  }

  // The owner is going away: no more notifications, no more socket.
  void Shutdown() {
    std::lock_guard lock(mutex);
    provider = nullptr;
    ++generation;
    if (socket) {
      asio::error_code ignored;
      socket->socket.close(ignored);
      socket->sendQueue.clear();
      socket.reset();
    }
  }

  SinkProvider provider;                    // status lock
  std::recursive_mutex mutex;               // the status lock
  std::shared_ptr<Connection> socket;       // status lock; the current socket, or none
  std::atomic<uint64_t> generation{0};      // written under the status lock; read anywhere
  std::atomic<ConnectionStatus> status{ConnectionStatus::NONE};
  std::atomic<NetworkReachability> lastReachability{NetworkReachability::NotReachable};
  std::atomic<int64_t> connectTimeoutMs{kConnectTimeout.count()};
  std::atomic<size_t> maxPendingPackets{ReceiveLimits{}.maxPackets};
  std::atomic<size_t> maxPendingBytes{ReceiveLimits{}.maxBytes};
  std::atomic<bool> receivePaused{false};  // written under the status lock
};

NetTcpClient::NetTcpClient(SinkProvider sink) : impl_(std::make_shared<Impl>(std::move(sink))) {}
NetTcpClient::~NetTcpClient() { impl_->Shutdown(); }

void NetTcpClient::Connect(const std::string& ip, int32_t port) { impl_->Connect(ip, port); }
void NetTcpClient::SendData(const std::vector<uint8_t>* buf, int32_t dataSize) { impl_->SendData(buf, dataSize); }
void NetTcpClient::Close() { impl_->Close(); }
void NetTcpClient::DoFrameUpdate() {
  impl_->CheckNotReachable();
  impl_->CheckNetworkState();
}
void NetTcpClient::CheckNotReachable() { impl_->CheckNotReachable(); }
void NetTcpClient::CheckNetworkState() { impl_->CheckNetworkState(); }
ConnectionStatus NetTcpClient::Status() const { return impl_->status.load(); }
void NetTcpClient::SetConnectTimeout(std::chrono::milliseconds timeout) { impl_->connectTimeoutMs.store(timeout.count()); }
void NetTcpClient::SetReceiveLimits(ReceiveLimits limits) {
  impl_->maxPendingPackets.store(limits.maxPackets);
  impl_->maxPendingBytes.store(limits.maxBytes);
}
void NetTcpClient::ResumeReceive() { impl_->ResumeReceive(); }
bool NetTcpClient::IsReceivePaused() const { return impl_->receivePaused.load(); }

}  // namespace net
