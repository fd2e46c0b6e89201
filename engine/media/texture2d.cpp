#include "engine/media/texture2d.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "engine/log.h"

namespace eng {

namespace {

uint8_t ToByte(float v) {
  if (!(v > 0)) return 0;  // also NaN
  if (v >= 1) return 255;
  return static_cast<uint8_t>(std::lround(v * 255.0f));
}

int Wrap(int v, int size, TextureWrapMode mode) {
  if (size <= 0) return 0;
  switch (mode) {
    case TextureWrapMode::Clamp:
      return std::clamp(v, 0, size - 1);
    case TextureWrapMode::Mirror: {
      const int period = 2 * size;
      int m = v % period;
      if (m < 0) m += period;
      return m < size ? m : period - 1 - m;
    }
    case TextureWrapMode::Repeat:
    default: {
      int m = v % size;
      return m < 0 ? m + size : m;
    }
  }
}

bool FormatHasAlpha(TextureFormat f) {
  switch (f) {
    case TextureFormat::RGB24:
    case TextureFormat::RGB565:
    case TextureFormat::R16:
    case TextureFormat::R8:
    case TextureFormat::DXT1:
    case TextureFormat::ETC_RGB4:
      return false;
    default:
      return true;
  }
}

static_assert(sizeof(Color32) == 4, "the pixels are handed to the codec as RGBA bytes");

std::atomic<uint64_t> gMaxPixelCount{Texture2D::kDefaultMaxPixelCount};

// The texture's bottom-up storage as the codec sees it: the top row is the last in memory.
MutableImageView BottomUpView(Color32* pixels, int width, int height) {
  auto* bytes = reinterpret_cast<uint8_t*>(pixels);
  const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(width) * 4;
  return {bytes + (height - 1) * row, width, height, -row, PixelLayout::RGBA8};
}

ImageView BottomUpView(const Color32* pixels, int width, int height) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(pixels);
  const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(width) * 4;
  return {bytes + (height - 1) * row, width, height, -row, PixelLayout::RGBA8};
}

}  // namespace

Color32 ToColor32(Color c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

Color ToColor(Color32 c) {
  return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

bool IsKnownTextureFormat(int code) { return TextureFormatName(static_cast<TextureFormat>(code))[0] != '?'; }

const char* TextureFormatName(TextureFormat f) {
  switch (f) {
    case TextureFormat::Alpha8: return "Alpha8";
    case TextureFormat::ARGB4444: return "ARGB4444";
    case TextureFormat::RGB24: return "RGB24";
    case TextureFormat::RGBA32: return "RGBA32";
    case TextureFormat::ARGB32: return "ARGB32";
    case TextureFormat::RGB565: return "RGB565";
    case TextureFormat::R16: return "R16";
    case TextureFormat::DXT1: return "DXT1";
    case TextureFormat::DXT5: return "DXT5";
    case TextureFormat::RGBA4444: return "RGBA4444";
    case TextureFormat::BGRA32: return "BGRA32";
    case TextureFormat::RGBAHalf: return "RGBAHalf";
    case TextureFormat::RGBAFloat: return "RGBAFloat";
    case TextureFormat::ETC_RGB4: return "ETC_RGB4";
    case TextureFormat::ETC2_RGBA8: return "ETC2_RGBA8";
    case TextureFormat::ASTC_4x4: return "ASTC_4x4";
    case TextureFormat::R8: return "R8";
  }
  return "?";
}

uint64_t Texture2D::maxPixelCount() { return gMaxPixelCount.load(std::memory_order_relaxed); }
void Texture2D::SetMaxPixelCount(uint64_t pixels) { gMaxPixelCount.store(pixels, std::memory_order_relaxed); }

std::shared_ptr<Texture2D> Texture2D::Create(int width, int height, TextureFormat format, bool mipChain) {
  std::shared_ptr<Texture2D> t(new Texture2D());
  if (!t->Reinit(width, height, format, mipChain)) return nullptr;
  return t;
}

bool Texture2D::Reinit(int width, int height, TextureFormat format, bool mipChain) {
  if (width < 0 || height < 0 || width > kMaxDimension || height > kMaxDimension) {
    Log::Error("Texture2D: invalid size " + std::to_string(width) + " x " + std::to_string(height));
    return false;
  }
  if (uint64_t(width) * uint64_t(height) > maxPixelCount()) {
    Log::Error("Texture2D: size " + std::to_string(width) + " x " + std::to_string(height) + " has more than " +
               std::to_string(maxPixelCount()) + " pixels; refused");
    return false;
  }
  width_ = width;
  height_ = height;
  format_ = format;
  mipChain_ = mipChain;
  pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), Color32{0, 0, 0, 0});
  if (!FormatHasAlpha(format_))
    for (auto& p : pixels_) p.a = 255;
  return true;
}

