#include "net/NetPacketHeader.h"

#include <string>

#include "engine/log.h"
#include "net/NetSignature.h"

namespace net {

std::atomic<uint32_t> NetPacketHeader::sessionid{0};

namespace {

void Put32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

void NetPacketHeader::WriteTo(uint8_t* out) const {
  Put32(out + 0, magic);
  Put32(out + 4, sessionid.load(std::memory_order_relaxed));
  Put16(out + 8, origin);
  Put16(out + 10, reserved);
  Put32(out + 12, type);
  Put32(out + 16, para);
  Put32(out + 20, static_cast<uint32_t>(packetlen));
  Put32(out + 24, static_cast<uint32_t>(md5Code));
  Put32(out + 28, static_cast<uint32_t>(time));
}

std::array<uint8_t, NetPacketHeader::headerlen> NetPacketHeader::ToBytes() const {
  std::array<uint8_t, headerlen> out{};
  WriteTo(out.data());
  return out;
}

bool NetPacketHeader::ToHeader(const uint8_t* buf, size_t length) {
  if (!buf) {
    eng::Log::Error("UnpackHeader para error! buf is null");
    return false;
  }
  if (length < static_cast<size_t>(headerlen)) {
    eng::Log::Error("UnpackHeader para error! buf length = " + std::to_string(length));
    return false;
  }
  magic = Get32(buf + 0);
  origin = Get16(buf + 8);
  reserved = Get16(buf + 10);
  type = Get32(buf + 12);
  para = Get32(buf + 16);
  packetlen = static_cast<int32_t>(Get32(buf + 20));
  md5Code = static_cast<int32_t>(Get32(buf + 24));
  time = static_cast<int32_t>(Get32(buf + 28));
  return true;
}

bool NetPacketHeader::ToHeader(const std::vector<uint8_t>* buf) {
  if (!buf) return ToHeader(nullptr, 0);
  static const uint8_t kEmpty = 0;  // an empty vector is a buffer of length 0, not a null one
  return ToHeader(buf->empty() ? &kEmpty : buf->data(), buf->size());
}

void NetPacketHeader::MakeCode(const std::vector<uint8_t>* bytes) {
  if (!bytes) return;
  MakeCode(std::span<const uint8_t>(*bytes));
}

void NetPacketHeader::MakeCode(std::span<const uint8_t> bytes) {
  const auto digest = CalculateMd5(bytes, NetSignature::NewTime());
  if (const auto code = MakeCode(&*digest)) md5Code = std::stoi(*code);
}

std::optional<std::string> NetPacketHeader::CalculateMd5(const std::vector<uint8_t>* bytes, int32_t t) {
  if (!bytes) return std::nullopt;
  return CalculateMd5(std::span<const uint8_t>(*bytes), t);
}

std::optional<std::string> NetPacketHeader::CalculateMd5(std::span<const uint8_t> bytes, int32_t t) {
  time = t;
  return NetSignature::DigestHex(bytes, t);
}

std::optional<std::string> NetPacketHeader::MakeCode(const std::string* str) {
  if (!str) return std::nullopt;
  return NetSignature::CodeText(*str);
}

}  // namespace net
