// MD5 of a download, computed while its bytes arrive. For all but tiny files the hashing runs on
// a helper thread, overlapped with receiving and writing: the helper gets each piece as soon as it
// is idle (pieces that arrive while it is busy are gathered into one slot). The bytes handed over
// are copied into a fixed set of slots, so memory stays bounded. When every slot is in use (the
// network is faster than hashing), the download is not held up: the helper goes on reading the
// bytes back from the file they are written to, chasing the writer, and the digest is finished
// from there. Tiny files are hashed in line.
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

  // Starts a new digest for a file of `expectedSize` bytes; whatever was pending is dropped.
  // `path` is the file that every fed byte has been written to first (at the same offset, from
  // byte 0); without one, Feed waits for a free slot instead of falling behind.
  void Reset(int64_t expectedSize, std::string path = {});
  void Feed(const uint8_t* data, size_t size);
  // Hashes the first `size` bytes of a file (a partial file being resumed); false when it cannot
  // be read that far.
  bool FeedFilePrefix(const std::string& path, int64_t size);
  // Hands what was fed so far to the helper without waiting (the feeding is over for now).
  void Flush();
  // The digest of everything fed since Reset (waits for the helper); starts over afterwards. Empty
  // when the bytes could not be read back from the file.
  std::string FinalHex();

 private:
  void Run();
  void Drain();  // waits until the helper has hashed everything fed
  bool HelperHasWork() const;  // mutex_ held

  Md5Hasher hasher_;
  bool threaded_ = false;

  // The owner's side.
  std::vector<uint8_t> filling_;  // the slot being filled by Feed
  int64_t fed_ = 0;               // bytes fed since Reset
  bool behind_ = false;           // the helper reads the rest from the file

  // Shared, under mutex_.
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::vector<uint8_t>> free_;  // slots not in use
  std::deque<std::vector<uint8_t>> queued_;
  bool busy_ = false;     // the helper is hashing
  bool stop_ = false;
  std::string path_;
  bool chase_ = false;    // read from path_ once the queue is empty
  int64_t diskPos_ = 0;   // next byte to read back
  int64_t diskEnd_ = 0;   // bytes written (and fed) so far
  bool diskError_ = false;
  int fd_ = -1;           // path_ opened for reading back (the helper's)
  std::thread thread_;
};

}  // namespace content
