#include "net/NetSignature.h"

#include <openssl/evp.h>

#include <cstdlib>
#include <mutex>
#include <random>
#include <stdexcept>

#include "engine/log.h"

namespace net {
namespace {

// Built-in default, the one the production server is configured with.
constexpr std::string_view kBuiltInSalt = "Tq7WkM2zRp9XcL4vN8bYh3JsD6";

struct SaltState {
  std::mutex mutex;
  bool loaded = false;
  std::string salt;
};

SaltState& Salts() {
  static SaltState s;
  return s;
}

std::string DefaultSalt() {
  const char* env = std::getenv(NetSignature::kSaltEnvironmentVariable);
  if (env && *env) {
    if (NetSignature::IsValidSalt(env)) return env;
    eng::Log::Warning("NetSignature: SHELL_NET_SALT is not 1 to 64 ASCII letters and digits; using the built-in salt");
  }
  return std::string(kBuiltInSalt);
}

// Caller holds the state's mutex.
const std::string& LoadedSalt(SaltState& s) {
  if (!s.loaded) {
    s.salt = DefaultSalt();
    s.loaded = true;
  }
  return s.salt;
}

class Md5 {
 public:
  Md5() : ctx_(EVP_MD_CTX_new()) {
    if (!ctx_ || EVP_DigestInit_ex(ctx_, EVP_md5(), nullptr) != 1) {
      EVP_MD_CTX_free(ctx_);
      throw std::runtime_error("MD5 is not available");
    }
  }
  ~Md5() { EVP_MD_CTX_free(ctx_); }
  Md5(const Md5&) = delete;
  Md5& operator=(const Md5&) = delete;

  void Update(const void* data, size_t n) {
    if (n) EVP_DigestUpdate(ctx_, data, n);
  }
  std::array<uint8_t, 16> Final() {
    std::array<uint8_t, 16> out{};
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx_, out.data(), &len);
    return out;
  }

 private:
  EVP_MD_CTX* ctx_;
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool NetSignature::IsValidSalt(std::string_view salt) {
  if (salt.empty() || salt.size() > kMaxSaltLength) return false;
  for (char c : salt) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum) return false;
  }
  return true;
}

bool NetSignature::SetSalt(std::string_view salt) {
  if (!IsValidSalt(salt)) {
    eng::Log::Warning("NetSignature: salt refused (must be 1 to 64 ASCII letters and digits)");
    return false;
  }
  auto& s = Salts();
  std::lock_guard lock(s.mutex);
  s.salt = std::string(salt);
  s.loaded = true;
  return true;
}

void NetSignature::ResetSalt() {
  auto& s = Salts();
  std::lock_guard lock(s.mutex);
  s.loaded = false;
  s.salt.clear();
}

std::string NetSignature::Salt() {
  auto& s = Salts();
  std::lock_guard lock(s.mutex);
  return LoadedSalt(s);
}

std::string NetSignature::DigestHex(std::span<const uint8_t> body, int32_t time) {
  const std::string keyText = Salt() + std::to_string(time);
  Md5 keyMd5;
  keyMd5.Update(keyText.data(), keyText.size());
  const auto key = keyMd5.Final();

  Md5 md5;
  md5.Update(body.data(), body.size());
  md5.Update(key.data(), key.size());
  const auto digest = md5.Final();

  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex(32, '0');
  for (size_t i = 0; i < digest.size(); ++i) {
    hex[2 * i] = kHex[digest[i] >> 4];
    hex[2 * i + 1] = kHex[digest[i] & 0xF];
  }
  return hex;
}

std::optional<std::string> NetSignature::CodeText(std::string_view digestHex) {
  if (digestHex.size() != 32) return std::nullopt;
  for (char c : digestHex)
    if (HexValue(c) < 0) return std::nullopt;
  std::string code;
  code.reserve(4);
  for (int index : kDigestBytes) {
    const int byte = HexValue(digestHex[2 * index]) * 16 + HexValue(digestHex[2 * index + 1]);
    code.push_back(static_cast<char>('0' + byte % 10));
  }
  return code;
}

int32_t NetSignature::Code(std::span<const uint8_t> body, int32_t time) {
  const auto text = CodeText(DigestHex(body, time));
  return text ? std::stoi(*text) : 0;
}

bool NetSignature::Verify(std::span<const uint8_t> body, int32_t time, int32_t md5Code) {
  return Code(body, time) == md5Code;
}

int32_t NetSignature::NewTime() {
  static std::mutex mutex;
  static std::mt19937 engine{std::random_device{}()};
  std::uniform_int_distribution<int32_t> dist(kMinTime, kMaxTimeExclusive - 1);
  std::lock_guard lock(mutex);
  return dist(engine);
}

}  // namespace net
