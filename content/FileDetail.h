// One file of a module in "gamelist.json": its name and whether it is a script bundle ("lua" = 1).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace content {

class FileDetail {
 public:
  std::string name;
  int32_t lua = 0;

  bool IsLua() const { return lua == 1; }

  // Compact JSON {"name":...,"lua":...}; ToObject gives none (and `error`) when the text is not
  // such an object.
  std::string ToString() const;
  static std::shared_ptr<FileDetail> ToObject(std::string_view jsonStr, std::string* error = nullptr);
};

using FileDetailPtr = std::shared_ptr<FileDetail>;

}  // namespace content
