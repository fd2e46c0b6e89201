#include "tools/devserver/game/GameServer.h"

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/read.hpp>
#include <asio/steady_timer.hpp>
#include <asio/write.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "engine/log.h"
#include "net/NetPacketHeader.h"
#include "net/NetSignature.h"

namespace devserver {
namespace {

using asio::ip::tcp;

uint32_t ReadU32(const std::vector<uint8_t>& b, uint32_t fallback) {
  if (b.size() < 4) return fallback;
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

std::vector<uint8_t> U32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

void AppendFrame(std::vector<uint8_t>& out, uint32_t type, std::span<const uint8_t> body, uint32_t para) {
  net::NetPacketHeader h(type, static_cast<int32_t>(body.size()));
  h.origin = 0;
  h.para = para;
  h.MakeCode(body);
  const size_t at = out.size();
  out.resize(at + net::NetPacketHeader::headerlen + body.size());
  h.WriteTo(out.data() + at);
  if (!body.empty()) std::copy(body.begin(), body.end(), out.begin() + static_cast<std::ptrdiff_t>(at + net::NetPacketHeader::headerlen));
}

}  // namespace

struct Session;

struct GameServer::Impl {
  asio::io_context io{1};
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
  tcp::acceptor acceptor{io};
  std::thread thread;
  std::atomic<bool> isRunning{false};
  std::atomic<uint16_t> boundPort{0};

  // io thread only
  std::set<std::shared_ptr<Session>> sessions;
  std::vector<std::unique_ptr<tcp::socket>> fillers;
  bool accepting = true;
  bool acceptPending = false;

  // settings, any thread
  mutable std::mutex configMutex;
  std::map<uint32_t, Reply> replies;
  Fault fault = Fault::None;
  size_t oversizeBytes = size_t{8} << 20;
  std::chrono::microseconds splitDelay{200};

  std::atomic<size_t> received{0};
  std::atomic<size_t> badSignatures{0};
  std::atomic<size_t> openCount{0};
  mutable std::mutex acceptedMutex;
  mutable std::condition_variable acceptedCv;
  size_t accepted = 0;

  void DoAccept();
  void Remove(const std::shared_ptr<Session>& s);
  void SetAcceptingOnIo(bool on);
  void CloseAllOnIo();

  Fault CurrentFault() const {
    std::lock_guard lock(configMutex);
    return fault;
  }
};

struct Session : std::enable_shared_from_this<Session> {
  struct Out {
    std::vector<uint8_t> bytes;
    bool split = false;
    bool closeAfter = false;
  };

  Session(GameServer::Impl& s, tcp::socket sock) : server(s), socket(std::move(sock)), timer(s.io), chunk(64 * 1024) {}

  GameServer::Impl& server;
  tcp::socket socket;
  asio::steady_timer timer;
  std::array<uint8_t, net::NetPacketHeader::headerlen> head{};
  net::NetPacketHeader header;
  std::vector<uint8_t> body;
  std::vector<uint8_t> chunk;
  std::optional<bool> splitOverride;
  std::deque<Out> out;
  std::vector<uint8_t> flood;  // whole flood frames, written again whenever nothing else waits
  size_t offset = 0;
  bool writing = false;
  bool ended = false;

  void Start() {
    asio::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    if (server.CurrentFault() == GameServer::Fault::Flood) StartFlood(0);
    ReadHeader();
  }

  void StartFlood(size_t bodyBytes) {
    const std::vector<uint8_t> body(bodyBytes, 0);
    flood.clear();
    do AppendFrame(flood, GameServer::kCtlFlood, body, 0);
    while (flood.size() < 64 * 1024);
    if (!writing) WriteNext();
  }

  void ReadHeader() {
    asio::async_read(socket, asio::buffer(head), [self = shared_from_this()](const asio::error_code& ec, size_t) {
      if (ec) return self->End();
      self->header = net::NetPacketHeader();
      self->header.ToHeader(self->head.data(), self->head.size());
      if (self->header.packetlen < 0 || static_cast<size_t>(self->header.packetlen) > GameServer::kMaxRequestBody) {
        eng::Log::Warning("game server: bad body length " + std::to_string(self->header.packetlen) +
                          " for message " + std::to_string(self->header.type) + ", closing the connection");
        return self->End();
      }
      self->body.clear();
      self->ReadBody();
    });
  }

