// One module of "gamelist.json": id, the scene to load, the script package to start, its files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "content/FileDetail.h"

namespace content {

class GameItem {
 public:
  int32_t id = 0;
  std::string loadscene;
  std::string luapackage;
  std::vector<FileDetailPtr> file;

  // The first file whose name equals `fileName` exactly, or none.
  FileDetailPtr GetFileInfo(std::string_view fileName) const;

  std::string ToString() const;
  static std::shared_ptr<GameItem> ToObject(std::string_view jsonStr, std::string* error = nullptr);
};

using GameItemPtr = std::shared_ptr<GameItem>;

}  // namespace content
