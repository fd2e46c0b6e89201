// A text asset: a named run of bytes, readable as text (UTF-8; a leading byte-order mark is dropped).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/object.h"
#include "engine/value.h"

namespace eng {

class TextAsset : public Object {
 public:
  static std::shared_ptr<TextAsset> Create(std::string name, Bytes bytes);
  static std::shared_ptr<TextAsset> FromText(std::string name, std::string_view text);

  std::string_view TypeName() const override { return "TextAsset"; }

  const Bytes& bytes() const { return bytes_; }
  size_t dataSize() const { return bytes_.size(); }
  std::string text() const;

 protected:
  TextAsset() = default;
  void OnKilled() override {
    bytes_.clear();
    bytes_.shrink_to_fit();
  }

 private:
  Bytes bytes_;
};

}  // namespace eng
