// Per-connection receive state: the chunk buffer every socket receive writes into, the cyclic
// buffer that accumulates the stream, and the packet whose header is read and whose body is still
// awaited. Owned by one connection's receive chain (one receive outstanding at a time): no lock.
#pragma once

#include <asio/ip/tcp.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "net/CycleBuf.h"
#include "net/NetPacket.h"

namespace net {

class NetStateObject {
 public:
  static constexpr size_t kMinChunkSize = 51200;
  using PacketDeliver = std::function<void(NetPacket&&)>;
  // Why the cut-out stopped the stream.
  enum class Result { Ok, Refused, NegativeLength, HeaderShort };

  asio::ip::tcp::socket* workSocket = nullptr;  // the connected socket (not owned)
  std::vector<uint8_t> buffer;                  // chunk buffer, reused for every receive
  CycleBuf cb;                                  // accumulates received bytes
  std::optional<NetPacket> packet;              // header read, body awaited

  // Sizes the buffers from the socket's receive-buffer option (socket level).
  void Init(asio::ip::tcp::socket& s);
  // Chunk = max(receiveBufferSize, 51200) bytes; cyclic buffer = twice the chunk.
  void InitWithReceiveBufferSize(int receiveBufferSize);
  static size_t ChunkSizeFor(int receiveBufferSize);

  // Appends buffer[0, n) to the cyclic buffer and cuts out every complete packet, in stream order.
  Result OnReceived(size_t n, const PacketDeliver& deliver);
  Result Append(const uint8_t* data, size_t n, const PacketDeliver& deliver);
  // The cut-out: delivers every complete packet held; Ok when it stops waiting for more bytes.
  Result ParseReceiveData(const PacketDeliver& deliver);

  static const char* ResultText(Result r);
};

}  // namespace net
