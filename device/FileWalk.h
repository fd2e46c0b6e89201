// Walking a folder tree in a fixed order, for Util and GameHelpUtil.
#pragma once

#include <algorithm>
#include <filesystem>
#include <vector>

namespace device {

// Calls onFile for the regular files of `dir` (names sorted), then walks each sub-folder (sorted)
// in turn. Symbolic links to folders are not followed. Errors reading a folder throw.
template <class F>
void WalkFiles(const std::filesystem::path& dir, F&& onFile) {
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
