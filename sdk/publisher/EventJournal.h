// The on-disk queue of records waiting for the service: an append-only file in which every record is
// one write() (so a record whose Append returned survives a kill -9 of the process) and the flush
// makes them durable across a power cut (fdatasync, on a flusher thread of the journal's own, so the
// main thread never waits for the disk). Acknowledged and dropped records are marked by
// small mark records; the file is rewritten with only the waiting records once most of it is done.
//
// File: the magic "PEMVOJ1\n", then records [u32 length][u32 CRC-32 of kind + payload][u8 kind]
// [payload], little-endian; kind 1 = a record (payload: its text), kind 2 = a mark (payload: u64,
// how many records from the start are done).
//
// Opening: an incomplete or damaged last record is a write that a crash cut short: it is cut off
// (logged). A file with a wrong magic or damage before its last record is corrupt: it is renamed
// aside (".corrupt", ".corrupt.1", ...), the error is logged and a fresh queue starts.
//
// Bounded: at most `maxPending` records wait; appending beyond drops the oldest (counted in
// droppedCount(); the caller logs). Main thread (one owner).
#pragma once

#include <cstdint>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <string>
#include <string_view>
#include <vector>

namespace pemvo {

class EventJournal {
 public:
  EventJournal(std::string path, int64_t maxPending);
  ~EventJournal();
  EventJournal(const EventJournal&) = delete;
  EventJournal& operator=(const EventJournal&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }
  // Where a corrupt file was moved at open (empty when none was).
  const std::string& setAsidePath() const { return setAside_; }

  // Appends one record; false when it could not be written (it then waits in memory only).
  bool Append(std::string text);
  // Asks the flusher thread to make everything appended so far durable (fdatasync); a no-op when
  // nothing is new. SyncNow does it on the calling thread and returns when it is done.
  void Flush();
  void SyncNow();

  size_t pendingCount() const { return pending_.size(); }
  // The oldest `n` waiting records (after skipping the oldest `from`).
  std::vector<std::string> Peek(size_t n, size_t from = 0) const;
  // The same records appended to `out`, separated by `separator`; returns how many.
  size_t AppendTo(std::string& out, size_t n, size_t from, char separator) const;
  // The oldest `n` waiting records are done (the service took them).
  void Ack(size_t n);
  // Records dropped so far because the queue was full.
  int64_t droppedCount() const { return dropped_; }

 private:
  void Open();
  bool Load(std::string& bytes, std::string& why);
  bool WriteRecord(uint8_t kind, std::string_view payload);
  void WriteMark();
  void Compact();
  void StartFresh();
  void FlusherLoop();

  std::string path_;
  int64_t maxPending_;
  int fd_ = -1;
  std::string setAside_;
  std::deque<std::string> pending_;
  uint64_t done_ = 0;      // records of the file that are done
  uint64_t inFile_ = 0;    // records in the file
  uint64_t fileBytes_ = 0;
  bool dirty_ = false;
  int64_t dropped_ = 0;
  std::string scratch_;  // one record being written
  // The flusher: fd_ changes only under mutex_ (the flusher syncs under it).
  std::mutex mutex_;
  std::condition_variable wake_;
  bool syncRequested_ = false;
  bool stopping_ = false;
  std::thread flusher_;
};

}  // namespace pemvo