  void ReadBody() {
    const size_t want = static_cast<size_t>(header.packetlen);
    if (body.size() == want) {
      Handle();
      if (!ended) ReadHeader();
      return;
    }
    const size_t n = std::min(want - body.size(), chunk.size());
    socket.async_read_some(asio::buffer(chunk.data(), n), [self = shared_from_this()](const asio::error_code& ec, size_t got) {
      if (ec) return self->End();
      self->body.insert(self->body.end(), self->chunk.begin(), self->chunk.begin() + static_cast<std::ptrdiff_t>(got));
      self->ReadBody();
    });
  }

  void Handle() {
    server.received.fetch_add(1);
    if (!net::NetSignature::Verify(body, header.time, header.md5Code)) {
      server.badSignatures.fetch_add(1);
      eng::Log::Warning("game server: bad signature code on message " + std::to_string(header.type) +
                        ", closing the connection");
      return End();
    }
    const GameServer::Fault fault = server.CurrentFault();
    switch (header.type) {
      case GameServer::kCtlSplitEveryByte: {
        splitOverride = body.empty() || ReadU32(body, 1) != 0;
        Send(Frame(GameServer::kCtlSplitEveryByte, {}, 0), fault);
        return;
      }
      case GameServer::kCtlBurst: {
        const uint32_t n = std::min(ReadU32(body, 1), GameServer::kMaxBurst);
        Out o;
        for (uint32_t i = 0; i < n; ++i) AppendFrame(o.bytes, GameServer::kCtlBurst, U32(i), 0);
        o.split = Split(fault);
        Push(std::move(o));
        return;
      }
      case GameServer::kCtlNegativeLength: return Send(Frame(header.type, {}, 0), GameServer::Fault::NegativeLength);
      case GameServer::kCtlOversizeBody: return Send(Frame(header.type, {}, 0), GameServer::Fault::OversizeBody);
      case GameServer::kCtlCloseMidFrame: return Send(Frame(header.type, body, 0), GameServer::Fault::CloseMidFrame);
      case GameServer::kCtlClose: return End();
      case GameServer::kCtlFlood:
        return StartFlood(std::min<size_t>(body.empty() ? 0 : ReadU32(body, 0), GameServer::kMaxRequestBody));
      case GameServer::kCtlFloodStop:
        flood.clear();
        return;
      default: break;
    }
    GameServer::Frame reply{header.type, body, 0};
    {
      std::lock_guard lock(server.configMutex);
      auto it = server.replies.find(header.type);
      if (it != server.replies.end()) {
        reply.type = it->second.type;
        reply.para = it->second.para;
        if (it->second.body) reply.body = *it->second.body;
      }
    }
    Send(reply, fault);
  }

  static GameServer::Frame Frame(uint32_t type, std::vector<uint8_t> b, uint32_t para) { return {type, std::move(b), para}; }

  bool Split(GameServer::Fault fault) const { return splitOverride.value_or(fault == GameServer::Fault::SplitEveryByte); }

  void Send(const GameServer::Frame& f, GameServer::Fault fault) {
    Out o;
    o.split = Split(fault);
    switch (fault) {
      case GameServer::Fault::NegativeLength: {
        net::NetPacketHeader h(f.type, -1);
        h.origin = 0;
        o.bytes.resize(net::NetPacketHeader::headerlen);
        h.WriteTo(o.bytes.data());
        break;
      }
      case GameServer::Fault::OversizeBody: {
        size_t n;
        {
          std::lock_guard lock(server.configMutex);
          n = server.oversizeBytes;
        }
        std::vector<uint8_t> big(n, 0x5A);
        AppendFrame(o.bytes, f.type, big, f.para);
        break;
      }
      case GameServer::Fault::CloseMidFrame: {
        AppendFrame(o.bytes, f.type, f.body, f.para);
        const size_t bodyLen = o.bytes.size() - net::NetPacketHeader::headerlen;
        o.bytes.resize(bodyLen > 1 ? net::NetPacketHeader::headerlen + bodyLen / 2 : net::NetPacketHeader::headerlen / 2);
        o.closeAfter = true;
        break;
      }
      case GameServer::Fault::None:
      case GameServer::Fault::SplitEveryByte:
      case GameServer::Fault::Flood:
        AppendFrame(o.bytes, f.type, f.body, f.para);
        break;
    }
    Push(std::move(o));
  }

  void Push(Out o) {
    if (ended) return;
    out.push_back(std::move(o));
    if (!writing) WriteNext();
  }

