#include "content/Md5Pipeline.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace content {

Md5Pipeline::Md5Pipeline() = default;

Md5Pipeline::~Md5Pipeline() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void Md5Pipeline::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    cv_.wait(lock, [&] { return stop_ || !queued_.empty(); });
    if (queued_.empty()) return;
    std::vector<uint8_t> slot = std::move(queued_.front());
    queued_.pop_front();
    busy_ = true;
    lock.unlock();
    hasher_.Update(slot.data(), slot.size());
    lock.lock();
    busy_ = false;
    slot.clear();
    free_.push_back(std::move(slot));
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
  cv_.wait(lock, [&] { return queued_.empty() && !busy_; });
}

void Md5Pipeline::Reset(int64_t expectedSize) {
  Drain();
  {
    std::lock_guard lock(mutex_);
    filling_.clear();
  }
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
  while (size > 0) {
    std::unique_lock lock(mutex_);
    if (filling_.capacity() == 0) {
      cv_.wait(lock, [&] { return !free_.empty(); });
      filling_ = std::move(free_.back());
      free_.pop_back();
    }
    lock.unlock();
    const size_t n = std::min(size, kSlotBytes - filling_.size());
    filling_.insert(filling_.end(), data, data + n);
    data += n;
    size -= n;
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
  return hasher_.FinalHex();
}

}  // namespace content
