// PNG and JPEG bytes through the texture loader (Texture2D::LoadImage, up to 256 kpixel), and
// through the codec into grey and RGB pixels; a picture that loads is encoded again when small.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/media/image_codec.h"
#include "engine/media/texture2d.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool limited = [] {
    eng::Texture2D::SetMaxPixelCount(size_t{1} << 18);
    return true;
  }();
  (void)limited;
  const std::span<const uint8_t> bytes(data, size);
  static const std::shared_ptr<eng::Texture2D> texture = eng::Texture2D::Create(1, 1);
  if (texture->LoadImage(bytes)) {
    if (texture->width() * texture->height() != static_cast<int>(texture->pixels().size())) std::abort();
    if (texture->width() * texture->height() <= 4096 && texture->EncodeToPNG().empty()) std::abort();
  }
  const eng::ImageLimits limits{.maxDimension = 4096, .maxPixels = size_t{1} << 18};
  for (auto layout : {eng::PixelLayout::Gray8, eng::PixelLayout::RGB8}) {
    auto image = eng::DecodeImage(bytes, layout, limits);
    if (image && image->pixels.size() != size_t(image->info.width) * size_t(image->info.height) * size_t(layout))
      std::abort();
  }
  return 0;
}
