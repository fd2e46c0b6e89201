// 2D textures with a CPU-side copy of their pixels.
//
// Pixels are kept as 8-bit RGBA (Color32), row by row from the bottom row: pixel (0, 0) is the
// bottom-left one, x grows to the right and y upwards; index = y * width + x. The texture format is
// recorded and decides which channels a pixel keeps (an RGB24 texture is always opaque, Alpha8 keeps
// only alpha...); the storage itself is always RGBA8. A texture that was made non-readable (Apply
// with makeNoLongerReadable, LoadImage with markNonReadable) refuses pixel reads and writes with a log
// line, like a texture that lives on the GPU only.
//
// Decoding (LoadImage) and encoding (EncodeToPNG / EncodeToJPG) go through the image codec
// (engine/media/image_codec.h). A texture never has more than kMaxDimension pixels per side nor
// more than maxPixelCount() pixels: a size beyond them is refused with a log line, and a picture
// whose header announces one is refused before anything is allocated for it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/media/image_codec.h"
#include "engine/object.h"
#include "engine/value.h"

namespace eng {

struct Color32 {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(Color32 p, Color32 q) { return p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a; }
};

Color32 ToColor32(Color c);  // channels clamped to 0..1, rounded to the nearest step
Color ToColor(Color32 c);

// The platform's texture format codes (the values scripts pass).
enum class TextureFormat : int {
  Alpha8 = 1,
  ARGB4444 = 2,
  RGB24 = 3,
  RGBA32 = 4,
  ARGB32 = 5,
  RGB565 = 7,
  R16 = 9,
  DXT1 = 10,
  DXT5 = 12,
  RGBA4444 = 13,
  BGRA32 = 14,
  RGBAHalf = 17,
  RGBAFloat = 20,
  ETC_RGB4 = 34,
  ETC2_RGBA8 = 47,
  ASTC_4x4 = 48,
  R8 = 63,
};

// True for the codes above; scripts may pass any integer.
bool IsKnownTextureFormat(int code);
const char* TextureFormatName(TextureFormat f);

enum class TextureWrapMode { Repeat = 0, Clamp = 1, Mirror = 2 };
enum class FilterMode { Point = 0, Bilinear = 1, Trilinear = 2 };

class Texture2D : public Object {
 public:
  static constexpr int kMaxDimension = 16384;
  static constexpr uint64_t kDefaultMaxPixelCount = uint64_t{64} << 20;  // 64 Mpixel: 256 MiB of RGBA

  // The most pixels one texture may have (a setting; kDefaultMaxPixelCount unless set). Any thread.
  static uint64_t maxPixelCount();
  static void SetMaxPixelCount(uint64_t pixels);

  // A texture of transparent black pixels. Null (and a log line) for a negative size or one above
  // the limits. A size of 0 is allowed (an empty texture).
  static std::shared_ptr<Texture2D> Create(int width, int height, TextureFormat format = TextureFormat::RGBA32,
                                           bool mipChain = false);

  std::string_view TypeName() const override { return "Texture2D"; }

  int width() const { return width_; }
  int height() const { return height_; }
  TextureFormat format() const { return format_; }
  int mipmapCount() const;
  bool isReadable() const { return readable_; }

  TextureWrapMode wrapMode = TextureWrapMode::Repeat;
  FilterMode filterMode = FilterMode::Bilinear;

  // Single pixels. Coordinates outside the texture follow wrapMode on reads; writes outside are
  // ignored. Colours are stored as 8-bit channels, so a read gives back the nearest 1/255 step.
  Color GetPixel(int x, int y) const;
  Color32 GetPixel32(int x, int y) const;
  void SetPixel(int x, int y, Color c);
  void SetPixel32(int x, int y, Color32 c);

  // Whole texture, index = y * width + x. Set* return false (and log) when the count is not
  // width * height or the texture is not readable.
  std::vector<Color> GetPixels() const;
  std::vector<Color32> GetPixels32() const;
  bool SetPixels(std::span<const Color> pixels);
  bool SetPixels32(std::span<const Color32> pixels);
  // Direct access to the RGBA8 storage (empty when not readable); for fast loops over pixels.
  std::span<const Color32> pixels() const;
  std::span<Color32> mutablePixels();

  // The RGBA8 bytes (4 per pixel, same order).
  Bytes GetRawTextureData() const;
  bool LoadRawTextureData(std::span<const uint8_t> rgba);

  // New size (and optionally format and mipmap chain); the pixels become transparent black.
  bool Resize(int width, int height);
  bool Resize(int width, int height, TextureFormat format, bool mipChain);

  // Commits the pixels for drawing. makeNoLongerReadable drops the CPU copy.
  void Apply(bool updateMipmaps = true, bool makeNoLongerReadable = false);
  // How many times Apply ran (lets callers and tests see whether pixels were committed).
  uint64_t applyCount() const { return applyCount_; }

  // Decodes PNG or JPEG bytes; on success the texture takes the picture's size and pixels (format
  // RGBA32 for PNG, RGB24 for JPEG, like the platform) and is committed. On failure it keeps its old
  // size and pixels, and lastError() says why.
  bool LoadImage(std::span<const uint8_t> bytes, bool markNonReadable = false);
  const std::string& lastError() const { return lastError_; }

  // Encoded copies of the pixels (empty, with a log line, when the texture is not readable or
  // empty). quality 1..100 (clamped).
  Bytes EncodeToPNG() const;
  Bytes EncodeToJPG(int quality = 75) const;

 protected:
  Texture2D() = default;
  void OnKilled() override;

 private:
  bool CheckReadable(const char* what) const;
  Color32 Quantize(Color32 c) const;
  bool Reinit(int width, int height, TextureFormat format, bool mipChain);

  int width_ = 0, height_ = 0;
  TextureFormat format_ = TextureFormat::RGBA32;
  bool mipChain_ = false;
  bool readable_ = true;
  uint64_t applyCount_ = 0;
  std::vector<Color32> pixels_;
  std::string lastError_;
};

}  // namespace eng
