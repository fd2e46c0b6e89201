// Incremental MD5 (RFC 1321) through OpenSSL, for hashing downloads while their bytes arrive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace content {

class Md5Hasher {
 public:
  Md5Hasher();
  ~Md5Hasher();
  Md5Hasher(const Md5Hasher&) = delete;
  Md5Hasher& operator=(const Md5Hasher&) = delete;

  void Reset();
  void Update(const void* data, size_t size);
  void Update(std::string_view s) { Update(s.data(), s.size()); }
  // 32 lower-case hexadecimal digits of everything given since the last Reset. Resets afterwards.
  std::string FinalHex();

  static std::string Of(std::string_view data);
  // The digest of a file's first `limit` bytes (all of it when limit < 0), none when it cannot be
  // read or is shorter than `limit`. `hasher` (when given) is left holding that prefix, not reset,
  // so a download can go on hashing the bytes that follow.
  static std::optional<std::string> OfFile(const std::string& path, int64_t limit = -1, Md5Hasher* hasher = nullptr);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Case-insensitive comparison of two hexadecimal digests, after trimming blanks.
bool SameMd5(std::string_view a, std::string_view b);

}  // namespace content
