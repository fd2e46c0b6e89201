// Walking a folder tree in a fixed order, for Util and GameHelpUtil; the check every path from a
// caller passes before it reaches the C library.
#pragma once

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace device {

// A path with a NUL byte is refused, never cut short at the NUL (which would name another file).
inline constexpr const char* kIllegalPath = "Illegal characters in path.";
inline bool IsUsablePath(std::string_view path) { return path.find('\0') == std::string_view::npos; }

// Calls onFile for the regular files of `dir` (names sorted), then walks each sub-folder (sorted)
// in turn. Symbolic links to folders are not followed. Errors reading a folder throw.
template <class F>
void WalkFiles(const std::filesystem::path& dir, F&& onFile) {
  if (!IsUsablePath(dir.native())) throw std::invalid_argument(kIllegalPath);
  std::vector<std::filesystem::path> files, dirs;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.is_directory() && !e.is_symlink())
      dirs.push_back(e.path());
    else if (e.is_regular_file())
      files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  std::sort(dirs.begin(), dirs.end());
  for (auto& f : files) onFile(f);
  for (auto& d : dirs) WalkFiles(d, onFile);
}

}  // namespace device
