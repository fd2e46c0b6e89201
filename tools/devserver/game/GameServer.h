// devserver::GameServer — the dev server's game server: a TCP listener (127.0.0.1 by default) that
// speaks the game-server frames of net/NetPacketHeader.h (a 32-byte header, then the body).
//
// What it does with each frame it receives:
//   1. Checks the signature code (net::NetSignature::Verify, the same function the client signs
//      with). A frame with a bad code is counted (badSignatures()), logged, and the connection is
//      closed, as the production server does. Bodies above kMaxRequestBody also close it; memory is
//      taken only as body bytes actually arrive.
//   2. Answers by message id: a reply set with SetReply(requestType, Reply) is sent as given (a
//      Reply without a body echoes the request body); ids without an entry are echoed (same type,
//      same body, para 0). The control ids below ask for a fault on the sender's own connection.
//
// Faults, for every connection (SetFault) or asked for by a client with a control message:
//   SplitEveryByte  every reply is written one byte per write (TCP_NODELAY, SetSplitDelay apart)
//   NegativeLength  the reply is a header whose packetlen is -1
//   OversizeBody    the reply's body is SetOversizeBodyBytes() long (default 8 MiB, larger than the
//                   client's cyclic buffer), really sent
//   CloseMidFrame   the reply stops half-way through its frame and the connection is closed
//   Flood           from its start, every connection is sent empty frames (type 60007) as fast as
//                   the client takes them, replies in between (a hostile server)
//   Push(frames)    sends several frames to every connection in one write
//   SetAccepting(false) stops accepting and fills the listen queue, so new connects hang (the
//                   client's connect time-out); SetAccepting(true) serves again
//   CloseAll()      closes every connection (the client sees the peer close)
//
// Control message ids (request type → effect on that connection; bodies are little-endian u32):
//   60001 SplitEveryByte on (body empty or u32 1) / off (u32 0); acknowledged with an empty 60001
//   60002 Burst: answers with N frames (body u32 N, at most 100000) of type 60002, body u32 index,
//         all in one write
//   60003 answers with a negative-length header        60004 answers with an oversize body
//   60005 answers half a frame, then closes            60006 closes at once
//   60007 Flood: frames of type 60007 (body u32 N zero bytes, default 0, at most kMaxRequestBody)
//         written at full speed until 60008 or the connection ends; replies go in between
//   60008 ends the flood
//
// Threads: the server runs its own io thread; every public method may be called from any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace devserver {

class GameServer {
 public:
  enum class Fault { None, SplitEveryByte, NegativeLength, OversizeBody, CloseMidFrame, Flood };

  struct Reply {
    uint32_t type = 0;
    std::optional<std::vector<uint8_t>> body;  // none: echo the request body
    uint32_t para = 0;
  };

  struct Frame {
    uint32_t type = 0;
    std::vector<uint8_t> body;
    uint32_t para = 0;
  };

  static constexpr uint32_t kCtlSplitEveryByte = 60001;
  static constexpr uint32_t kCtlBurst = 60002;
  static constexpr uint32_t kCtlNegativeLength = 60003;
  static constexpr uint32_t kCtlOversizeBody = 60004;
  static constexpr uint32_t kCtlCloseMidFrame = 60005;
  static constexpr uint32_t kCtlClose = 60006;
  static constexpr uint32_t kCtlFlood = 60007;
  static constexpr uint32_t kCtlFloodStop = 60008;
  static constexpr uint32_t kMaxBurst = 100000;
  static constexpr size_t kMaxRequestBody = size_t{16} << 20;

  GameServer();
  ~GameServer();  // Stop()
  GameServer(const GameServer&) = delete;
  GameServer& operator=(const GameServer&) = delete;

  // Listens on host:port (port 0: a free port) and serves on its own thread. False, with a log
  // line, when the address cannot be bound or the server already runs.
  bool Start(uint16_t port = 0, const std::string& host = "127.0.0.1");
  uint16_t port() const;
  bool running() const;
  // Closes the listener and every connection and joins the io thread. Idempotent.
  void Stop();

  void SetReply(uint32_t requestType, Reply reply);
  void ClearReplies();
  void SetFault(Fault fault);
  void SetOversizeBodyBytes(size_t bytes);
  void SetSplitDelay(std::chrono::microseconds delay);
  void SetAccepting(bool accepting);
  void Push(std::vector<Frame> frames);
  void CloseAll();

  size_t framesReceived() const;
  size_t badSignatures() const;
  size_t connectionsAccepted() const;
  size_t openConnections() const;
  // Waits until at least n connections were accepted in all; false after `timeout`.
  bool WaitForAccepted(size_t n, std::chrono::milliseconds timeout) const;

  // A signed frame as the server sends it (origin 0, md5Code made with a fresh time).
  static std::vector<uint8_t> BuildFrame(uint32_t type, std::span<const uint8_t> body, uint32_t para = 0);

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

const char* FaultName(GameServer::Fault fault);
std::optional<GameServer::Fault> ParseFault(const std::string& name);

}  // namespace devserver