int Texture2D::mipmapCount() const {
  if (!mipChain_) return 1;
  int n = 1;
  for (int s = std::max(width_, height_); s > 1; s /= 2) ++n;
  return n;
}

void Texture2D::OnKilled() {
  pixels_.clear();
  pixels_.shrink_to_fit();
}

bool Texture2D::CheckReadable(const char* what) const {
  if (readable_ && IsAlive()) return true;
  Log::Error(std::string("Texture2D.") + what + ": texture '" + name() + "' is not readable");
  return false;
}

Color32 Texture2D::Quantize(Color32 c) const {
  switch (format_) {
    case TextureFormat::Alpha8:
      return {255, 255, 255, c.a};
    case TextureFormat::R8:
    case TextureFormat::R16:
      return {c.r, 0, 0, 255};
    default:
      if (!FormatHasAlpha(format_)) c.a = 255;
      return c;
  }
}

Color32 Texture2D::GetPixel32(int x, int y) const {
  if (!CheckReadable("GetPixel") || width_ == 0 || height_ == 0) return Color32{0, 0, 0, 0};
  x = Wrap(x, width_, wrapMode);
  y = Wrap(y, height_, wrapMode);
  return pixels_[static_cast<size_t>(y) * width_ + x];
}

Color Texture2D::GetPixel(int x, int y) const { return ToColor(GetPixel32(x, y)); }

void Texture2D::SetPixel32(int x, int y, Color32 c) {
  if (!CheckReadable("SetPixel")) return;
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<size_t>(y) * width_ + x] = Quantize(c);
}

void Texture2D::SetPixel(int x, int y, Color c) { SetPixel32(x, y, ToColor32(c)); }

std::vector<Color> Texture2D::GetPixels() const {
  std::vector<Color> out;
  if (!CheckReadable("GetPixels")) return out;
  out.reserve(pixels_.size());
  for (auto p : pixels_) out.push_back(ToColor(p));
  return out;
}

std::vector<Color32> Texture2D::GetPixels32() const {
  if (!CheckReadable("GetPixels32")) return {};
  return pixels_;
}

bool Texture2D::SetPixels(std::span<const Color> pixels) {
  if (!CheckReadable("SetPixels")) return false;
  if (pixels.size() != pixels_.size()) {
    Log::Error("Texture2D.SetPixels: " + std::to_string(pixels.size()) + " colours for a texture of " +
               std::to_string(pixels_.size()) + " pixels");
    return false;
  }
  for (size_t i = 0; i < pixels.size(); ++i) pixels_[i] = Quantize(ToColor32(pixels[i]));
  return true;
}

bool Texture2D::SetPixels32(std::span<const Color32> pixels) {
  if (!CheckReadable("SetPixels32")) return false;
  if (pixels.size() != pixels_.size()) {
    Log::Error("Texture2D.SetPixels32: " + std::to_string(pixels.size()) + " colours for a texture of " +
               std::to_string(pixels_.size()) + " pixels");
    return false;
  }
  for (size_t i = 0; i < pixels.size(); ++i) pixels_[i] = Quantize(pixels[i]);
  return true;
}

std::span<const Color32> Texture2D::pixels() const {
  if (!readable_) return {};
  return pixels_;
}

std::span<Color32> Texture2D::mutablePixels() {
  if (!readable_) return {};
  return pixels_;
}

Bytes Texture2D::GetRawTextureData() const {
  Bytes out;
  if (!CheckReadable("GetRawTextureData")) return out;
  out.resize(pixels_.size() * 4);
  if (!pixels_.empty()) std::memcpy(out.data(), pixels_.data(), out.size());
  return out;
}

