#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include <openssl/evp.h>

#include "core/AppConfig.h"
#include "device/FileWalk.h"
#include "device/Util.h"
#include "engine/application.h"
#include "engine/log.h"

namespace device {
namespace fs = std::filesystem;

namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Reads the whole file; false with `error` set on failure. A path with a NUL byte names no file:
// the C library would read the file named by the part before it.
bool ReadAll(const std::string& path, eng::Bytes& out, std::string& error) {
  if (!IsUsablePath(path)) {
    error = kIllegalPath;
    return false;
  }
  File f(std::fopen(path.c_str(), "rb"));
  if (!f) {
    error = std::strerror(errno);
    return false;
  }
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  out.clear();
  if (!ec) out.reserve(static_cast<size_t>(size));
  uint8_t buf[64 * 1024];
  while (true) {
    const size_t n = std::fread(buf, 1, sizeof buf, f.get());
    out.insert(out.end(), buf, buf + n);
    if (n < sizeof buf) break;
  }
  if (std::ferror(f.get())) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

std::string Hex(const unsigned char* d, unsigned n) {
  static const char* kDigits = "0123456789abcdef";
  std::string s(n * 2, '0');
  for (unsigned i = 0; i < n; ++i) {
    s[2 * i] = kDigits[d[i] >> 4];
    s[2 * i + 1] = kDigits[d[i] & 15];
  }
  return s;
}

struct MdCtx {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  ~MdCtx() { EVP_MD_CTX_free(ctx); }
};

bool FolderHasEntries(const fs::path& p) {
  std::error_code ec;
  if (!fs::is_directory(p, ec)) return false;
  return fs::directory_iterator(p, ec) != fs::directory_iterator();
}

}  // namespace

bool Md5Hex(const void* data, size_t size, std::string& hex, std::string& error) {
  MdCtx c;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned len = 0;
  if (!c.ctx || EVP_DigestInit_ex(c.ctx, EVP_md5(), nullptr) != 1 || EVP_DigestUpdate(c.ctx, data, size) != 1 ||
      EVP_DigestFinal_ex(c.ctx, digest, &len) != 1) {
    error = "the MD5 digest is not available";
    return false;
  }
  hex = Hex(digest, len);
  return true;
}

bool Md5FileHex(const std::string& path, std::string& hex, std::string& error) {
  if (!IsUsablePath(path)) {
    error = "Could not open file: " + std::string(kIllegalPath);
    return false;
  }
  File f(std::fopen(path.c_str(), "rb"));
  if (!f) {
    error = "Could not open file '" + path + "': " + std::strerror(errno);
    return false;
  }
  MdCtx c;
  if (!c.ctx || EVP_DigestInit_ex(c.ctx, EVP_md5(), nullptr) != 1) {
    error = "the MD5 digest is not available";
    return false;
  }
  std::vector<unsigned char> buf(1 << 20);
  while (true) {
    const size_t n = std::fread(buf.data(), 1, buf.size(), f.get());
    if (n && EVP_DigestUpdate(c.ctx, buf.data(), n) != 1) {
      error = "the MD5 digest failed";
      return false;
    }
    if (n < buf.size()) break;
  }
  if (std::ferror(f.get())) {
    error = "Could not read file '" + path + "': " + std::strerror(errno);
    return false;
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned len = 0;
  if (EVP_DigestFinal_ex(c.ctx, digest, &len) != 1) {
    error = "the MD5 digest failed";
    return false;
  }
  hex = Hex(digest, len);
  return true;
}

std::string Util::md5(std::string_view source) {
  std::string hex, error;
  if (!Md5Hex(source.data(), source.size(), hex, error)) throw std::runtime_error(error);
  return hex;
}

std::string Util::md5file(const std::string& file) {
  std::string hex, error;
  if (!Md5FileHex(file, hex, error)) throw std::runtime_error("md5file() fail, error:" + error);
  return hex;
}

std::string Util::GetFileText(const std::string& path) {
  if (!IsUsablePath(path)) throw std::invalid_argument(kIllegalPath);
  eng::Bytes bytes;
  std::string error;
  if (!ReadAll(path, bytes, error)) throw std::runtime_error("Could not read file '" + path + "': " + error);
  return text::DecodeWithBom(bytes.data(), bytes.size());
}

std::optional<eng::Bytes> Util::GetFileBytes(const std::string& inFile) {
  std::error_code ec;
  if (inFile.empty() || !IsUsablePath(inFile) || !fs::is_regular_file(inFile, ec)) return std::nullopt;
  // Back to a normal file: clear the read-only state. A file we may read but not change (one in a
  // read-only install folder) is still read.
  fs::permissions(inFile, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
  eng::Bytes bytes;
  std::string error;
  if (!ReadAll(inFile, bytes, error)) {
    eng::Log::Error("SafeReadAllBytes failed! path = " + inFile + " with err = " + error);
    return std::nullopt;
  }
  return bytes;
}

std::string Util::GetFileNamesInFolder(const std::string& path, std::string_view separate) {
  std::string result;
  try {
    WalkFiles(path, [&](const fs::path& f) {
      const std::string name = f.filename().string();
      if (name.size() < 4 || text::AsciiLower(name.substr(name.size() - 4)) != ".lua") return;
      const size_t dot = name.rfind('.');
      result.append(name, 0, dot).append(separate);
    });
  } catch (const std::exception& e) {
    eng::Log::Error("GetFileNamesInFolder failed! path = " + path + " with err = " + e.what());
    return {};
  }
  // Drop the last character (a whole UTF-8 sequence).
  while (!result.empty() && (static_cast<unsigned char>(result.back()) & 0xC0) == 0x80) result.pop_back();
  if (!result.empty()) result.pop_back();
  return result;
}

std::string Util::AppContentPath() {
  using eng::RuntimePlatform;
  switch (eng::Application::platform()) {
    case RuntimePlatform::IPhonePlayer: return eng::Application::dataPath() + "/Raw/";
    case RuntimePlatform::Android: return "jar:file://" + eng::Application::dataPath() + "!/assets/";
    default: return app::AppConfig::AppDataPath() + "/StreamingAssets/";
  }
}

int Util::CheckRuntimeFile() {
  if (!eng::Application::isEditor()) return 0;
  const fs::path streaming = text::ReplaceAll(eng::Application::dataPath(), "/Assets", "") + "/StreamingAssets/";
  std::error_code ec;
  if (!FolderHasEntries(streaming) || !fs::exists(streaming / "files.txt", ec)) return -1;
  if (!FolderHasEntries(app::AppConfig::FrameworkRoot() + std::string(GeneratedBindingFolder))) return -2;
  return 0;
}

}  // namespace device
