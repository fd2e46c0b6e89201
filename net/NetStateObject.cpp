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

NetStateObject::Result NetStateObject::Append(const uint8_t* data, size_t n, const PacketDeliver& deliver) {
  if (!cb.addBuf(data, n, 0, n)) return Result::Refused;
  return ParseReceiveData(deliver);
}

NetStateObject::Result NetStateObject::ParseReceiveData(const PacketDeliver& deliver) {
  for (;;) {
    if (!packet) {
      if (cb.getLength() < static_cast<size_t>(NetPacketHeader::headerlen)) return Result::Ok;
      std::vector<uint8_t> head(NetPacketHeader::headerlen);
      if (cb.getBuf(head) < head.size()) return Result::HeaderShort;
      NetPacketHeader header;
      if (!header.ToHeader(head)) return Result::HeaderShort;
      if (header.packetlen < 0) return Result::NegativeLength;
      packet.emplace(header);
    }
    // The body is allocated only once all of its bytes are held, so its size is bounded by the
    // cyclic buffer, never by what the header claims.
    const size_t bodyLength = static_cast<size_t>(packet->header.packetlen);
    if (cb.getLength() < bodyLength) return Result::Ok;
    packet->dataBytes.resize(bodyLength);
    if (cb.getBuf(packet->dataBytes.data(), bodyLength) == bodyLength) {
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
