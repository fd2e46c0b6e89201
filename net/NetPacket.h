// One received frame: its header and exactly header.packetlen body bytes.
#pragma once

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

}  // namespace net
