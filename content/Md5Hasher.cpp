#include "content/Md5Hasher.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "engine/text.h"

namespace content {

struct Md5Hasher::Impl {
  EVP_MD_CTX* ctx = nullptr;
};

Md5Hasher::Md5Hasher() : impl_(std::make_unique<Impl>()) {
  impl_->ctx = EVP_MD_CTX_new();
  if (!impl_->ctx) throw std::bad_alloc();
  Reset();
}

Md5Hasher::~Md5Hasher() { EVP_MD_CTX_free(impl_->ctx); }

void Md5Hasher::Reset() { EVP_DigestInit_ex(impl_->ctx, EVP_md5(), nullptr); }

void Md5Hasher::Update(const void* data, size_t size) {
  if (size) EVP_DigestUpdate(impl_->ctx, data, size);
}

std::string Md5Hasher::FinalHex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_DigestFinal_ex(impl_->ctx, digest, &len);
  static const char* kHex = "0123456789abcdef";
  std::string out;
  out.reserve(len * 2);
  for (unsigned int i = 0; i < len; ++i) {
    out.push_back(kHex[digest[i] >> 4]);
    out.push_back(kHex[digest[i] & 15]);
  }
  Reset();
  return out;
}

std::string Md5Hasher::Of(std::string_view data) {
  Md5Hasher h;
  h.Update(data);
  return h.FinalHex();
}

std::optional<std::string> Md5Hasher::OfFile(const std::string& path, int64_t limit, Md5Hasher* hasher) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  Md5Hasher local;
  Md5Hasher& h = hasher ? *hasher : local;
  if (hasher) h.Reset();
  static constexpr size_t kChunk = 256 * 1024;
  std::unique_ptr<char[]> buf(new char[kChunk]);
  int64_t left = limit;
  bool ok = true;
  while (limit < 0 || left > 0) {
    const size_t want = limit < 0 ? kChunk : static_cast<size_t>(std::min<int64_t>(left, kChunk));
    const size_t n = std::fread(buf.get(), 1, want, f);
    if (n == 0) {
      if (limit >= 0) ok = false;  // shorter than asked
      break;
    }
    h.Update(buf.get(), n);
    if (limit >= 0) left -= static_cast<int64_t>(n);
  }
  if (std::ferror(f)) ok = false;
  std::fclose(f);
  if (!ok) return std::nullopt;
  if (hasher) {
    // Report the prefix digest without disturbing the running state: hash a copy.
    EVP_MD_CTX* copy = EVP_MD_CTX_new();
    EVP_MD_CTX_copy_ex(copy, h.impl_->ctx);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_DigestFinal_ex(copy, digest, &len);
    EVP_MD_CTX_free(copy);
    static const char* kHex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < len; ++i) {
      out.push_back(kHex[digest[i] >> 4]);
      out.push_back(kHex[digest[i] & 15]);
    }
    return out;
  }
  return h.FinalHex();
}

bool SameMd5(std::string_view a, std::string_view b) {
  auto trim = [](std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    return s;
  };
  a = trim(a);
  b = trim(b);
  return !a.empty() && eng::EqualsIgnoreAsciiCase(a, b);
}

}  // namespace content
