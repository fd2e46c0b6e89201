/*
 * Bytes go into and out of the ring in at most two pieces, the second starting at the front of the
 * storage. Appends advance r_ and reads advance l_, while len_ tells full from empty, since the
 * indices can be equal in both states.
 */
#include "net/CycleBuf.h"

#include <algorithm>
#include <cstring>

namespace net {

bool CycleBuf::addBuf(const uint8_t* bf, size_t bfLength, size_t start, size_t length) {
  if (!bf) return false;
  // Subtracting after the start check keeps huge values from wrapping, as start + length could.
  if (start > bfLength || length > bfLength - start) return false;
  if (length > buflen_ - len_) return false;
  if (length == 0) return true;
  const uint8_t* src = bf + start;
  // An index left at buflen_ by the previous access wraps here (first == 0).
  if (r_ + length > buflen_) {
    // With capacity 8, r_ = 6 and length 5, two bytes go to the end, three to the front, and r_
    // becomes 3.
    const size_t first = buflen_ - r_;
    std::memcpy(buf_.data() + r_, src, first);
    std::memcpy(buf_.data(), src + first, length - first);
    r_ = r_ + length - buflen_;
  } else {
    std::memcpy(buf_.data() + r_, src, length);
    r_ += length;
  }
  len_ += length;
  return true;
}

bool CycleBuf::addBuf(const std::vector<uint8_t>* bf, size_t start, size_t length) {
  if (!bf) return false;
  // An empty vector may return null from data(), which would make a valid zero-length append fail.
  static const uint8_t kEmpty = 0;
  return addBuf(bf->empty() ? &kEmpty : bf->data(), bf->size(), start, length);
}

size_t CycleBuf::getBuf(uint8_t* bf, size_t length) {
  if (buflen_ == 0 || !bf) return 0;
  const size_t n = std::min(length, len_);
  if (n == 0) return 0;
  if (l_ + n > buflen_) {
    const size_t first = buflen_ - l_;
    std::memcpy(bf, buf_.data() + l_, first);
    std::memcpy(bf + first, buf_.data(), n - first);
    l_ = l_ + n - buflen_;
  } else {
    std::memcpy(bf, buf_.data() + l_, n);
    l_ += n;
  }
  len_ -= n;
  return n;
}

size_t CycleBuf::takeAppend(std::vector<uint8_t>& out, size_t length) {
  if (buflen_ == 0) return 0;
  // A short ring yields what it holds, so callers must check the returned count.
  const size_t n = std::min(length, len_);
  if (n == 0) return 0;
  const uint8_t* base = buf_.data();
  if (l_ + n > buflen_) {
    const size_t first = buflen_ - l_;
    out.insert(out.end(), base + l_, base + buflen_);
    out.insert(out.end(), base, base + (n - first));
    l_ = l_ + n - buflen_;
  } else {
    out.insert(out.end(), base + l_, base + l_ + n);
    l_ += n;
  }
  len_ -= n;
  return n;
}

}  // namespace net
