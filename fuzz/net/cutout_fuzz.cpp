// Feeds an arbitrary byte stream, cut into arbitrary chunks, to the receive cut-out and checks that
// the packets delivered are exactly the frames of the stream, in order, up to the first error, and
// that every error is one the stream really contains.
//
// Input: byte 0 sizes the cyclic buffer (32 ... 1052 bytes), bytes 1-2 seed the chunk lengths,
// byte 3 bounds them (1 ... 256); the rest is the stream.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "net/NetStateObject.h"

namespace {

struct RefFrame {
  uint32_t magic, type, para;
  uint16_t origin, reserved;
  int32_t packetlen, md5Code, time;
  const uint8_t* body;
};

uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "cut-out mismatch: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const size_t capacity = 32 + size_t{data[0]} * 4;
  uint32_t rng = (uint32_t{data[1]} << 8 | data[2]) | 1u;
  const size_t maxChunk = 1 + size_t{data[3]};
  const uint8_t* stream = data + 4;
  const size_t length = size - 4;

  // Reference: the frames of the stream, and where the first negative length sits.
  std::vector<RefFrame> frames;
  size_t negativeAt = SIZE_MAX;  // byte offset of the header whose length is negative
  for (size_t pos = 0; pos + 32 <= length;) {
    const uint8_t* h = stream + pos;
    const int32_t len = static_cast<int32_t>(U32(h + 20));
    if (len < 0) {
      negativeAt = pos;
      break;
    }
    if (pos + 32 + static_cast<size_t>(len) > length) break;
    frames.push_back({U32(h), U32(h + 12), U32(h + 16), U16(h + 8), U16(h + 10), len,
                      static_cast<int32_t>(U32(h + 24)), static_cast<int32_t>(U32(h + 28)), h + 32});
    pos += 32 + static_cast<size_t>(len);
  }

  net::NetStateObject state;
  state.cb = net::CycleBuf(capacity);
  std::vector<net::NetPacket> got;
  const auto deliver = [&got](net::NetPacket&& p) { got.push_back(std::move(p)); };

  size_t fed = 0;
  auto result = net::NetStateObject::Result::Ok;
  while (fed < length) {
    rng ^= rng << 13;
    rng ^= rng >> 17;
    rng ^= rng << 5;
    const size_t n = std::min(length - fed, 1 + rng % maxChunk);
    const size_t heldBefore = state.cb.getLength();
    result = state.Append(stream + fed, n, deliver);
    if (result == net::NetStateObject::Result::Refused) {
      Check(heldBefore + n > capacity, "a chunk that fits was refused");
      Check(state.cb.getLength() == heldBefore, "a refused chunk changed the buffer");
      break;
    }
    Check(heldBefore + n <= capacity, "a chunk that does not fit was accepted");
    fed += n;
    if (result != net::NetStateObject::Result::Ok) break;
    Check(state.cb.getLength() <= capacity, "buffer over capacity");
  }

  Check(got.size() <= frames.size(), "more packets than frames");
  for (size_t i = 0; i < got.size(); ++i) {
    const auto& p = got[i];
    const auto& f = frames[i];
    Check(p.header.magic == f.magic && p.header.type == f.type && p.header.para == f.para, "header fields");
    Check(p.header.origin == f.origin && p.header.reserved == f.reserved, "origin/reserved");
    Check(p.header.packetlen == f.packetlen && p.header.md5Code == f.md5Code && p.header.time == f.time, "length/code/time");
    Check(p.dataBytes.size() == static_cast<size_t>(f.packetlen), "body length");
    Check(std::equal(p.dataBytes.begin(), p.dataBytes.end(), f.body), "body bytes");
  }

  if (result == net::NetStateObject::Result::NegativeLength) {
    Check(negativeAt != SIZE_MAX, "negative length reported where there is none");
    Check(got.size() == frames.size(), "frames before the negative length not all delivered");
    Check(fed >= negativeAt + 32, "negative length reported before its header arrived");
  } else if (result == net::NetStateObject::Result::Ok) {
    // Everything was fed and accepted: every complete frame came out, the rest is held.
    Check(got.size() == frames.size(), "a complete frame was not delivered");
    Check(negativeAt == SIZE_MAX || fed < negativeAt + 32, "a negative length was missed");
    size_t consumed = 0;
    for (const auto& f : frames) consumed += 32 + static_cast<size_t>(f.packetlen);
    const size_t pendingHeader = state.packet ? 32 : 0;
    Check(consumed + pendingHeader + state.cb.getLength() == fed, "bytes lost or invented");
  } else {
    Check(result == net::NetStateObject::Result::Refused, "unexpected result");
  }
  return 0;
}
