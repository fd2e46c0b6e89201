#include "engine/media/text_asset.h"

namespace eng {

std::shared_ptr<TextAsset> TextAsset::Create(std::string name, Bytes bytes) {
  std::shared_ptr<TextAsset> t(new TextAsset());
  t->SetName(std::move(name));
  t->bytes_ = std::move(bytes);
  return t;
}

std::shared_ptr<TextAsset> TextAsset::FromText(std::string name, std::string_view text) {
  return Create(std::move(name), Bytes(text.begin(), text.end()));
}

std::string TextAsset::text() const {
  size_t start = 0;
  if (bytes_.size() >= 3 && bytes_[0] == 0xEF && bytes_[1] == 0xBB && bytes_[2] == 0xBF) start = 3;
  return std::string(bytes_.begin() + static_cast<std::ptrdiff_t>(start), bytes_.end());
}

}  // namespace eng
