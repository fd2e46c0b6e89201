#include "content/ManifestSignature.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "engine/log.h"

namespace content {
namespace {

constexpr size_t kKeyBytes = 32;
constexpr size_t kSignatureBytes = 64;

struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\n' || s.front() == '\r' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\r' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// An Ed25519 key from PEM or from base64 of its 32 raw bytes; `isPrivate` picks the kind.
Pkey LoadKey(std::string_view text, bool isPrivate, std::string* error) {
  text = Trim(text);
  if (text.empty()) {
    SetError(error, "no key");
    return nullptr;
  }
  Pkey key;
  if (text.substr(0, 5) == "-----") {
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
    key.reset(isPrivate ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)
                        : PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    ERR_clear_error();
    if (!key) {
      SetError(error, std::string("the ") + (isPrivate ? "private" : "public") + " key does not read as PEM");
      return nullptr;
    }
  } else {
    const auto raw = ManifestSignature::FromBase64(text);
    if (!raw || raw->size() != kKeyBytes) {
      SetError(error, "the key is neither PEM nor the base64 of 32 bytes");
      return nullptr;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(raw->data());
    key.reset(isPrivate ? EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, bytes, kKeyBytes)
                        : EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes, kKeyBytes));
    ERR_clear_error();
  }
  if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) {
    SetError(error, "the key is not an Ed25519 key");
    return nullptr;
  }
  return key;
}

struct Configured {
  std::mutex mutex;
  Pkey key;
};
Configured& Config() {
  static Configured c;
  return c;
}

bool VerifyKey(EVP_PKEY* key, std::string_view data, std::string_view signatureText, std::string* error) {
  const auto sig = ManifestSignature::FromBase64(Trim(signatureText));
  if (!sig || sig->size() != kSignatureBytes) {
    SetError(error, "the signature is not the base64 of 64 bytes");
    return false;
  }
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  const bool ok = ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key) == 1 &&
                  EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(sig->data()), sig->size(),
                                   reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
  ERR_clear_error();
  if (!ok) SetError(error, "the signature does not match");
  return ok;
}

}  // namespace

bool ManifestSignature::SetPublicKey(std::string_view keyText, std::string* error) {
  Pkey key = LoadKey(keyText, false, error);
  if (!key) return false;
  std::lock_guard lock(Config().mutex);
  Config().key = std::move(key);
  return true;
}

void ManifestSignature::ClearPublicKey() {
  std::lock_guard lock(Config().mutex);
  Config().key.reset();
}

bool ManifestSignature::Enabled() {
  std::lock_guard lock(Config().mutex);
  return static_cast<bool>(Config().key);
}

bool ManifestSignature::ApplyEnvironmentOverride() {
  const char* value = std::getenv("AMORVALE_MANIFEST_PUBLIC_KEY");
  if (!value || !*value) return true;
  std::string text = value;
  if (Trim(text).substr(0, 5) != "-----" && (text.find('/') != std::string::npos)) {
    std::ifstream in(text, std::ios::binary);
    if (!in) {
      eng::Log::Error("AMORVALE_MANIFEST_PUBLIC_KEY: cannot read the key file " + text);
      return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    text = ss.str();
  }
  std::string why;
  if (!SetPublicKey(text, &why)) {
    eng::Log::Error("AMORVALE_MANIFEST_PUBLIC_KEY ignored: " + why);
    return false;
  }
  return true;
}

bool ManifestSignature::Verify(std::string_view data, std::string_view signatureText, std::string* error) {
  std::lock_guard lock(Config().mutex);
  if (!Config().key) {
    SetError(error, "no public key is configured");
    return false;
  }
  return VerifyKey(Config().key.get(), data, signatureText, error);
}

bool ManifestSignature::VerifyWith(std::string_view publicKeyText, std::string_view data, std::string_view signatureText,
                                   std::string* error) {
  Pkey key = LoadKey(publicKeyText, false, error);
  return key && VerifyKey(key.get(), data, signatureText, error);
}

std::optional<std::string> ManifestSignature::Sign(std::string_view privateKeyText, std::string_view data,
                                                   std::string* error) {
  Pkey key = LoadKey(privateKeyText, true, error);
  if (!key) return std::nullopt;
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  unsigned char sig[kSignatureBytes];
  size_t n = sizeof sig;
  const bool ok = ctx && EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
                  EVP_DigestSign(ctx.get(), sig, &n, reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
  ERR_clear_error();
  if (!ok || n != kSignatureBytes) {
    SetError(error, "signing failed");
    return std::nullopt;
  }
  return Base64(std::string_view(reinterpret_cast<const char*>(sig), n));
}

std::optional<ManifestSignature::KeyPair> ManifestSignature::Generate() {
  EVP_PKEY* raw = nullptr;
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                   &EVP_PKEY_CTX_free);
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &raw) != 1) {
    ERR_clear_error();
    return std::nullopt;
  }
  Pkey key(raw);
  auto pem = [&](bool isPrivate) {
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    const int ok = isPrivate ? PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr)
                             : PEM_write_bio_PUBKEY(bio.get(), key.get());
    char* data = nullptr;
    const long n = ok == 1 ? BIO_get_mem_data(bio.get(), &data) : 0;
    return std::string(data ? data : "", static_cast<size_t>(n > 0 ? n : 0));
  };
  KeyPair pair{pem(true), pem(false)};
  if (pair.privatePem.empty() || pair.publicPem.empty()) return std::nullopt;
  return pair;
}

std::string ManifestSignature::Base64(std::string_view bytes) {
  static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t v = (static_cast<uint8_t>(bytes[i]) << 16) | (static_cast<uint8_t>(bytes[i + 1]) << 8) |
                       static_cast<uint8_t>(bytes[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  if (i < bytes.size()) {
    uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::string> ManifestSignature::FromBase64(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  text = Trim(text);
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    int v[4];
    int pad = 0;
    for (int j = 0; j < 4; ++j) {
      const char c = text[i + static_cast<size_t>(j)];
      if (c == '=' && i + 4 == text.size() && j >= 2) {
        v[j] = 0;
        ++pad;
        continue;
      }
      if (pad) return std::nullopt;  // data after padding
      v[j] = value(c);
      if (v[j] < 0) return std::nullopt;
    }
    const uint32_t n = (static_cast<uint32_t>(v[0]) << 18) | (static_cast<uint32_t>(v[1]) << 12) |
                       (static_cast<uint32_t>(v[2]) << 6) | static_cast<uint32_t>(v[3]);
    out += static_cast<char>(n >> 16);
    if (pad < 2) out += static_cast<char>((n >> 8) & 255);
    if (pad < 1) out += static_cast<char>(n & 255);
  }
  return out;
}

}  // namespace content
