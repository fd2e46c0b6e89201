// A ring of bytes with a fixed capacity, allocated once. Appends are all or nothing.
// Not thread-safe: one connection's receive chain owns it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace net {

class CycleBuf {
 public:
  explicit CycleBuf(size_t len = 0) : buf_(len), buflen_(len) {}

  // Bytes held.
  size_t getLength() const { return len_; }
  size_t capacity() const { return buflen_; }
  size_t freeSpace() const { return buflen_ - len_; }
  // Read and write positions, 0 ... capacity() inclusive (an access that ends at the end of the
  // storage leaves its index at capacity(); the next access wraps it).
  size_t readIndex() const { return l_; }
  size_t writeIndex() const { return r_; }

  // Appends `length` bytes of `bf` from `start`. False, with nothing changed, when `bf` is null,
  // shorter than start + length, or the bytes do not fit into the free space.
  bool addBuf(const uint8_t* bf, size_t bfLength, size_t start, size_t length);
  bool addBuf(const std::vector<uint8_t>* bf, size_t start, size_t length);
  bool addBuf(const std::vector<uint8_t>& bf) { return addBuf(&bf, 0, bf.size()); }

  // Moves up to `length` held bytes into bf[0...] and removes them; returns how many were moved.
  size_t getBuf(uint8_t* bf, size_t length);
  size_t getBuf(std::vector<uint8_t>& bf) { return getBuf(bf.data(), bf.size()); }
  // Like getBuf, but appends up to `length` bytes to the end of `out` (no zero-filling first).
  size_t takeAppend(std::vector<uint8_t>& out, size_t length);

  void Clear() { l_ = r_ = len_ = 0; }

 private:
  std::vector<uint8_t> buf_;
  size_t buflen_ = 0;
  size_t l_ = 0;
  size_t r_ = 0;
  size_t len_ = 0;
};

}  // namespace net
