// The content the app ships in its package, read where each platform keeps it: a folder of the
// installed app (AppConfig::AppContentPath() is a path), or on Android the package archive
// itself ("jar:file://<package>!/assets/": the archive's "assets/" entries). On the desktop the
// Android package may also be a folder: its StreamingAssets folder then stands for the archive's
// "assets/". Names are relative to the content root and must be safe (no "..", not absolute).
// Main thread (one reader per use).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/value.h"

namespace eng {
class ZipArchive;
}

namespace update {

class PackagedContent {
 public:
  // `root` as AppConfig::AppContentPath() gives it.
  explicit PackagedContent(std::string root);
  ~PackagedContent();

  const std::string& root() const { return root_; }
  bool InArchive() const { return archive_ != nullptr; }

  // The whole file; none (with `error`) when it is missing or cannot be read.
  std::optional<std::string> Read(const std::string& rel, std::string* error = nullptr);
  bool Exists(const std::string& rel);

  // Copies `rel` to `dest` (which is replaced), hashing what it copies: the MD5 text in `md5`.
  // False (with `error`) when the source cannot be read or the destination written; `dest` may
  // then be left partly written, so callers copy to a temporary name.
  bool CopyTo(const std::string& rel, const std::string& dest, std::string& md5, std::string* error = nullptr);

 private:
  // Where a relative name is: a file path, or an archive entry.
  bool Locate(const std::string& rel, std::string& path, std::string& entry, std::string* error);

  std::string root_;
  std::string folder_;        // the content folder (folder layouts)
  std::string archivePath_;   // the package archive (Android)
  std::string entryPrefix_;   // "assets/..." inside the archive
  std::unique_ptr<eng::ZipArchive> archive_;
  std::string openError_;
};

}  // namespace update
