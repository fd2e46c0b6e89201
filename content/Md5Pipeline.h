// MD5 of a download, computed while its bytes arrive. For all but tiny files the hashing runs on
// a helper thread, overlapped with receiving and writing: the helper gets each piece as soon as it
// is idle (pieces that arrive while it is busy are gathered into one slot), so the check adds
// little beyond the hashing of the last piece. Tiny files are hashed in line. The bytes handed over are copied into a fixed
// set of slots, so memory stays bounded (Feed waits when every slot is in use).
//
// One owner thread calls everything; the helper thread is private.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "content/Md5Hasher.h"

namespace content {

class Md5Pipeline {
 public:
  static constexpr size_t kSlotBytes = 256 * 1024;
  static constexpr size_t kSlots = 8;
  // Files at least this large are hashed on the helper thread.
  static constexpr int64_t kThreadedFrom = 32 * 1024;

  Md5Pipeline();
  ~Md5Pipeline();
  Md5Pipeline(const Md5Pipeline&) = delete;
  Md5Pipeline& operator=(const Md5Pipeline&) = delete;

  // Starts a new digest for a file of `expectedSize` bytes (waits for any pending work first).
  void Reset(int64_t expectedSize);
  void Feed(const uint8_t* data, size_t size);
  // Hashes the first `size` bytes of a file (a partial file being resumed); false when it cannot
  // be read that far.
  bool FeedFilePrefix(const std::string& path, int64_t size);
  // Hands what was fed so far to the helper without waiting (the feeding is over for now).
  void Flush();
  // The digest of everything fed since Reset (waits for the helper); starts over afterwards.
  std::string FinalHex();

 private:
  void Run();
  void Drain();  // waits until the helper has hashed everything queued

  Md5Hasher hasher_;
  bool threaded_ = false;

  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::vector<uint8_t>> free_;  // slots not in use
  std::deque<std::vector<uint8_t>> queued_;
  std::vector<uint8_t> filling_;            // the slot being filled by Feed
  bool busy_ = false;                       // the helper is hashing a slot
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace content