  void WriteNext() {
    if (ended) return;
    if (out.empty() && !flood.empty()) out.push_back(Out{flood, false, false});
    if (out.empty()) {
      writing = false;
      return;
    }
    writing = true;
    Out& o = out.front();
    const size_t step = o.split ? 1 : o.bytes.size() - offset;
    asio::async_write(socket, asio::buffer(o.bytes.data() + offset, step), [self = shared_from_this()](const asio::error_code& ec, size_t n) {
      if (ec || self->ended) return self->End();
      Out& cur = self->out.front();
      const bool split = cur.split;
      self->offset += n;
      if (self->offset < cur.bytes.size() && !split) return self->WriteNext();
      if (self->offset >= cur.bytes.size()) {
        const bool close = cur.closeAfter;
        self->out.pop_front();
        self->offset = 0;
        if (close) return self->End();
      }
      std::chrono::microseconds delay;
      {
        std::lock_guard lock(self->server.configMutex);
        delay = self->server.splitDelay;
      }
      if (split && delay.count() > 0) {
        self->timer.expires_after(delay);
        self->timer.async_wait([self](const asio::error_code& e) {
          if (!e) self->WriteNext();
        });
      } else {
        self->WriteNext();
      }
    });
  }

  void End() {
    if (ended) return;
    ended = true;
    asio::error_code ignored;
    timer.cancel();
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
    // `out` stays: a write in flight still points into its front; the session frees it.
    server.Remove(shared_from_this());
  }
};

void GameServer::Impl::Remove(const std::shared_ptr<Session>& s) {
  if (sessions.erase(s)) openCount.fetch_sub(1);
}

void GameServer::Impl::DoAccept() {
  if (!accepting || acceptPending || !acceptor.is_open()) return;
  acceptPending = true;
  acceptor.async_accept([this](const asio::error_code& ec, tcp::socket socket) {
    acceptPending = false;
    if (ec) {
      if (ec != asio::error::operation_aborted) eng::Log::Warning("game server: accept failed: " + ec.message());
      if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
    } else {
      auto session = std::make_shared<Session>(*this, std::move(socket));
      sessions.insert(session);
      openCount.fetch_add(1);
      {
        std::lock_guard lock(acceptedMutex);
        ++accepted;
      }
      acceptedCv.notify_all();
      session->Start();
    }
    DoAccept();
  });
}

void GameServer::Impl::SetAcceptingOnIo(bool on) {
  if (!acceptor.is_open() || on == accepting) return;
  accepting = on;
  asio::error_code ec;
  if (!on) {
    acceptor.cancel(ec);
    // A listen queue of one, filled by a connection of our own: further connects get no answer.
    acceptor.listen(0, ec);
    auto filler = std::make_unique<tcp::socket>(io);
    filler->connect(tcp::endpoint(acceptor.local_endpoint().address(), boundPort.load()), ec);
    if (ec) eng::Log::Warning("game server: could not fill the listen queue: " + ec.message());
    fillers.push_back(std::move(filler));
  } else {
    acceptor.listen(asio::socket_base::max_listen_connections, ec);
    for (auto& f : fillers) f->close(ec);
    fillers.clear();
    DoAccept();
  }
}

void GameServer::Impl::CloseAllOnIo() {
  auto copy = sessions;
  for (auto& s : copy) s->End();
}

GameServer::GameServer() : impl_(std::make_shared<Impl>()) {}
GameServer::~GameServer() { Stop(); }

bool GameServer::Start(uint16_t port, const std::string& host) {
  auto& d = *impl_;
  if (d.isRunning.load()) return false;
  try {
    const tcp::endpoint ep(asio::ip::make_address(host), port);
    d.acceptor.open(ep.protocol());
    d.acceptor.set_option(tcp::acceptor::reuse_address(true));
    d.acceptor.bind(ep);
    d.acceptor.listen(asio::socket_base::max_listen_connections);
    d.boundPort.store(d.acceptor.local_endpoint().port());
  } catch (const std::exception& e) {
    eng::Log::Error("game server: cannot listen on " + host + ":" + std::to_string(port) + ": " + e.what());
    asio::error_code ignored;
    d.acceptor.close(ignored);
    return false;
  }
  d.work.emplace(asio::make_work_guard(d.io));
  d.isRunning.store(true);
  asio::post(d.io, [&d] { d.DoAccept(); });
  d.thread = std::thread([&d] {
    for (;;) {
      try {
        d.io.run();
        return;
      } catch (const std::exception& e) {
        eng::Log::Error(std::string("game server: ") + e.what());
      }
    }
  });
  return true;
}

uint16_t GameServer::port() const { return impl_->boundPort.load(); }
bool GameServer::running() const { return impl_->isRunning.load(); }

void GameServer::Stop() {
  auto& d = *impl_;
  if (!d.isRunning.exchange(false)) return;
  std::promise<void> closed;
  asio::post(d.io, [&d, &closed] {
    asio::error_code ignored;
    d.acceptor.close(ignored);
    for (auto& f : d.fillers) f->close(ignored);
    d.fillers.clear();
    d.CloseAllOnIo();
    closed.set_value();
  });
  closed.get_future().wait();
  d.work.reset();
  d.io.stop();
  if (d.thread.joinable()) d.thread.join();
  d.sessions.clear();
}

void GameServer::SetReply(uint32_t requestType, Reply reply) {
  std::lock_guard lock(impl_->configMutex);
  impl_->replies[requestType] = std::move(reply);
}

void GameServer::ClearReplies() {
  std::lock_guard lock(impl_->configMutex);
  impl_->replies.clear();
}

void GameServer::SetFault(Fault fault) {
  std::lock_guard lock(impl_->configMutex);
  impl_->fault = fault;
}

void GameServer::SetOversizeBodyBytes(size_t bytes) {
  std::lock_guard lock(impl_->configMutex);
  impl_->oversizeBytes = bytes;
}

void GameServer::SetSplitDelay(std::chrono::microseconds delay) {
  std::lock_guard lock(impl_->configMutex);
  impl_->splitDelay = delay;
}

// Posted work waits for the io thread, so that a test can count on the change once it returns.
namespace {
template <class F>
void RunOnIo(GameServer::Impl& d, F&& f) {
  if (!d.isRunning.load()) return;
  std::promise<void> done;
  asio::post(d.io, [&] {
    f();
    done.set_value();
  });
  done.get_future().wait();
}
}  // namespace

void GameServer::SetAccepting(bool accepting) {
  auto& d = *impl_;
  RunOnIo(d, [&d, accepting] { d.SetAcceptingOnIo(accepting); });
}

void GameServer::Push(std::vector<Frame> frames) {
  auto& d = *impl_;
  RunOnIo(d, [&d, &frames] {
    const Fault fault = d.CurrentFault();
    for (auto& s : std::set<std::shared_ptr<Session>>(d.sessions)) {
      Session::Out o;
      for (const auto& f : frames) AppendFrame(o.bytes, f.type, f.body, f.para);
      o.split = s->Split(fault);
      s->Push(std::move(o));
    }
  });
}

void GameServer::CloseAll() {
  auto& d = *impl_;
  RunOnIo(d, [&d] { d.CloseAllOnIo(); });
}

size_t GameServer::framesReceived() const { return impl_->received.load(); }
size_t GameServer::badSignatures() const { return impl_->badSignatures.load(); }
size_t GameServer::openConnections() const { return impl_->openCount.load(); }
size_t GameServer::connectionsAccepted() const {
  std::lock_guard lock(impl_->acceptedMutex);
  return impl_->accepted;
}

bool GameServer::WaitForAccepted(size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->acceptedMutex);
  return impl_->acceptedCv.wait_for(lock, timeout, [&] { return impl_->accepted >= n; });
}

std::vector<uint8_t> GameServer::BuildFrame(uint32_t type, std::span<const uint8_t> body, uint32_t para) {
  std::vector<uint8_t> out;
  AppendFrame(out, type, body, para);
  return out;
}

const char* FaultName(GameServer::Fault fault) {
  switch (fault) {
    case GameServer::Fault::None: return "none";
    case GameServer::Fault::SplitEveryByte: return "split";
    case GameServer::Fault::NegativeLength: return "negative-length";
    case GameServer::Fault::OversizeBody: return "oversize";
    case GameServer::Fault::CloseMidFrame: return "close-mid-frame";
    case GameServer::Fault::Flood: return "flood";
  }
  return "?";
}

std::optional<GameServer::Fault> ParseFault(const std::string& name) {
  for (auto f : {GameServer::Fault::None, GameServer::Fault::SplitEveryByte, GameServer::Fault::NegativeLength,
                 GameServer::Fault::OversizeBody, GameServer::Fault::CloseMidFrame, GameServer::Fault::Flood})
    if (name == FaultName(f)) return f;
  return std::nullopt;
}

}  // namespace devserver
