// TextureUtility: the scripts' texture toolbox: resizing in place (nearest pixel or bilinear,
// the rows spread over the process's worker pool), loading PNG/JPEG files, JPEG screenshots of the
// drawn screen, copies and filtered copies (sepia, grayscale, negative, fog, soften, sharpen,
// relief, pixelate).
//
// Pixels are read as four floats 0..1 per pixel (the texture keeps 8-bit channels: c / 255) and
// every formula runs in single precision; results are stored rounded to the nearest 8-bit step.
// Pixel (0, 0) is the bottom-left one, index = y * width + x.
//
// Each call keeps its state to itself (no buffers shared between calls), so two scales may run at
// once from different threads; the calling thread works on the last slice and then waits for the
// pool's completion. A texture is not itself guarded: one texture must not be scaled from two
// threads at once.
//
// Bad arguments (no texture, an unreadable one, a size below 1 or beyond the texture limits, a
// pixelate size below 1, an unknown format) throw std::invalid_argument naming the argument; the
// script bindings turn that into a Lua error. LoadTexture answers none for a missing or
// undecodable file (logged).
#pragma once

#include <memory>
#include <string>

#include "engine/math.h"
#include "engine/media/texture2d.h"
#include "engine/routine.h"

namespace uikit {

class TextureUtility {
 public:
  using TexturePtr = std::shared_ptr<eng::Texture2D>;

  TextureUtility() = delete;

  // Resize `tex` in place to newWidth x newHeight and commit the pixels. maxThreads limits the
  // threads used (0: as many as the pool has, plus the caller).
  static void ScalePoint(const TexturePtr& tex, int newWidth, int newHeight, int maxThreads = 0);
  static void ScaleBilinear(const TexturePtr& tex, int newWidth, int newHeight, int maxThreads = 0);
  // How many slices a scale to `newHeight` rows uses with `threads` threads available (0: the pool's).
  static int SliceCount(int newHeight, int threads = 0);

  // A PNG or JPEG file as a texture; none when the file does not exist or cannot be decoded.
  static TexturePtr LoadTexture(const std::string& filePath);

  // A copy of the pixels in `format` (a platform texture format code), committed.
  static TexturePtr CopyCompress(const TexturePtr& tex, int format);
  // A blank texture of the same size and format (the pixels are not copied).
  static TexturePtr Copy(const TexturePtr& tex);

  // Filtered copies; `tex` is unchanged.
  static TexturePtr SetSepia(const TexturePtr& tex, int maxThreads = 0);
  static TexturePtr SetGrayscale(const TexturePtr& tex, int maxThreads = 0);
  static TexturePtr SetNegative(const TexturePtr& tex, int maxThreads = 0);
  static TexturePtr SetFoggy(const TexturePtr& tex, int maxThreads = 0);
  static TexturePtr SetSoft(const TexturePtr& tex, int maxThreads = 0);
  static TexturePtr SetSharp(const TexturePtr& tex, int maxThreads = 0);
  static TexturePtr SetRelief(const TexturePtr& tex, int maxThreads = 0);
  static TexturePtr SetPixelate(const TexturePtr& tex, int size, int maxThreads = 0);

  // Screenshots: at the end of the current frame, the screen's pixels of `rect` (screen pixels,
  // origin bottom-left; the whole screen without one), scaled bilinearly to `size` unless it is
  // (0, 0), written to `path` as a JPEG of quality 100 (replacing any file). The routine runs on
  // the HTTP request manager's object; SaveScreenShotAsync starts it there and returns.
  static void SaveScreenShotAsync(const std::string& path, eng::Vector2 size);
  static void SaveScreenShotAsync(const std::string& path, eng::Rect rect, eng::Vector2 size);
  static eng::Routine SaveScreenShot(std::string path, eng::Vector2 size);
  static eng::Routine SaveScreenShot(std::string path, eng::Rect rect, eng::Vector2 size = {});
  // The capture step itself (what the routine does once the frame is drawn): false with a log line
  // when the screen cannot be read or the file not written.
  static bool WriteScreenShot(const std::string& path, eng::Rect rect, eng::Vector2 size);
};

}  // namespace uikit
