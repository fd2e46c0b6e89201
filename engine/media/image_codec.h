// PNG and JPEG reading and writing: libpng (its simplified API) and libjpeg-turbo, the reference
// codecs, which are made for files from anywhere. Textures, screenshots and the texture tools all
// go through here.
//
// Pixels are described by an ImageView: 8-bit channels, row y (0 = the picture's top row) starting
// at `pixels + y * stride`. A negative stride describes storage that keeps the bottom row first
// (`pixels` then points at the top row, which is the last row in memory), so bottom-up buffers such
// as a texture's are read and written in place.
//
// Decoding is two steps, so that nothing is allocated for a picture before its size is known and
// checked: ReadImageInfo reads the header; the caller checks the size (CheckImageLimits) and
// provides the pixels; DecodeImageInto fills them. DecodeImage does all three.
//
// Every function reports failure by its result and a reason in `error`; none throws, none writes
// to the console.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace eng {

enum class ImageKind { Unknown, PNG, JPEG };
// Sniffs the first bytes.
ImageKind DetectImageKind(std::span<const uint8_t> bytes);

// The channels of a pixel; the value is the number of bytes per pixel.
enum class PixelLayout { Gray8 = 1, RGB8 = 3, RGBA8 = 4 };

struct ImageView {
  const uint8_t* pixels = nullptr;  // the top row
  int width = 0, height = 0;
  std::ptrdiff_t stride = 0;        // bytes from a row to the one below it; 0: width * bytes per pixel
  PixelLayout layout = PixelLayout::RGBA8;
};

struct MutableImageView {
  uint8_t* pixels = nullptr;
  int width = 0, height = 0;
  std::ptrdiff_t stride = 0;
  PixelLayout layout = PixelLayout::RGBA8;
  operator ImageView() const { return {pixels, width, height, stride, layout}; }
};

struct ImageInfo {
  ImageKind kind = ImageKind::Unknown;
  int width = 0, height = 0;
  bool hasAlpha = false;  // the file carries transparency (a PNG alpha channel or a tRNS chunk)
};

struct ImageLimits {
  int maxDimension = 16384;             // pixels per side
  uint64_t maxPixels = uint64_t{64} << 20;  // width * height
};

// The header: kind and size. None (error set) when the bytes are not a PNG or JPEG header.
std::optional<ImageInfo> ReadImageInfo(std::span<const uint8_t> bytes, std::string* error = nullptr);
// False (error set) for an empty picture or one beyond the limits.
bool CheckImageLimits(const ImageInfo& info, const ImageLimits& limits, std::string* error = nullptr);
// Decodes into `out`, which must have the picture's size (any layout; colour is converted, alpha
// dropped onto black or set opaque as the layout needs). On failure the pixels may be half written.
bool DecodeImageInto(std::span<const uint8_t> bytes, const MutableImageView& out, std::string* error = nullptr);

struct DecodedImage {
  ImageInfo info;
  PixelLayout layout = PixelLayout::RGBA8;
  std::vector<uint8_t> pixels;  // top row first, rows packed
};
// ReadImageInfo, CheckImageLimits, then DecodeImageInto a new buffer.
std::optional<DecodedImage> DecodeImage(std::span<const uint8_t> bytes, PixelLayout layout = PixelLayout::RGBA8,
                                        const ImageLimits& limits = {}, std::string* error = nullptr);

struct PngOptions {
  bool fast = false;  // lighter compression, for screenshots taken often
};
// An 8-bit PNG of the view (grey, RGB or RGBA as its layout). Empty (error set) for an empty or
// malformed view.
std::vector<uint8_t> EncodePng(const ImageView& image, const PngOptions& options = {}, std::string* error = nullptr);
// A baseline JPEG of the view (alpha ignored); quality 1..100 (clamped), 4:4:4 from 90 up, 4:2:0 below.
std::vector<uint8_t> EncodeJpeg(const ImageView& image, int quality = 75, std::string* error = nullptr);

}  // namespace eng
