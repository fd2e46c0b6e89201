// Writes a bundle: a zip archive of named entries, deterministic — entries sorted by name, fixed
// timestamps (1980-01-01 00:00) and attributes, fixed compression — so the same entries always
// give the same bytes.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "engine/value.h"

namespace eng {

class BundleWriter {
 public:
  // A later Add of the same name replaces the earlier one.
  void Add(std::string name, Bytes data) { entries_[std::move(name)] = std::move(data); }
  void Add(std::string name, std::string_view data) { Add(std::move(name), Bytes(data.begin(), data.end())); }
  size_t size() const { return entries_.size(); }
  const std::map<std::string, Bytes>& entries() const { return entries_; }

  // Writes the archive to `path` (replacing it). False with `error` on failure; nothing is left
  // at `path` then.
  bool Write(const std::string& path, std::string* error = nullptr) const;

 private:
  std::map<std::string, Bytes> entries_;
};

}  // namespace eng
