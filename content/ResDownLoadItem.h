// One module's download state. Shared between the worker and the main thread: every access goes
// through the owning manager's lock.
#pragma once

#include <cstdint>
#include <vector>

#include "content/FileItem.h"

namespace content {

class ResDownLoadItem {
 public:
  std::vector<FileItemPtr> filesItem;  // in download order
  int32_t downLoadIndex = 0;           // the current file
  int64_t downLoadSize = 0;            // bytes of the whole module
  int64_t downLoaingSize = 0;          // bytes of the module on disk so far

  // The file at downLoadIndex, or none when the index is outside the list.
  FileItemPtr GetFileItemByIndex() const {
    if (downLoadIndex < 0 || static_cast<size_t>(downLoadIndex) >= filesItem.size()) return nullptr;
    return filesItem[static_cast<size_t>(downLoadIndex)];
  }
};

}  // namespace content
