// One downloadable content file: a line of "files.txt", or a book file (then fileName is its address).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace content {

class FileItem {
 public:
  FileItem() = default;
  FileItem(std::string name, std::string md5Text, int64_t size)
      : fileName(std::move(name)), fileSize(size), md5(std::move(md5Text)) {}

  bool isLua = false;      // the file is a script bundle
  std::string fileName;    // the file's name (book downloads: its address)
  int64_t fileSize = 0;    // bytes
  std::string md5;         // 32 lower-case hexadecimal digits, as the manifest gives it
  int32_t sortid = 0;      // book downloads only
};

using FileItemPtr = std::shared_ptr<FileItem>;

}  // namespace content
