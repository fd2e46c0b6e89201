// A read-only view of a zip archive (libzip), the container of asset bundles.
//
// Entries are addressed by their stored names. The sizes the archive announces bound what it may
// cost: an archive whose entries announce more than `maxInflatedBytes` in all is refused when it is
// opened, and reading an entry never trusts the announced size either: bytes are read in chunks,
// and an entry whose data inflates beyond its announced size (or beyond kMaxEntryBytes) is refused,
// so a forged header cannot make us hold more than it announced.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/value.h"

struct zip;

namespace eng {

class ZipArchive {
 public:
  // The largest entry we read into memory (256 MiB).
  static constexpr uint64_t kMaxEntryBytes = 256ull << 20;

  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // Opens the archive at `path`; null with `error` set when the file is missing, not a zip, or its
  // entries announce more than `maxInflatedBytes` in all.
  static std::unique_ptr<ZipArchive> Open(const std::string& path, std::string& error,
                                          uint64_t maxInflatedBytes = UINT64_MAX);

  // What the entries announce in all.
  uint64_t inflatedBytes() const { return inflatedBytes_; }

  // Stored entry names, in archive order; folder entries (ending in "/") are left out.
  const std::vector<std::string>& names() const { return names_; }

  // The bytes of the entry, or none (error set) when it is missing, damaged or too large.
  std::optional<Bytes> Read(const std::string& name, std::string& error) const;

 private:
  ZipArchive() = default;
  mutable std::mutex mutex_;  // libzip handles are not safe to share between threads
  struct zip* zip_ = nullptr;
  std::vector<std::string> names_;
  uint64_t inflatedBytes_ = 0;
};

}  // namespace eng
