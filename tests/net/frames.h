// Frames as the server sends them, for the framing tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/NetPacket.h"
#include "net/NetPacketHeader.h"

namespace nettest {

struct FrameSpec {
  uint32_t type;
  std::vector<uint8_t> body;
  uint32_t para = 0;
};

inline std::vector<uint8_t> Frame(const FrameSpec& f) {
  net::NetPacketHeader h(f.type, static_cast<int32_t>(f.body.size()));
  h.para = f.para;
  h.MakeCode(f.body);
  std::vector<uint8_t> out(net::NetPacketHeader::headerlen);
  h.WriteTo(out.data());
  out.insert(out.end(), f.body.begin(), f.body.end());
  return out;
}

inline std::vector<uint8_t> Stream(const std::vector<FrameSpec>& frames) {
  std::vector<uint8_t> out;
  for (const auto& f : frames) {
    const auto b = Frame(f);
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

inline std::vector<uint8_t> Body(size_t n, uint8_t seed) {
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 31);
  return b;
}

}  // namespace nettest
