/*
 * Reads, checks and copies files shipped with the app, whether they lie in a folder or inside a
 * package archive. The constructor settles the layout once: it either fills a folder path or opens
 * the archive. Read, Exists and CopyTo then send each name through Locate, which refuses unsafe
 * names and answers with a file path or an archive entry. Failures come back as a return value
 * plus an optional error text, and a failed archive open is kept and reported by later calls.
 */
#include "update/PackagedContent.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "content/Md5Hasher.h"
#include "engine/application.h"
#include "engine/assets/zip_archive.h"

namespace update {
namespace fs = std::filesystem;

namespace {

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

constexpr std::string_view kJarScheme = "jar:file://";

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // The descriptor is forgotten before it is closed, so the destructor cannot close the same
  // number again, even when this close fails. True when there was nothing to close.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

// write() may take fewer bytes than asked: of 100 bytes it may take 60, and the loop goes on with
// the 40 left. On false, errno is still the one write() set, and callers put it in their message.
bool WriteAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

// Never fails itself: an archive that does not open leaves archive_ null and its reason in
// openError_. Names are appended to the root as they are, so the root must end with a slash.
PackagedContent::PackagedContent(std::string root) : root_(std::move(root)) {
  if (root_.compare(0, kJarScheme.size(), kJarScheme) != 0) {
    folder_ = root_;
    return;
  }
  // "jar:file://<package>!/<prefix>"
  const std::string rest = root_.substr(kJarScheme.size());
  const size_t bang = rest.find("!/");
  archivePath_ = bang == std::string::npos ? rest : rest.substr(0, bang);
  entryPrefix_ = bang == std::string::npos ? std::string() : rest.substr(bang + 2);
  std::error_code ec;
  if (fs::is_directory(archivePath_, ec)) {
    // A package kept as a folder: its StreamingAssets folder holds what "assets/" would.
    std::string sub = entryPrefix_;
    // "assets/lua/" becomes "StreamingAssets/lua/"; other prefixes are kept.
    if (sub.compare(0, 7, "assets/") == 0) sub = "StreamingAssets/" + sub.substr(7);
    folder_ = archivePath_ + "/" + sub;
    return;
  }
  archive_ = eng::ZipArchive::Open(archivePath_, openError_);
}

PackagedContent::~PackagedContent() = default;

// On success exactly one of `path` and `entry` is filled, and callers choose their way of reading
// by which one is not empty. Both must be empty on entry.
bool PackagedContent::Locate(const std::string& rel, std::string& path, std::string& entry, std::string* error) {
  // The test for ".." is on the text, so a harmless name such as "a..b" is refused too.
  if (rel.empty() || rel.front() == '/' || rel.find("..") != std::string::npos || rel.find('\\') != std::string::npos) {
    SetError(error, "packaged name \"" + rel + "\" is refused");
    return false;
  }
  if (!folder_.empty()) {
    path = folder_ + rel;
    return true;
  }
  if (!archive_) {
    SetError(error, "the app package " + archivePath_ + " cannot be read: " + openError_);
    return false;
  }
  entry = entryPrefix_ + rel;
  return true;
}

bool PackagedContent::Exists(const std::string& rel) {
  std::string path, entry;
  if (!Locate(rel, path, entry, nullptr)) return false;
  if (!path.empty()) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
  }
  // The entry name must match exactly, case included; each call walks the archive's name list.
  for (const auto& n : archive_->names())
    if (n == entry) return true;
  return false;
}

std::optional<std::string> PackagedContent::Read(const std::string& rel, std::string* error) {
  std::string path, entry;
  if (!Locate(rel, path, entry, error)) return std::nullopt;
  if (!entry.empty()) {
    std::string why;
    auto bytes = archive_->Read(entry, why);
    if (!bytes) {
      SetError(error, "cannot read " + entry + " of the app package: " + why);
      return std::nullopt;
    }
    return std::string(bytes->begin(), bytes->end());
  }
  Fd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) {
    SetError(error, "cannot read " + path + ": " + std::strerror(errno));
    return std::nullopt;
  }
  std::string out;
  char buf[65536];
  for (;;) {
    const ssize_t r = ::read(in.get(), buf, sizeof buf);
    if (r < 0) {
      if (errno == EINTR) continue;
      SetError(error, "cannot read " + path + ": " + std::strerror(errno));
      return std::nullopt;
    }
    // End of file. An empty file therefore gives an empty string, not nullopt.
    if (r == 0) break;
    out.append(buf, static_cast<size_t>(r));
  }
  return out;
}

// The hash is taken from the same buffers that are written, so the source is read only once. `md5`
// is set only after everything was written and closed.
bool PackagedContent::CopyTo(const std::string& rel, const std::string& dest, std::string& md5, std::string* error) {
  std::string path, entry;
  if (!Locate(rel, path, entry, error)) return false;
  Fd out(::open(dest.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (out.get() < 0) {
    SetError(error, "cannot write " + dest + ": " + std::strerror(errno));
    return false;
  }
  content::Md5Hasher hasher;
  if (!entry.empty()) {
    std::string why;
    auto bytes = archive_->Read(entry, why);
    if (!bytes) {
      SetError(error, "cannot read " + entry + " of the app package: " + why);
      return false;
    }
    hasher.Update(bytes->data(), bytes->size());
    if (!WriteAll(out.get(), reinterpret_cast<const char*>(bytes->data()), bytes->size())) {
      SetError(error, "cannot write " + dest + ": " + std::strerror(errno));
      return false;
    }
  } else {
    Fd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
      SetError(error, "cannot read " + path + ": " + std::strerror(errno));
      return false;
    }
    static thread_local std::vector<char> buf(1 << 20);
    for (;;) {
      const ssize_t r = ::read(in.get(), buf.data(), buf.size());
      if (r < 0) {
        if (errno == EINTR) continue;
        SetError(error, "cannot read " + path + ": " + std::strerror(errno));
        return false;
      }
      if (r == 0) break;
      hasher.Update(buf.data(), static_cast<size_t>(r));
      if (!WriteAll(out.get(), buf.data(), static_cast<size_t>(r))) {
        SetError(error, "cannot write " + dest + ": " + std::strerror(errno));
        return false;
      }
    }
  }
  // Closed by hand because a write error may surface only at close, and the destructor would drop
  // that result.
  if (!out.Close()) {
    SetError(error, "cannot write " + dest + ": " + std::strerror(errno));
    return false;
  }
  md5 = hasher.FinalHex();
  return true;
}

}  // namespace update
