// The 32-byte frame header of the game-server protocol. Every field little-endian, the body follows
// at once:
//   0 magic u32 | 4 session id u32 | 8 origin u16 | 10 reserved u16 | 12 type u32 | 16 para u32 |
//   20 packetlen i32 (body bytes, header not counted) | 24 md5Code i32 | 28 time i32
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace net {

class NetPacketHeader {
 public:
  static constexpr int headerlen = 32;
  static constexpr uint16_t kClientOrigin = 1204;
  // Process-wide session id written into every header the client sends (nothing changes it yet).
  static std::atomic<uint32_t> sessionid;

  NetPacketHeader() = default;
  NetPacketHeader(uint32_t packId, int32_t msgLen) : type(packId), packetlen(msgLen) {}

  uint32_t magic = 0;
  uint16_t origin = kClientOrigin;
  uint16_t reserved = 0;
  uint32_t type = 0;
  uint32_t para = 0;
  int32_t packetlen = 0;
  int32_t md5Code = 0;
  int32_t time = 0;

  // The 32 wire bytes; the session id comes from `sessionid`.
  std::array<uint8_t, headerlen> ToBytes() const;
  // Writes the wire bytes to out[0..31].
  void WriteTo(uint8_t* out) const;

  // Reads every field but the session id from the first 32 bytes. False, with a log line, when
  // `buf` is null or shorter than 32 bytes.
  bool ToHeader(const uint8_t* buf, size_t length);
  bool ToHeader(const std::vector<uint8_t>* buf);
  bool ToHeader(const std::vector<uint8_t>& buf) { return ToHeader(&buf); }

  // Draws a new `time` and sets `md5Code` for the body. A null body leaves both unchanged.
  void MakeCode(const std::vector<uint8_t>* bytes);
  void MakeCode(const std::vector<uint8_t>& bytes) { MakeCode(&bytes); }
  void MakeCode(std::span<const uint8_t> bytes);

  // The digest text for the body signed with `time` (stored in the header); none for a null body.
  std::optional<std::string> CalculateMd5(const std::vector<uint8_t>* bytes, int32_t time);
  std::optional<std::string> CalculateMd5(std::span<const uint8_t> bytes, int32_t time);

  // The four-digit code text of a digest text; none for a null or malformed text.
  static std::optional<std::string> MakeCode(const std::string* str);

  friend bool operator==(const NetPacketHeader&, const NetPacketHeader&) = default;
};

}  // namespace net
