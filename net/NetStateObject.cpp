#include "net/NetStateObject.h"

#include <algorithm>

namespace net {

size_t NetStateObject::ChunkSizeFor(int receiveBufferSize) {
  return receiveBufferSize > static_cast<int>(kMinChunkSize) ? static_cast<size_t>(receiveBufferSize)
                                                             : kMinChunkSize;
}

void NetStateObject::Init(asio::ip::tcp::socket& s) {
  workSocket = &s;
  asio::socket_base::receive_buffer_size option;
  s.get_option(option);
  InitWithReceiveBufferSize(option.value());
}

void NetStateObject::InitWithReceiveBufferSize(int receiveBufferSize) {
  const size_t chunk = ChunkSizeFor(receiveBufferSize);
  buffer.assign(chunk, 0);
  cb = CycleBuf(chunk * 2);
  packet.reset();
}

NetStateObject::Result NetStateObject::OnReceived(size_t n, const PacketDeliver& deliver) {
  return Append(buffer.data(), std::min(n, buffer.size()), deliver);
}

// Same outcome as "append the chunk to the cyclic buffer, then ParseReceiveData", with fewer copies.
// Between chunks the cyclic buffer only ever holds one unfinished item (a partial header, or the
// partial body of the pending packet), so: the refusal rule is applied to the whole chunk first;
// then only the bytes that finish that item go through the ring; whole frames that lie inside the
// chunk are cut straight out of it; what is left (the next unfinished item) is appended to the ring.
// At every chunk boundary the ring and the pending packet are exactly what the plain algorithm
// leaves, so refusals and deliveries are the same (the fuzz target checks this).
NetStateObject::Result NetStateObject::Append(const uint8_t* data, size_t n, const PacketDeliver& deliver) {
  if (!data || n > cb.freeSpace()) return Result::Refused;
  constexpr size_t kHead = NetPacketHeader::headerlen;
  size_t pos = 0;

  // Finish the unfinished item through the ring.
  while (pos < n && cb.getLength() > 0) {
    const size_t target = packet ? static_cast<size_t>(packet->header.packetlen) : kHead;
    const size_t need = target - std::min(target, cb.getLength());
    const size_t k = std::min(need, n - pos);
    cb.addBuf(data + pos, n - pos, 0, k);  // fits: the whole chunk fits
    pos += k;
    const Result r = ParseReceiveData(deliver);
    if (r != Result::Ok) return r;
    if (k < need) return Result::Ok;  // the chunk ended inside the item
  }

  // Whole frames (or the pending packet's whole body) straight from the chunk.
  for (;;) {
    if (!packet) {
      if (n - pos < kHead) break;
      NetPacketHeader header;
      if (!header.ToHeader(data + pos, kHead)) return Result::HeaderShort;
      if (header.packetlen < 0) return Result::NegativeLength;
      pos += kHead;
      packet.emplace(header);
    }
    const size_t bodyLength = static_cast<size_t>(packet->header.packetlen);
    if (n - pos < bodyLength) break;
    packet->dataBytes.assign(data + pos, data + pos + bodyLength);
    pos += bodyLength;
    NetPacket done = std::move(*packet);
    packet.reset();
    if (deliver) deliver(std::move(done));
  }

  // The next unfinished item waits in the ring.
  cb.addBuf(data + pos, n - pos, 0, n - pos);
  return Result::Ok;
}

NetStateObject::Result NetStateObject::ParseReceiveData(const PacketDeliver& deliver) {
  for (;;) {
    if (!packet) {
      if (cb.getLength() < static_cast<size_t>(NetPacketHeader::headerlen)) return Result::Ok;
      uint8_t head[NetPacketHeader::headerlen];
      if (cb.getBuf(head, sizeof head) < sizeof head) return Result::HeaderShort;
      NetPacketHeader header;
      if (!header.ToHeader(head, sizeof head)) return Result::HeaderShort;
      if (header.packetlen < 0) return Result::NegativeLength;
      packet.emplace(header);
    }
    // The body is allocated only once all of its bytes are held, so its size is bounded by the
    // cyclic buffer, never by what the header claims.
    const size_t bodyLength = static_cast<size_t>(packet->header.packetlen);
    if (cb.getLength() < bodyLength) return Result::Ok;
    packet->dataBytes.clear();
    packet->dataBytes.reserve(bodyLength);
    if (cb.takeAppend(packet->dataBytes, bodyLength) == bodyLength) {
      NetPacket done = std::move(*packet);
      packet.reset();
      if (deliver) deliver(std::move(done));
    }
  }
}

const char* NetStateObject::ResultText(Result r) {
  switch (r) {
    case Result::Ok: return "ok";
    case Result::Refused: return "received chunk does not fit into the receive buffer";
    case Result::NegativeLength: return "negative packet length";
    case Result::HeaderShort: return "short header";
  }
  return "?";
}

}  // namespace net
