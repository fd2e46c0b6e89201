// One received frame: its header and exactly header.packetlen body bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/NetPacketHeader.h"

namespace net {

struct NetPacket {
  NetPacket() = default;
  explicit NetPacket(const NetPacketHeader& h) : header(h) {}

  NetPacketHeader header;
  std::vector<uint8_t> dataBytes;
};

// What a packet waiting in a queue costs in memory: the record itself, its body's storage and the
// allocator's bookkeeping for it. An empty body still costs the record, so a flood of empty frames
// is counted too.
inline size_t QueuedCost(const NetPacket& p) {
  constexpr size_t kAllocationOverhead = 16;
  return sizeof(NetPacket) + (p.dataBytes.capacity() ? p.dataBytes.capacity() + kAllocationOverhead : 0);
}

}  // namespace net
