// The signature code every frame header carries, shared by the client and the dev server's game
// server (and written down for the server team in docs/net-signature.md).
//
//   key    = MD5(salt + decimal(time))                  16 raw bytes
//   digest = MD5(body + key)                            written as 32 lower-case hex digits
//   code   = four decimal digits, one per digest byte at kDigestBytes, each byte % 10,
//            read as a decimal number (0 ... 9999; a leading zero simply vanishes)
//
// The salt is a setting: the built-in default, overridden by the environment variable
// SHELL_NET_SALT (read once, at first use) and by SetSalt. Its value is never logged.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace net {

class NetSignature {
 public:
  // Byte indices into the 16-byte digest (hex text offsets 2, 12, 22, 28), in code-digit order.
  static constexpr std::array<int, 4> kDigestBytes = {1, 6, 11, 14};
  static constexpr size_t kMaxSaltLength = 64;
  static constexpr const char* kSaltEnvironmentVariable = "SHELL_NET_SALT";
  // `time` values are drawn from [kMinTime, kMaxTimeExclusive).
  static constexpr int32_t kMinTime = 1;
  static constexpr int32_t kMaxTimeExclusive = 0x7FFFFFFE;

  // Replaces the salt. Refused (false, a log line that does not show the value) unless it is
  // 1 to kMaxSaltLength ASCII letters and digits.
  static bool SetSalt(std::string_view salt);
  // Back to the built-in salt, or the environment's when SHELL_NET_SALT is set and valid.
  static void ResetSalt();
  static std::string Salt();

  // The digest text of steps 2 to 4: MD5(body + MD5(salt + time)) as 32 lower-case hex digits.
  static std::string DigestHex(std::span<const uint8_t> body, int32_t time);
  // The four-digit code text of a digest text; none when the text is not 32 hex digits.
  static std::optional<std::string> CodeText(std::string_view digestHex);
  // The header's md5Code for a body signed with `time`.
  static int32_t Code(std::span<const uint8_t> body, int32_t time);
  static bool Verify(std::span<const uint8_t> body, int32_t time, int32_t md5Code);

  // A fresh random `time` in [kMinTime, kMaxTimeExclusive). Any thread.
  static int32_t NewTime();

  static bool IsValidSalt(std::string_view salt);
};

}  // namespace net
