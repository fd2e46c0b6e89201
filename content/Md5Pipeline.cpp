#include "content/Md5Pipeline.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

namespace content {

namespace {
constexpr size_t kReadBack = 1 << 20;  // bytes the helper reads back from the file at a time
}

Md5Pipeline::Md5Pipeline() = default;

Md5Pipeline::~Md5Pipeline() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) ::close(fd_);
}

bool Md5Pipeline::HelperHasWork() const {
  return !queued_.empty() || (chase_ && !diskError_ && diskPos_ < diskEnd_);
}

void Md5Pipeline::Run() {
  std::unique_ptr<uint8_t[]> buf;
  std::unique_lock lock(mutex_);
  for (;;) {
    cv_.wait(lock, [&] { return stop_ || HelperHasWork(); });
    if (stop_) return;
    busy_ = true;
    if (!queued_.empty()) {
      std::vector<uint8_t> slot = std::move(queued_.front());
      queued_.pop_front();
      lock.unlock();
      hasher_.Update(slot.data(), slot.size());
      lock.lock();
      slot.clear();
      free_.push_back(std::move(slot));
    } else {
      // Read the next stretch back from the file (everything queued before it is hashed).
      const int64_t pos = diskPos_;
      const size_t want = static_cast<size_t>(std::min<int64_t>(diskEnd_ - pos, kReadBack));
      if (fd_ < 0) fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
      const int fd = fd_;
      lock.unlock();
      if (!buf) buf.reset(new uint8_t[kReadBack]);
      ssize_t got = -1;
      if (fd >= 0) {
        do {
          got = ::pread(fd, buf.get(), want, pos);
        } while (got < 0 && errno == EINTR);
      }
      if (got > 0) hasher_.Update(buf.get(), static_cast<size_t>(got));
      lock.lock();
      if (got > 0) diskPos_ += got;
      else diskError_ = true;  // the file is shorter than what was fed, or unreadable
    }
    busy_ = false;
    cv_.notify_all();
  }
}

void Md5Pipeline::Drain() {
  if (!threaded_) return;
  std::unique_lock lock(mutex_);
  if (!filling_.empty()) {
    queued_.push_back(std::move(filling_));
    filling_ = {};
    cv_.notify_all();
  }
  cv_.wait(lock, [&] { return !busy_ && !HelperHasWork(); });
}

void Md5Pipeline::Reset(int64_t expectedSize, std::string path) {
  {
    // Drop pending work: queued slots go back, reading back stops, the helper finishes its piece.
    std::unique_lock lock(mutex_);
    while (!queued_.empty()) {
      queued_.front().clear();
      free_.push_back(std::move(queued_.front()));
      queued_.pop_front();
    }
    chase_ = false;
    cv_.wait(lock, [&] { return !busy_; });
    diskPos_ = diskEnd_ = 0;
    diskError_ = false;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    path_ = std::move(path);
    filling_.clear();
  }
  fed_ = 0;
  behind_ = false;
  hasher_.Reset();
  threaded_ = expectedSize >= kThreadedFrom;
  if (threaded_ && !thread_.joinable()) {
    for (size_t i = 0; i < kSlots; ++i) {
      free_.emplace_back();
      free_.back().reserve(kSlotBytes);
    }
    thread_ = std::thread([this] { Run(); });
  }
}

void Md5Pipeline::Feed(const uint8_t* data, size_t size) {
  if (!threaded_) {
    hasher_.Update(data, size);
    return;
  }
  if (behind_) {
    std::lock_guard lock(mutex_);
    fed_ += static_cast<int64_t>(size);
    diskEnd_ = fed_;
    cv_.notify_all();
    return;
  }
  while (size > 0) {
    std::unique_lock lock(mutex_);
    if (filling_.capacity() == 0) {
      if (free_.empty() && !path_.empty()) {
        // Every slot is waiting for the helper: it reads the rest back from the file instead.
        behind_ = true;
        chase_ = true;
        diskPos_ = fed_;
        fed_ += static_cast<int64_t>(size);
        diskEnd_ = fed_;
        cv_.notify_all();
        return;
      }
      cv_.wait(lock, [&] { return !free_.empty(); });
      filling_ = std::move(free_.back());
      free_.pop_back();
    }
    lock.unlock();
    const size_t n = std::min(size, kSlotBytes - filling_.size());
    filling_.insert(filling_.end(), data, data + n);
    data += n;
    size -= n;
    fed_ += static_cast<int64_t>(n);
    lock.lock();
    // A full slot goes to the helper; so does a partial one when the helper has nothing to do, so
    // that hashing keeps pace with the bytes instead of starting once the slot is full.
    if (filling_.size() == kSlotBytes || (queued_.empty() && !busy_)) {
      queued_.push_back(std::move(filling_));
      filling_ = {};
      cv_.notify_all();
    }
  }
}

bool Md5Pipeline::FeedFilePrefix(const std::string& path, int64_t size) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::unique_ptr<uint8_t[]> buf(new uint8_t[kSlotBytes]);
  int64_t left = size;
  while (left > 0) {
    const size_t n = std::fread(buf.get(), 1, static_cast<size_t>(std::min<int64_t>(left, kSlotBytes)), f);
    if (n == 0) break;
    Feed(buf.get(), n);
    left -= static_cast<int64_t>(n);
  }
  std::fclose(f);
  return left == 0;
}

void Md5Pipeline::Flush() {
  if (!threaded_) return;
  std::lock_guard lock(mutex_);
  if (filling_.empty()) return;
  queued_.push_back(std::move(filling_));
  filling_ = {};
  cv_.notify_all();
}

std::string Md5Pipeline::FinalHex() {
  Drain();
  bool failed = false;
  {
    std::lock_guard lock(mutex_);
    failed = diskError_;
  }
  std::string hex = hasher_.FinalHex();
  return failed ? std::string() : hex;
}

}  // namespace content
