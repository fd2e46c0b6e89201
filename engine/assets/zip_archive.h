// A read-only view of a zip archive (libzip), the container of asset bundles.
//
// Entries are addressed by their stored names. Reading an entry never trusts the size the archive
// announces: bytes are read in chunks and the read stops at a fixed cap, so a forged header cannot
// make us allocate more than the data that is really there.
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

  // Opens the archive at `path`; null with `error` set when the file is missing or not a zip.
  static std::unique_ptr<ZipArchive> Open(const std::string& path, std::string& error);

  // Stored entry names, in archive order; folder entries (ending in "/") are left out.
  const std::vector<std::string>& names() const { return names_; }

  // The bytes of the entry, or none (error set) when it is missing, damaged or too large.
  std::optional<Bytes> Read(const std::string& name, std::string& error) const;

 private:
  ZipArchive() = default;
  mutable std::mutex mutex_;  // libzip handles are not safe to share between threads
  struct zip* zip_ = nullptr;
  std::vector<std::string> names_;
};

}  // namespace eng
