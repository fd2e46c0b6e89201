#include "sdk/publisher/EventJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/log.h"

namespace pemvo {
namespace {

constexpr char kMagic[] = "PEMVOJ1\n";
constexpr size_t kMagicSize = 8;
constexpr size_t kHeader = 9;  // length, CRC, kind
constexpr uint32_t kMaxRecord = 16u << 20;
constexpr uint8_t kRecord = 1, kMark = 2;

// CRC-32 of the kind byte followed by the payload.
uint32_t Crc32(uint8_t kind, std::string_view payload) {
  const Bytef k = kind;
  uLong c = crc32(0L, &k, 1);
  c = crc32(c, reinterpret_cast<const Bytef*>(payload.data()), static_cast<uInt>(payload.size()));
  return static_cast<uint32_t>(c);
}
// The same over bytes that already hold the kind byte and the payload one after the other.
uint32_t Crc32Of(const char* kindAndPayload, size_t size) {
  return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(kindAndPayload), static_cast<uInt>(size)));
}

void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
uint32_t GetU32(const char* p) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  return v;
}
uint64_t GetU64(const char* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  return v;
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

EventJournal::EventJournal(std::string path, int64_t maxPending) : path_(std::move(path)), maxPending_(maxPending) {
  Open();
  flusher_ = std::thread([this] { FlusherLoop(); });
}

EventJournal::~EventJournal() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  flusher_.join();
  if (fd_ >= 0) {
    SyncNow();
    ::close(fd_);
  }
}

void EventJournal::FlusherLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || syncRequested_; });
    if (stopping_) return;
    syncRequested_ = false;
    if (fd_ >= 0) ::fdatasync(fd_);  // under the lock: fd_ stays the same file meanwhile
  }
}

bool EventJournal::Load(std::string& bytes, std::string& why) {
  // Reads the file into pending_/done_; false (with `why`) when it is corrupt. A torn last record is
  // cut off here.
  if (bytes.size() < kMagicSize || std::memcmp(bytes.data(), kMagic, kMagicSize) != 0) {
    why = "it does not start with the queue's magic";
    return false;
  }
  size_t pos = kMagicSize;
  std::vector<std::string> records;
  uint64_t done = 0;
  while (pos < bytes.size()) {
    if (bytes.size() - pos < kHeader) break;  // torn header at the end
    const uint32_t len = GetU32(bytes.data() + pos);
    const uint32_t crc = GetU32(bytes.data() + pos + 4);
    const uint8_t kind = static_cast<uint8_t>(bytes[pos + 8]);
    if (len > kMaxRecord) {
      why = "a record length is out of range";
      return false;
    }
    if (bytes.size() - pos - kHeader < len) break;  // torn payload at the end
    const std::string_view payload(bytes.data() + pos + kHeader, len);
    const size_t next = pos + kHeader + len;
    if (Crc32(kind, payload) != crc || (kind != kRecord && kind != kMark) || (kind == kMark && len != 8)) {
      if (next >= bytes.size()) break;  // a damaged last record: a cut-short write
      why = "a record before the end is damaged";
      return false;
    }
    if (kind == kRecord) records.emplace_back(payload);
    else done = std::max(done, GetU64(payload.data()));
    pos = next;
  }
  if (pos < bytes.size()) {
    eng::Log::Info("[Pemvo] event queue " + path_ + ": an unfinished last record (" +
                   std::to_string(bytes.size() - pos) + " bytes) was cut off");
    if (::truncate(path_.c_str(), static_cast<off_t>(pos)) != 0)
      eng::Log::Warning("[Pemvo] event queue " + path_ + ": cannot cut off the unfinished record");
  }
  if (done > records.size()) done = records.size();
  inFile_ = records.size();
  done_ = done;
  fileBytes_ = pos;
  for (size_t i = done; i < records.size(); ++i) pending_.push_back(std::move(records[i]));
  return true;
}

void EventJournal::Open() {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
  std::string bytes;
  bool exists = false;
  {
    std::ifstream in(path_, std::ios::binary);
    if (in) {
      exists = true;
      std::ostringstream s;
      s << in.rdbuf();
      bytes = s.str();
    }
  }
  if (exists && !bytes.empty()) {
    std::string why;
    if (!Load(bytes, why)) {
      std::string aside = path_ + ".corrupt";
      for (int i = 1; std::filesystem::exists(aside, ec); ++i) aside = path_ + ".corrupt." + std::to_string(i);
      std::filesystem::rename(path_, aside, ec);
      setAside_ = ec ? std::string() : aside;
      eng::Log::Error("[Pemvo] event queue " + path_ + " is corrupt (" + why + "); set aside as " +
                      (setAside_.empty() ? std::string("(could not be moved)") : setAside_) + ", starting a fresh queue");
      pending_.clear();
      StartFresh();
      return;
    }
    fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd_ < 0) eng::Log::Error("[Pemvo] cannot open the event queue " + path_);
    return;
  }
  StartFresh();
}

