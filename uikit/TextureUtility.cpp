/*
 * Resizes textures in place and makes filtered copies on the CPU, splitting the rows over the
 * shared worker pool. The scalers compute into a separate vector that then replaces the texture's
 * pixels, while the filters write into a new texture and leave their source alone. During parallel
 * work the input is only read and each slice writes rows of its own, which is why there are no
 * locks. Results are committed at the end on the calling thread, with an extra pass through
 * SetPixels32 for formats that do not keep every channel.
 */
#include "uikit/TextureUtility.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <filesystem>
#include <vector>

#include "engine/log.h"
#include "engine/worker_pool.h"
#include "uikit/PixelMath.h"

namespace uikit {

using eng::Color32;
using eng::Texture2D;
using eng::TextureFormat;
using pixel::Byte;
using pixel::kUnit;

namespace {

[[noreturn]] void Bad(const std::string& what) { throw std::invalid_argument(what); }

// The source a call reads: alive, readable, not empty.
const Texture2D& Source(const TextureUtility::TexturePtr& tex, const char* op) {
  // A pointer that is not null can still refer to a destroyed texture, so both tests are needed.
  if (!tex || !tex->IsAlive()) Bad(std::string(op) + ": tex is none");
  if (!tex->isReadable()) Bad(std::string(op) + ": tex '" + tex->name() + "' is not readable");
  return *tex;
}

void CheckNewSize(const char* op, int newWidth, int newHeight) {
  auto check = [&](const char* name, int v) {
    if (v < 1) Bad(std::string(op) + ": " + name + " must be at least 1, got " + std::to_string(v));
    if (v > Texture2D::kMaxDimension)
      Bad(std::string(op) + ": " + name + " " + std::to_string(v) + " is more than the " +
          std::to_string(Texture2D::kMaxDimension) + " pixels a texture side may have");
  };
  check("newWidth", newWidth);
  check("newHeight", newHeight);
  // Two sides that are each allowed can still have too large a product; the 64-bit factors keep
  // the multiplication itself from overflowing.
  if (static_cast<uint64_t>(newWidth) * static_cast<uint64_t>(newHeight) > Texture2D::maxPixelCount())
    Bad(std::string(op) + ": newWidth x newHeight " + std::to_string(newWidth) + " x " + std::to_string(newHeight) +
        " is more than the " + std::to_string(Texture2D::maxPixelCount()) + " pixels a texture may have");
}

int Threads(int maxThreads) {
  const int pool = eng::WorkerPool::Shared().concurrency();
  // With a pool of 8, a request for 16 gives 8, a request for 3 gives 3, and 0 or a negative
  // number gives 8.
  return maxThreads > 0 ? std::min(maxThreads, pool) : pool;
}

// Runs rows [0, rows) as `slices` consecutive runs: slices 0 .. n-2 of rows / n rows each, the last
// one the rest, the last run on the calling thread (the pool gives the caller iterations too).
void ForSlices(int rows, int slices, int maxThreads, const std::function<void(int, int)>& work) {
  if (slices < 2) {
    work(0, rows);
    return;
  }
  // Ten rows in 4 slices give a step of 2: rows 0-1, 2-3 and 4-5, with 6-9 left for the last
  // slice. Callers keep slices no larger than rows, otherwise the step would be 0 and the last
  // slice would do everything.
  const int step = rows / slices;
  eng::WorkerPool::Shared().ParallelFor(
      slices,
      [&](int i) {
        // Handed out from the last, so that the calling thread (which takes the first iteration)
        // computes the last slice.
        const int s = slices - 1 - i;
        const int start = s * step;
        const int end = s == slices - 1 ? rows : start + step;
        work(start, end);
      },
      maxThreads);
}

// Rows of a filter split across the threads (a few rows per slice at least).
void ForRows(int rows, int maxThreads, const std::function<void(int, int)>& work) {
  const int threads = Threads(maxThreads);
  // With 4 threads, 640 rows would make 40 slices, which is cut to 16 of 40 rows each; 20 rows
  // make a single slice, which runs on the caller without the pool.
  const int slices = std::clamp(rows / 16, 1, threads * 4);
  ForSlices(rows, slices, maxThreads, work);
}

// The new texture of a filter: blank, same size and format, no mipmaps.
std::shared_ptr<Texture2D> Blank(const Texture2D& src) {
  auto t = Texture2D::Create(src.width(), src.height(), src.format(), false);
  if (!t) Bad("the copy of texture '" + src.name() + "' cannot be made");
  return t;
}

// Formats whose stored pixels are exactly what was written (every other format drops or fixes
// channels: Texture2D quantises through SetPixels32).
bool KeepsAllChannels(TextureFormat f) {
  switch (f) {
    case TextureFormat::ARGB4444:
    case TextureFormat::RGBA32:
    case TextureFormat::ARGB32:
    case TextureFormat::DXT5:
    case TextureFormat::RGBA4444:
    case TextureFormat::BGRA32:
    case TextureFormat::RGBAHalf:
    case TextureFormat::RGBAFloat:
    case TextureFormat::ETC2_RGBA8:
    case TextureFormat::ASTC_4x4:
      return true;
    // A format not listed above takes the slower way through SetPixels32, so it still gets its
    // channel rules.
    default:
      return false;
  }
}

// The pixels written straight into the storage get the format's channel rules, then are committed.
void Commit(Texture2D& t) {
  if (!KeepsAllChannels(t.format())) {
    // Copied first because pixels() views the same storage that SetPixels32 is about to write.
    const std::vector<Color32> copy(t.pixels().begin(), t.pixels().end());
    t.SetPixels32(copy);
  }
  t.Apply();
}

// Copies the four channel bytes in memory order, and Unpacked reverses it exactly. bit_cast
// compiles only while Color32 is trivially copyable and 4 bytes in size.
uint32_t Packed(Color32 c) { return std::bit_cast<uint32_t>(c); }
Color32 Unpacked(uint32_t v) { return std::bit_cast<Color32>(v); }

// A scaler's result becomes the texture's pixels, committed.
void Store(Texture2D& tex, const std::vector<Color32>& pixels, int width, int height, const char* op) {
  // The resize must come first, so that the storage has room for the raw copy below. The scalers
  // have read their last source pixel by now, so the old storage is no longer needed.
  if (!tex.Resize(width, height)) Bad(std::string(op) + ": tex cannot take the new size");
  if (KeepsAllChannels(tex.format())) std::memcpy(tex.mutablePixels().data(), pixels.data(), pixels.size() * sizeof(Color32));
  else tex.SetPixels32(pixels);
  tex.Apply();
}

}  // namespace

int TextureUtility::SliceCount(int newHeight, int threads) {
  const int n = threads > 0 ? threads : eng::WorkerPool::Shared().concurrency();
  // A height of 3 with 8 threads gives 3 slices, so none is empty; the lower bound of 1 covers a
  // height of 0 or less.
  return std::max(1, std::min(n, newHeight));
}

// Nearest pixel: the source index is trunc(rowOffset + ratioX * x), the sum in single precision.
// On textures of more than 2^24 pixels that sum can round up into the next row (past the end on the
// last row), so the index is kept inside its row.
void TextureUtility::ScalePoint(const TexturePtr& tex, int newWidth, int newHeight, int maxThreads) {
  const Texture2D& src = Source(tex, "ScalePoint");
  CheckNewSize("ScalePoint", newWidth, newHeight);
  const int w = src.width(), h = src.height();
  if (w < 1 || h < 1) Bad("ScalePoint: tex '" + src.name() + "' is empty");
  const auto texColors = src.pixels();
  const int w2 = newWidth;
  // Source pixels per new pixel: 100 columns scaled to 40 give 2.5, so new columns 0, 1, 2 and 3
  // read source columns 0, 2, 5 and 7.
  const float ratioX = static_cast<float>(w) / static_cast<float>(newWidth);
  const float ratioY = static_cast<float>(h) / static_cast<float>(newHeight);
  // A separate buffer is needed because all slices are still reading the texture that Store later
  // overwrites.
  std::vector<Color32> newColors(static_cast<size_t>(newWidth) * static_cast<size_t>(newHeight));

  ForSlices(newHeight, SliceCount(newHeight, Threads(maxThreads)), maxThreads, [&](int start, int end) {
    for (int y = start; y < end; ++y) {
      // The cap guards against a product that rounds up to h in single precision.
      const int sy = std::min(static_cast<int>(ratioY * static_cast<float>(y)), h - 1);
      const int64_t rowOffset = static_cast<int64_t>(sy) * w;
      const float rowOffsetF = static_cast<float>(rowOffset);
      const int64_t rowLast = rowOffset + w - 1;
      Color32* out = newColors.data() + static_cast<size_t>(y) * static_cast<size_t>(w2);
      for (int x = 0; x < w2; ++x) {
        // With w 100, source row 3 and ratio 2.5, column 1 gives 300 + 2.5 = 302.5, so index 302.
        // The clamp needs both ends of the row, since rounding the offset can move the sum either
        // way.
        const int64_t idx = static_cast<int64_t>(rowOffsetF + ratioX * static_cast<float>(x));
        out[x] = texColors[static_cast<size_t>(std::clamp(idx, rowOffset, rowLast))];
      }
    }
  });

  Store(*tex, newColors, newWidth, newHeight, "ScalePoint");
}

// Bilinear: ratio = 1 / (new size / (source size - 1)), so that x0 + 1 and y0 + 1 stay inside a
// source of at least 2 pixels. A source 1 pixel wide (or high) has ratio 0 along that side and
// repeats its one column (row): the second sample is kept inside the source.
void TextureUtility::ScaleBilinear(const TexturePtr& tex, int newWidth, int newHeight, int maxThreads) {
  const Texture2D& src = Source(tex, "ScaleBilinear");
  CheckNewSize("ScaleBilinear", newWidth, newHeight);
  const int w = src.width(), h = src.height();
  if (w < 1 || h < 1) Bad("ScaleBilinear: tex '" + src.name() + "' is empty");
  const auto texColors = src.pixels();
  const int w2 = newWidth;
  // Five columns scaled to 8 give 1 / (8 / 4) = 0.5, so the last new column, 7, samples at 3.5 and
  // blends columns 3 and 4 equally. For a source 1 pixel wide the inner division by zero gives
  // infinity, whose reciprocal is 0; this relies on IEEE float rules, so a build mode that assumes
  // finite math would break it.
  const float ratioX = 1.0f / (static_cast<float>(newWidth) / static_cast<float>(w - 1));
  const float ratioY = 1.0f / (static_cast<float>(newHeight) / static_cast<float>(h - 1));

  // The columns' samples and blend factors, the same for every row.
  std::vector<int> x0s(static_cast<size_t>(w2)), x1s(static_cast<size_t>(w2));
  std::vector<float> fxs(static_cast<size_t>(w2));
  for (int x = 0; x < w2; ++x) {
    const float sx = static_cast<float>(x) * ratioX;
    const int x0 = std::min(static_cast<int>(std::floor(sx)), w - 1);
    x0s[static_cast<size_t>(x)] = x0;
    x1s[static_cast<size_t>(x)] = std::min(x0 + 1, w - 1);
    // Measured from the capped x0, so the factor and the two sample columns belong together.
    fxs[static_cast<size_t>(x)] = sx - static_cast<float>(x0);
  }
  std::vector<Color32> newColors(static_cast<size_t>(newWidth) * static_cast<size_t>(newHeight));

  ForSlices(newHeight, SliceCount(newHeight, Threads(maxThreads)), maxThreads, [&](int start, int end) {
    using pixel::F4;
    for (int y = start; y < end; ++y) {
      const float sy = static_cast<float>(y) * ratioY;
      // The same sampling as for the columns, worked out once per new row.
      const int y0 = std::min(static_cast<int>(std::floor(sy)), h - 1);
      const int y1 = std::min(y0 + 1, h - 1);
      const float fy = sy - static_cast<float>(y0);
      const Color32* row0 = texColors.data() + static_cast<size_t>(y0) * static_cast<size_t>(w);
      const Color32* row1 = texColors.data() + static_cast<size_t>(y1) * static_cast<size_t>(w);
      Color32* out = newColors.data() + static_cast<size_t>(y) * static_cast<size_t>(w2);
      for (int x = 0; x < w2; ++x) {
        const int x0 = x0s[static_cast<size_t>(x)], x1 = x1s[static_cast<size_t>(x)];
        const float fx = fxs[static_cast<size_t>(x)];
        // mix(a, b, t) = a + (b - a) * t, all four channels, t not clamped.
        const F4 a = pixel::Unit4(Packed(row0[x0])), b = pixel::Unit4(Packed(row0[x1]));
        const F4 c = pixel::Unit4(Packed(row1[x0])), d = pixel::Unit4(Packed(row1[x1]));
        // Blends along x in both source rows, then along y between the results: a 0.2 and b 0.6
        // with fx 0.5 give top 0.4, and with bottom 0.8 and fy 0.25 the pixel becomes 0.5.
        const F4 top = a + (b - a) * fx;
        const F4 bottom = c + (d - c) * fx;
        out[x] = Unpacked(pixel::Bytes4(top + (bottom - top) * fy));
      }
    }
  });

  Store(*tex, newColors, newWidth, newHeight, "ScaleBilinear");
}

TextureUtility::TexturePtr TextureUtility::LoadTexture(const std::string& filePath) {
  std::error_code ec;
  // The error_code overload does not throw when the lookup fails. An empty path, a directory or a
  // missing file gives none without a log line.
  if (filePath.empty() || !std::filesystem::is_regular_file(filePath, ec)) return nullptr;
  std::ifstream in(filePath, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The buffer iterators bypass the stream's own state flags, so what this test catches is a file
  // that could not be opened.
  if (!in.good() && !in.eof()) {
    eng::Log::Error("TextureUtility.LoadTexture: cannot read " + filePath);
    return nullptr;
  }
  auto tex = Texture2D::Create(2, 2, TextureFormat::ARGB32, false);
  if (!tex) return nullptr;
  if (!tex->LoadImage(bytes)) {
    eng::Log::Error("TextureUtility.LoadTexture: " + filePath + ": " + tex->lastError());
    return nullptr;
  }
  return tex;
}

TextureUtility::TexturePtr TextureUtility::CopyCompress(const TexturePtr& tex, int format) {
  const Texture2D& src = Source(tex, "CopyCompress");
  // Checked before the cast below, so Create is not handed an unknown code.
  if (!eng::IsKnownTextureFormat(format)) Bad("CopyCompress: format " + std::to_string(format) + " is not a texture format");
  auto t = Texture2D::Create(src.width(), src.height(), static_cast<TextureFormat>(format), false);
  if (!t) Bad("CopyCompress: the copy of texture '" + src.name() + "' cannot be made");
  // SetPixels32 applies the new format's channel rules itself, so Apply is enough and Commit is
  // not needed.
  t->SetPixels32(src.pixels());
  t->Apply();
  return t;
}

TextureUtility::TexturePtr TextureUtility::Copy(const TexturePtr& tex) {
  // Only size and format are read, so an unreadable texture is accepted here, unlike in the
  // filters.
  if (!tex || !tex->IsAlive()) Bad("Copy: tex is none");
  return Blank(*tex);
}

namespace {

// A filter over whole pixels: out[i] = f(in[i]).
template <class F>
std::shared_ptr<Texture2D> PerPixel(const TextureUtility::TexturePtr& tex, const char* op, int maxThreads, F f) {
  const Texture2D& src = Source(tex, op);
  auto dst = Blank(src);
  const int w = src.width(), h = src.height();
  const Color32* in = src.pixels().data();
  Color32* out = dst->mutablePixels().data();
  // All slices share f and may call it at the same moment, so a filter passed in must not keep
  // changing state.
  ForRows(h, maxThreads, [&](int y0, int y1) {
    // Whole rows form one run of indices: y0 2 and y1 4 in a texture 100 wide cover pixels 200 to
    // 399.
    const size_t end = static_cast<size_t>(y1) * static_cast<size_t>(w);
    for (size_t i = static_cast<size_t>(y0) * static_cast<size_t>(w); i < end; ++i) out[i] = f(in[i]);
  });
  Commit(*dst);
  return dst;
}

// A 3 x 3 convolution of r, g, b over the inner pixels, written one pixel down and left; alpha 1.
template <class K>
std::shared_ptr<Texture2D> Convolve(const TextureUtility::TexturePtr& tex, const char* op, int maxThreads, K kernel) {
  const Texture2D& src = Source(tex, op);
  auto dst = Blank(src);
  const int w = src.width(), h = src.height();
  // Without an inner pixel there is nothing to compute, and the caller gets the blank texture, not
  // a copy of the source.
  if (w < 3 || h < 3) {
    Commit(*dst);
    return dst;
  }
  const Color32* in = src.pixels().data();
  Color32* out = dst->mutablePixels().data();
  // Inner rows 1 .. h-2.
  ForRows(h - 2, maxThreads, [&](int r0, int r1) {
    const float* unit = kUnit.data();
    // ForRows counts inner rows from 0, hence the + 1: five rows give y from 1 to 3, so y - 1 and
    // y + 1 always exist.
    for (int y = r0 + 1; y < r1 + 1; ++y) {
      const Color32* rows[3] = {in + static_cast<size_t>(y - 1) * w, in + static_cast<size_t>(y) * w,
                                in + static_cast<size_t>(y + 1) * w};
      // The result for source pixel (1, 1) lands at (0, 0), so the two top rows and the two
      // rightmost columns stay as Blank made them. Slices still do not collide, because each
      // source row maps to one output row.
      Color32* o = out + static_cast<size_t>(y - 1) * w;
      for (int x = 1; x <= w - 2; ++x) {
        float r = 0, g = 0, b = 0;
        for (int dy = 0; dy < 3; ++dy) {
          for (int dx = 0; dx < 3; ++dx) {
            const float k = kernel[dy][dx];
            const Color32 p = rows[dy][x - 1 + dx];
            r += k * unit[p.r];
            g += k * unit[p.g];
            b += k * unit[p.b];
          }
        }
        o[x - 1] = kernel.Finish(r, g, b);
      }
    }
  });
  Commit(*dst);
  return dst;
}

// The weights add up to 16 and Finish divides by 16, so a flat area keeps its colour: nine samples
// of 0.5 sum to 8 and come out as 0.5. Changing a weight means changing that divisor too.
struct SoftKernel {
  float k[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
  const float* operator[](int i) const { return k[i]; }
  static Color32 Finish(float r, float g, float b) {
    const float s = 1.0f / 16.0f;
    return {Byte(std::clamp(s * r, 0.0f, 1.0f)), Byte(std::clamp(s * g, 0.0f, 1.0f)), Byte(std::clamp(s * b, 0.0f, 1.0f)), 255};
  }
};

struct SharpKernel {
  float k[3][3] = {{-1, -1, -1}, {-1, 9, -1}, {-1, -1, -1}};
  const float* operator[](int i) const { return k[i]; }
  static Color32 Finish(float r, float g, float b) {
    return {Byte(std::clamp(r, 0.0f, 1.0f)), Byte(std::clamp(g, 0.0f, 1.0f)), Byte(std::clamp(b, 0.0f, 1.0f)), 255};
  }
};

}  // namespace

TextureUtility::TexturePtr TextureUtility::SetSepia(const TexturePtr& tex, int maxThreads) {
  return PerPixel(tex, "SetSepia", maxThreads, [](Color32 p) {
    // The three weights add up to 1, so gray stays within 0..1 and white becomes (1, 0.95, 0.82).
    // Alpha is carried over here, while grayscale and negative set it to 255.
    const float gray = 0.299f * kUnit[p.r] + 0.587f * kUnit[p.g] + 0.114f * kUnit[p.b];
    return Color32{Byte(gray), Byte(0.95f * gray), Byte(0.82f * gray), p.a};
  });
}

TextureUtility::TexturePtr TextureUtility::SetGrayscale(const TexturePtr& tex, int maxThreads) {
  return PerPixel(tex, "SetGrayscale", maxThreads, [](Color32 p) {
    // A plain mean without brightness weights: pure red gives one third, stored as 85 in all three
    // channels.
    const uint8_t avg = Byte((kUnit[p.r] + kUnit[p.g] + kUnit[p.b]) / 3.0f);
    return Color32{avg, avg, avg, 255};
  });
}

TextureUtility::TexturePtr TextureUtility::SetNegative(const TexturePtr& tex, int maxThreads) {
  return PerPixel(tex, "SetNegative", maxThreads, [](Color32 p) {
    // A channel value of 200 becomes 55.
    return Color32{Byte(1.0f - kUnit[p.r]), Byte(1.0f - kUnit[p.g]), Byte(1.0f - kUnit[p.b]), 255};
  });
}

TextureUtility::TexturePtr TextureUtility::SetFoggy(const TexturePtr& tex, int maxThreads) {
  const Texture2D& src = Source(tex, "SetFoggy");
  auto dst = Blank(src);
  const int w = src.width(), h = src.height();
  // Only inner pixels are written. The one-pixel border, and the whole of a texture smaller than 3
  // x 3, stay as Blank made them.
  if (w >= 3 && h >= 3) {
    const Color32* in = src.pixels().data();
    Color32* out = dst->mutablePixels().data();
    // One draw per pixel; each slice draws from a generator of its own, seeded from one draw of
    // the device's entropy.
    std::random_device device;
    const uint64_t seed = (static_cast<uint64_t>(device()) << 32) ^ device();
    ForRows(h - 2, maxThreads, [&](int r0, int r1) {
      // Mixing in the slice's first row gives each slice its own sequence. The multiplier is odd,
      // so different rows stay different even after the cut to 32 bits. With a fresh seed for
      // every call, two runs on one texture generally differ.
      std::mt19937 rng(static_cast<uint32_t>(seed ^ (static_cast<uint64_t>(r0) * 0x9E3779B97F4A7C15ull)));
      std::uniform_int_distribution<int> draw(0, 123455);
      for (int y = r0 + 1; y < r1 + 1; ++y) {
        for (int x = 1; x <= w - 2; ++x) {
          // A shift of 0 to 18, used for both x and y, so the sample lies on the diagonal up and
          // to the right: a draw of 5 at (10, 20) reads (15, 25). Near the right and top edges it
          // is capped to the last column or row.
          const int d = draw(rng) % 19;
          const int sx = std::min(x + d, w - 1), sy = std::min(y + d, h - 1);
          out[static_cast<size_t>(y) * w + x] = in[static_cast<size_t>(sy) * w + sx];
        }
      }
    });
  }
  Commit(*dst);
  return dst;
}

TextureUtility::TexturePtr TextureUtility::SetSoft(const TexturePtr& tex, int maxThreads) {
  return Convolve(tex, "SetSoft", maxThreads, SoftKernel{});
}

TextureUtility::TexturePtr TextureUtility::SetSharp(const TexturePtr& tex, int maxThreads) {
  return Convolve(tex, "SetSharp", maxThreads, SharpKernel{});
}

TextureUtility::TexturePtr TextureUtility::SetRelief(const TexturePtr& tex, int maxThreads) {
  const Texture2D& src = Source(tex, "SetRelief");
  auto dst = Blank(src);
  const int w = src.width(), h = src.height();
  // Each pixel is compared with its upper right neighbour, so the last column and the top row,
  // which have none, stay as Blank made them.
  if (w >= 2 && h >= 2) {
    const Color32* in = src.pixels().data();
    Color32* out = dst->mutablePixels().data();
    ForRows(h - 1, maxThreads, [&](int y0, int y1) {
      const float* unit = kUnit.data();
      // Equal values give 0.5, a middle gray. A p of 1 with a q of 0 gives 1.5, capped to 1; a p
      // of 0 with a q of 0.8 gives -0.3, which fabs folds back to 0.3, so no lower clamp is
      // needed.
      auto channel = [&](uint8_t p, uint8_t q) { return Byte(std::min(1.0f, std::fabs(unit[p] - unit[q] + 0.5f))); };
      for (int y = y0; y < y1; ++y) {
        const Color32* row = in + static_cast<size_t>(y) * w;
        const Color32* up = row + w;
        Color32* o = out + static_cast<size_t>(y) * w;
        for (int x = 0; x <= w - 2; ++x) {
          const Color32 p = row[x], q = up[x + 1];
          o[x] = {channel(p.r, q.r), channel(p.g, q.g), channel(p.b, q.b), 255};
        }
      }
    });
  }
  Commit(*dst);
  return dst;
}

TextureUtility::TexturePtr TextureUtility::SetPixelate(const TexturePtr& tex, int size, int maxThreads) {
  const Texture2D& src = Source(tex, "SetPixelate");
  if (size < 1) Bad("SetPixelate: size must be at least 1, got " + std::to_string(size));
  auto dst = Blank(src);
  const int w = src.width(), h = src.height();
  if (w > 0 && h > 0) {
    // A block larger than the texture is one block.
    const int block = std::min(size, std::max(w, h));
    // Taken from the requested size, not from the capped block: size 10 on a 4 x 4 texture gives
    // block 4 but half 5, so the sample is capped to pixel (3, 3).
    const int half = size / 2;
    // Rounded up so that a partial row of blocks counts: 10 rows in blocks of 4 make 3.
    const int rowsOfBlocks = (h + block - 1) / block;
    const Color32* in = src.pixels().data();
    Color32* out = dst->mutablePixels().data();
    // The slices count rows of blocks, not pixel rows, so one block is never shared between
    // threads.
    ForRows(rowsOfBlocks, maxThreads, [&](int b0, int b1) {
      for (int bi = b0; bi < b1; ++bi) {
        const int by = bi * block;
        // The whole block takes the colour near its middle. With 10 rows and size 4, the last
        // block starts at row 8 and would sample row 10, so it uses row 9.
        const int sy = static_cast<int>(std::min<int64_t>(int64_t{by} + half, h - 1));
        const int yEnd = std::min(by + block, h);
        // The first row of the blocks, then copies of it.
        Color32* first = out + static_cast<size_t>(by) * w;
        for (int bx = 0; bx < w; bx += block) {
          const int sx = static_cast<int>(std::min<int64_t>(int64_t{bx} + half, w - 1));
          std::fill(first + bx, first + std::min(bx + block, w), in[static_cast<size_t>(sy) * w + sx]);
        }
        // Every pixel row of a block row is identical, so the finished first row can be copied;
        // the same slice has just filled it.
        for (int y = by + 1; y < yEnd; ++y) std::memcpy(out + static_cast<size_t>(y) * w, first, static_cast<size_t>(w) * sizeof(Color32));
      }
    });
  }
  Commit(*dst);
  return dst;
}

}  // namespace uikit