bool Texture2D::LoadRawTextureData(std::span<const uint8_t> rgba) {
  if (!CheckReadable("LoadRawTextureData")) return false;
  if (rgba.size() != pixels_.size() * 4) {
    Log::Error("Texture2D.LoadRawTextureData: " + std::to_string(rgba.size()) + " bytes for a texture of " +
               std::to_string(pixels_.size()) + " pixels");
    return false;
  }
  for (size_t i = 0; i < pixels_.size(); ++i)
    pixels_[i] = Quantize({rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]});
  return true;
}

bool Texture2D::Resize(int width, int height) { return Resize(width, height, format_, mipChain_); }

bool Texture2D::Resize(int width, int height, TextureFormat format, bool mipChain) {
  if (!IsAlive()) return false;
  if (!Reinit(width, height, format, mipChain)) return false;
  readable_ = true;
  return true;
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable) {
  ++applyCount_;
  if (makeNoLongerReadable) {
    readable_ = false;
    pixels_.clear();
    pixels_.shrink_to_fit();
  }
}

bool Texture2D::LoadImage(std::span<const uint8_t> bytes, bool markNonReadable) {
  lastError_.clear();
  if (!IsAlive()) {
    lastError_ = "the texture was destroyed";
    return false;
  }
  std::string why;
  const auto info = ReadImageInfo(bytes, &why);
  if (!info) {
    lastError_ = "cannot read the image header: " + why;
    return false;
  }
  if (!CheckImageLimits(*info, {kMaxDimension, maxPixelCount()}, &why)) {
    lastError_ = why;
    Log::Error("Texture2D.LoadImage: texture '" + name() + "': " + why + "; refused");
    return false;
  }
  const int w = info->width, h = info->height;
  std::vector<Color32> decoded;
  try {
    decoded.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  } catch (const std::bad_alloc&) {
    lastError_ = "out of memory for " + std::to_string(w) + " x " + std::to_string(h) + " pixels";
    return false;
  }
  if (!DecodeImageInto(bytes, BottomUpView(decoded.data(), w, h), &why)) {
    lastError_ = "cannot decode the image: " + why;
    return false;
  }
  width_ = w;
  height_ = h;
  format_ = info->kind == ImageKind::PNG ? TextureFormat::RGBA32 : TextureFormat::RGB24;
  pixels_ = std::move(decoded);
  readable_ = true;
  Apply(true, markNonReadable);
  return true;
}

Bytes Texture2D::EncodeToPNG() const {
  Bytes out;
  if (!CheckReadable("EncodeToPNG")) return out;
  if (width_ == 0 || height_ == 0) {
    Log::Error("Texture2D.EncodeToPNG: texture '" + name() + "' is empty");
    return out;
  }
  std::string why;
  const ImageView view = BottomUpView(pixels_.data(), width_, height_);
  if (FormatHasAlpha(format_)) {
    out = EncodePng(view, {}, &why);
  } else {
    // An opaque format is written without its alpha channel.
    std::vector<uint8_t> rgb(static_cast<size_t>(width_) * height_ * 3);
    for (size_t i = 0; i < pixels_.size(); ++i) {
      rgb[3 * i] = pixels_[i].r;
      rgb[3 * i + 1] = pixels_[i].g;
      rgb[3 * i + 2] = pixels_[i].b;
    }
    const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(width_) * 3;
    out = EncodePng({rgb.data() + (height_ - 1) * row, width_, height_, -row, PixelLayout::RGB8}, {}, &why);
  }
  if (out.empty()) Log::Error("Texture2D.EncodeToPNG: encoding failed: " + why);
  return out;
}

Bytes Texture2D::EncodeToJPG(int quality) const {
  Bytes out;
  if (!CheckReadable("EncodeToJPG")) return out;
  if (width_ == 0 || height_ == 0) {
    Log::Error("Texture2D.EncodeToJPG: texture '" + name() + "' is empty");
    return out;
  }
  std::string why;
  out = EncodeJpeg(BottomUpView(pixels_.data(), width_, height_), quality, &why);
  if (out.empty()) Log::Error("Texture2D.EncodeToJPG: encoding failed: " + why);
  return out;
}

}  // namespace eng