void EventJournal::StartFresh() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
  inFile_ = done_ = 0;
  fileBytes_ = 0;
  if (fd_ < 0) {
    eng::Log::Error("[Pemvo] cannot create the event queue " + path_);
    return;
  }
  if (!WriteAll(fd_, std::string_view(kMagic, kMagicSize))) {
    eng::Log::Error("[Pemvo] cannot write the event queue " + path_);
    ::close(fd_);
    fd_ = -1;
    return;
  }
  fileBytes_ = kMagicSize;
  dirty_ = true;
}

bool EventJournal::WriteRecord(uint8_t kind, std::string_view payload) {
  if (fd_ < 0) return false;
  std::string& rec = scratch_;
  rec.clear();
  PutU32(rec, static_cast<uint32_t>(payload.size()));
  PutU32(rec, 0);
  rec += static_cast<char>(kind);
  rec.append(payload);
  const uint32_t crc = Crc32Of(rec.data() + 8, rec.size() - 8);
  for (int i = 0; i < 4; ++i) rec[4 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
  if (!WriteAll(fd_, rec)) {
    eng::Log::Error("[Pemvo] cannot append to the event queue " + path_);
    return false;
  }
  fileBytes_ += rec.size();
  dirty_ = true;
  return true;
}

void EventJournal::WriteMark() {
  std::string p;
  for (int i = 0; i < 8; ++i) p += static_cast<char>((done_ >> (8 * i)) & 0xFF);
  WriteRecord(kMark, p);
}

bool EventJournal::Append(std::string text) {
  if (text.size() > kMaxRecord) {
    eng::Log::Error("[Pemvo] an event record of " + std::to_string(text.size()) + " bytes is too big; dropped");
    return false;
  }
  const bool written = WriteRecord(kRecord, text);
  pending_.push_back(std::move(text));
  if (written) ++inFile_;
  if (maxPending_ > 0 && static_cast<int64_t>(pending_.size()) > maxPending_) {
    const size_t over = pending_.size() - static_cast<size_t>(maxPending_);
    Ack(over);
    dropped_ += static_cast<int64_t>(over);
  }
  return written;
}

size_t EventJournal::AppendTo(std::string& out, size_t n, size_t from, char separator) const {
  size_t done = 0;
  for (size_t i = from; i < from + n && i < pending_.size(); ++i, ++done) {
    if (done) out += separator;
    out += pending_[i];
  }
  return done;
}

std::vector<std::string> EventJournal::Peek(size_t n, size_t from) const {
  std::vector<std::string> out;
  for (size_t i = from; i < from + n && i < pending_.size(); ++i) out.push_back(pending_[i]);
  return out;
}

void EventJournal::Ack(size_t n) {
  n = std::min(n, pending_.size());
  if (n == 0) return;
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n));
  done_ = std::min<uint64_t>(done_ + n, inFile_);
  WriteMark();
  // Rewrite when the waiting records are at most a third of a file of some size: each rewrite
  // copies at most half of what was acknowledged since the last one.
  if (done_ >= 2 * pending_.size() && fileBytes_ > (1u << 20)) Compact();
}

void EventJournal::Flush() {
  if (fd_ < 0 || !dirty_) return;
  dirty_ = false;
  {
    std::lock_guard lock(mutex_);
    syncRequested_ = true;
  }
  wake_.notify_one();
}

void EventJournal::SyncNow() {
  if (fd_ < 0) return;
  ::fdatasync(fd_);
  dirty_ = false;
}

void EventJournal::Compact() {
  // The waiting records into a new file, made durable, then renamed over the old one.
  const std::string tmp = path_ + ".tmp";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::string out(kMagic, kMagicSize);
  for (const auto& r : pending_) {
    PutU32(out, static_cast<uint32_t>(r.size()));
    PutU32(out, Crc32(kRecord, r));
    out += static_cast<char>(kRecord);
    out += r;
  }
  const bool ok = WriteAll(fd, out) && ::fdatasync(fd) == 0;
  ::close(fd);
  if (!ok || std::rename(tmp.c_str(), path_.c_str()) != 0) {
    std::remove(tmp.c_str());
    return;
  }
  {
    std::lock_guard lock(mutex_);
    ::close(fd_);
    fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  }
  inFile_ = pending_.size();
  done_ = 0;
  fileBytes_ = out.size();
  dirty_ = false;
}

}  // namespace pemvo
