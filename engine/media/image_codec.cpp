#include "engine/media/image_codec.h"

// libjpeg's headers need size_t and FILE declared first.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <memory>
#include <new>

// Both libraries report errors by longjmp. Each function below that calls them keeps its state in
// one heap object made before setjmp, and between setjmp and the library calls it creates no object
// with a destructor, so a jump skips nothing that needs cleaning up.

namespace eng {
namespace {

void SetError(std::string* error, const char* text) {
  if (error) *error = text;
}

int BytesPerPixel(PixelLayout layout) { return static_cast<int>(layout); }

// The stride of a view, with 0 meaning packed rows; 0 for a view that cannot be used.
std::ptrdiff_t CheckView(const ImageView& v, std::string* error) {
  if (!v.pixels || v.width <= 0 || v.height <= 0) {
    SetError(error, "the image is empty");
    return 0;
  }
  const int bpp = BytesPerPixel(v.layout);
  if (bpp != 1 && bpp != 3 && bpp != 4) {
    SetError(error, "unknown pixel layout");
    return 0;
  }
  if (v.width > INT_MAX / bpp) {
    SetError(error, "the image is too wide");
    return 0;
  }
  const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(v.width) * bpp;
  const std::ptrdiff_t stride = v.stride == 0 ? row : v.stride;
  if ((stride < 0 ? -stride : stride) < row || stride > INT_MAX || stride < -INT_MAX) {
    SetError(error, "the row stride does not fit the width");
    return 0;
  }
  return stride;
}

// ---- PNG ----

// Reads the header into `image`; on failure the image is freed and `error` set.
bool PngBegin(png_image& image, std::span<const uint8_t> bytes, std::string* error) {
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return true;
  SetError(error, image.message);
  png_image_free(&image);
  return false;
}

std::optional<ImageInfo> PngInfo(std::span<const uint8_t> bytes, std::string* error) {
  png_image image;
  if (!PngBegin(image, bytes, error)) return std::nullopt;
  png_image_free(&image);
  if (image.width > INT_MAX || image.height > INT_MAX) {
    SetError(error, "the image is too large");
    return std::nullopt;
  }
  return ImageInfo{ImageKind::PNG, static_cast<int>(image.width), static_cast<int>(image.height),
                   (image.format & PNG_FORMAT_FLAG_ALPHA) != 0};
}

bool PngDecode(std::span<const uint8_t> bytes, const MutableImageView& out, std::ptrdiff_t stride, std::string* error) {
  png_image image;
  if (!PngBegin(image, bytes, error)) return false;
  if (image.width != static_cast<png_uint_32>(out.width) || image.height != static_cast<png_uint_32>(out.height)) {
    png_image_free(&image);
    SetError(error, "the pixels given do not have the picture's size");
    return false;
  }
  const bool fileAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  switch (out.layout) {
    case PixelLayout::Gray8: image.format = PNG_FORMAT_GRAY; break;
    case PixelLayout::RGB8: image.format = PNG_FORMAT_RGB; break;
    case PixelLayout::RGBA8: image.format = PNG_FORMAT_RGBA; break;
  }
  // libpng wants the lowest address; for a negative stride that is the bottom row.
  uint8_t* buffer = stride > 0 ? out.pixels : out.pixels + static_cast<std::ptrdiff_t>(out.height - 1) * stride;
  const png_color black{0, 0, 0};
  const bool dropsAlpha = fileAlpha && out.layout != PixelLayout::RGBA8;
  if (!png_image_finish_read(&image, dropsAlpha ? &black : nullptr, buffer, static_cast<png_int_32>(stride), nullptr)) {
    SetError(error, image.message);
    png_image_free(&image);
    return false;
  }
  return true;
}

struct PngWriter {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::vector<uint8_t> out;
  char message[200] = "PNG encoding failed";
  ~PngWriter() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  }
};

void PngWriteData(png_structp png, png_bytep data, size_t n) {
  auto* w = static_cast<PngWriter*>(png_get_io_ptr(png));
  bool failed = false;
  try {
    w->out.insert(w->out.end(), data, data + n);
  } catch (...) {
    failed = true;
  }
  if (failed) png_error(png, "out of memory");
}

void PngFlush(png_structp) {}

void PngError(png_structp png, png_const_charp message) {
  auto* w = static_cast<PngWriter*>(png_get_error_ptr(png));
  std::snprintf(w->message, sizeof w->message, "%s", message ? message : "PNG encoding failed");
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

std::vector<uint8_t> PngEncode(const ImageView& view, std::ptrdiff_t stride, const PngOptions& options, std::string* error) {
  auto w = std::make_unique<PngWriter>();
  w->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, w.get(), PngError, PngWarning);
  if (w->png) w->info = png_create_info_struct(w->png);
  if (!w->png || !w->info) {
    SetError(error, "out of memory");
    return {};
  }
  if (setjmp(png_jmpbuf(w->png))) {
    SetError(error, w->message);
    return {};
  }
  png_set_write_fn(w->png, w.get(), PngWriteData, PngFlush);
  const int colorType = view.layout == PixelLayout::Gray8  ? PNG_COLOR_TYPE_GRAY
                        : view.layout == PixelLayout::RGB8 ? PNG_COLOR_TYPE_RGB
                                                           : PNG_COLOR_TYPE_RGB_ALPHA;
  png_set_IHDR(w->png, w->info, static_cast<png_uint_32>(view.width), static_cast<png_uint_32>(view.height), 8, colorType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // zlib level 3 with the adaptive row filters: about a third of level 6's time for files some 10%
  // larger; the fast setting takes half of that again.
  png_set_compression_level(w->png, options.fast ? 1 : 3);
  png_set_filter(w->png, PNG_FILTER_TYPE_BASE, options.fast ? PNG_FILTER_PAETH : PNG_ALL_FILTERS);
  png_write_info(w->png, w->info);
  for (int y = 0; y < view.height; ++y)
    png_write_row(w->png, view.pixels + static_cast<std::ptrdiff_t>(y) * stride);
  png_write_end(w->png, nullptr);
  return std::move(w->out);
}

// ---- JPEG ----

// A progressive file may hold any number of scans, each a pass over the whole picture; a few
// hundred is far beyond any real encoder's output.
constexpr int kMaxJpegScans = 500;
// Recoverable damage (each bad segment is one warning) is decoded as the library repairs it, up to
// this many times.
constexpr int kMaxJpegWarnings = 1000;

struct JpegErrorManager {
  jpeg_error_mgr base;  // first: libjpeg hands back a pointer to it
  std::jmp_buf jump;
  int warnings;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void JpegFail(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  std::longjmp(e->jump, 1);
}

void JpegErrorExit(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, e->message);
  JpegFail(cinfo);
}

void JpegEmitMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;  // trace output
  auto* e = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  if (++e->warnings > kMaxJpegWarnings) {
    std::snprintf(e->message, sizeof e->message, "the data is damaged in more than %d places", kMaxJpegWarnings);
    JpegFail(cinfo);
  }
}

void JpegOutputMessage(j_common_ptr) {}

void JpegProgress(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kMaxJpegScans) {
    auto* e = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    std::snprintf(e->message, sizeof e->message, "more than %d scans", kMaxJpegScans);
    JpegFail(cinfo);
  }
}

void InitErrors(JpegErrorManager& e) {
  jpeg_std_error(&e.base);
  e.base.error_exit = JpegErrorExit;
  e.base.emit_message = JpegEmitMessage;
  e.base.output_message = JpegOutputMessage;
  e.warnings = 0;
  std::snprintf(e.message, sizeof e.message, "JPEG decoding failed");
}

struct JpegDecoder {
  jpeg_decompress_struct cinfo;
  JpegErrorManager err;
  jpeg_progress_mgr progress;
  bool created = false;
  std::vector<uint8_t> row;  // one CMYK row
  JpegDecoder() {
    std::memset(&cinfo, 0, sizeof cinfo);
    std::memset(&progress, 0, sizeof progress);
  }
  ~JpegDecoder() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

// One CMYK row to the layout. Adobe's files (the usual kind) store the inks inverted.
void CmykToLayout(const uint8_t* cmyk, uint8_t* dst, int width, PixelLayout layout, bool inverted) {
  for (int x = 0; x < width; ++x) {
    int c = cmyk[4 * x], m = cmyk[4 * x + 1], y = cmyk[4 * x + 2], k = cmyk[4 * x + 3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    const auto r = static_cast<uint8_t>((c * k + 127) / 255);
    const auto g = static_cast<uint8_t>((m * k + 127) / 255);
    const auto b = static_cast<uint8_t>((y * k + 127) / 255);
    switch (layout) {
      case PixelLayout::Gray8:
        dst[x] = static_cast<uint8_t>((r * 299 + g * 587 + b * 114 + 500) / 1000);
        break;
      case PixelLayout::RGB8:
        dst[3 * x] = r;
        dst[3 * x + 1] = g;
        dst[3 * x + 2] = b;
        break;
      case PixelLayout::RGBA8:
        dst[4 * x] = r;
        dst[4 * x + 1] = g;
        dst[4 * x + 2] = b;
        dst[4 * x + 3] = 255;
        break;
    }
  }
}

// Reads the header into `info`; with `out`, decodes the pixels into it too.
bool JpegRun(std::span<const uint8_t> bytes, ImageInfo& info, const MutableImageView* out, std::ptrdiff_t stride,
             std::string* error) {
  auto d = std::make_unique<JpegDecoder>();
  InitErrors(d->err);
  d->cinfo.err = &d->err.base;
  if (setjmp(d->err.jump)) {
    SetError(error, d->err.message);
    return false;
  }
  jpeg_create_decompress(&d->cinfo);
  d->created = true;
  d->progress.progress_monitor = JpegProgress;
  d->cinfo.progress = &d->progress;
  jpeg_mem_src(&d->cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  if (jpeg_read_header(&d->cinfo, TRUE) != JPEG_HEADER_OK) {
    SetError(error, "no picture in the JPEG data");
    return false;
  }
  if (d->cinfo.image_width > INT_MAX || d->cinfo.image_height > INT_MAX) {
    SetError(error, "the image is too large");
    return false;
  }
  info = {ImageKind::JPEG, static_cast<int>(d->cinfo.image_width), static_cast<int>(d->cinfo.image_height), false};
  if (!out) return true;
  if (info.width != out->width || info.height != out->height) {
    SetError(error, "the pixels given do not have the picture's size");
    return false;
  }

  const bool cmyk = d->cinfo.jpeg_color_space == JCS_CMYK || d->cinfo.jpeg_color_space == JCS_YCCK;
  if (cmyk) {
    d->cinfo.out_color_space = JCS_CMYK;
  } else {
    switch (out->layout) {
      case PixelLayout::Gray8: d->cinfo.out_color_space = JCS_GRAYSCALE; break;
      case PixelLayout::RGB8: d->cinfo.out_color_space = JCS_EXT_RGB; break;
      case PixelLayout::RGBA8: d->cinfo.out_color_space = JCS_EXT_RGBA; break;
    }
  }
  // Whole-picture buffers (progressive files) beyond a few bytes per pixel mean a forged header;
  // without a backing store the library then fails instead of allocating.
  d->cinfo.mem->max_memory_to_use =
      static_cast<long>(std::min<uint64_t>((uint64_t{64} << 20) + uint64_t(info.width) * uint64_t(info.height) * 16, LONG_MAX));
  jpeg_start_decompress(&d->cinfo);
  if (d->cinfo.output_width != d->cinfo.image_width || d->cinfo.output_height != d->cinfo.image_height) {
    SetError(error, "unexpected output size");
    return false;
  }
  if (cmyk) d->row.resize(static_cast<size_t>(info.width) * 4);
  while (d->cinfo.output_scanline < d->cinfo.output_height) {
    uint8_t* dst = out->pixels + static_cast<std::ptrdiff_t>(d->cinfo.output_scanline) * stride;
    JSAMPROW row = cmyk ? d->row.data() : dst;
    if (jpeg_read_scanlines(&d->cinfo, &row, 1) != 1) {
      SetError(error, "the JPEG data ends early");
      return false;
    }
    if (cmyk) CmykToLayout(d->row.data(), dst, info.width, out->layout, d->cinfo.saw_Adobe_marker);
  }
  return true;
}

struct JpegEncoder {
  jpeg_compress_struct cinfo;
  JpegErrorManager err;
  bool created = false;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  JpegEncoder() { std::memset(&cinfo, 0, sizeof cinfo); }
  ~JpegEncoder() {
    if (created) jpeg_destroy_compress(&cinfo);
    std::free(buffer);
  }
};

std::vector<uint8_t> JpegEncode(const ImageView& view, std::ptrdiff_t stride, int quality, std::string* error) {
  auto e = std::make_unique<JpegEncoder>();
  InitErrors(e->err);
  std::snprintf(e->err.message, sizeof e->err.message, "JPEG encoding failed");
  e->cinfo.err = &e->err.base;
  if (setjmp(e->err.jump)) {
    SetError(error, e->err.message);
    return {};
  }
  jpeg_create_compress(&e->cinfo);
  e->created = true;
  jpeg_mem_dest(&e->cinfo, &e->buffer, &e->size);
  e->cinfo.image_width = static_cast<JDIMENSION>(view.width);
  e->cinfo.image_height = static_cast<JDIMENSION>(view.height);
  switch (view.layout) {
    case PixelLayout::Gray8:
      e->cinfo.input_components = 1;
      e->cinfo.in_color_space = JCS_GRAYSCALE;
      break;
    case PixelLayout::RGB8:
      e->cinfo.input_components = 3;
      e->cinfo.in_color_space = JCS_RGB;
      break;
    case PixelLayout::RGBA8:
      e->cinfo.input_components = 4;
      e->cinfo.in_color_space = JCS_EXT_RGBA;
      break;
  }
  jpeg_set_defaults(&e->cinfo);
  jpeg_set_quality(&e->cinfo, quality, TRUE);
  if (quality >= 90 && e->cinfo.num_components > 1) {
    e->cinfo.comp_info[0].h_samp_factor = 1;
    e->cinfo.comp_info[0].v_samp_factor = 1;
  }
  jpeg_start_compress(&e->cinfo, TRUE);
  while (e->cinfo.next_scanline < e->cinfo.image_height) {
    // libjpeg's row type is not const; it only reads the rows.
    JSAMPROW row = const_cast<uint8_t*>(view.pixels + static_cast<std::ptrdiff_t>(e->cinfo.next_scanline) * stride);
    jpeg_write_scanlines(&e->cinfo, &row, 1);
  }
  jpeg_finish_compress(&e->cinfo);
  return std::vector<uint8_t>(e->buffer, e->buffer + e->size);
}

}  // namespace

ImageKind DetectImageKind(std::span<const uint8_t> b) {
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (b.size() >= 8 && std::memcmp(b.data(), kPng, 8) == 0) return ImageKind::PNG;
  if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return ImageKind::JPEG;
  return ImageKind::Unknown;
}

std::optional<ImageInfo> ReadImageInfo(std::span<const uint8_t> bytes, std::string* error) {
  try {
    switch (DetectImageKind(bytes)) {
      case ImageKind::PNG:
        return PngInfo(bytes, error);
      case ImageKind::JPEG: {
        ImageInfo info;
        if (!JpegRun(bytes, info, nullptr, 0, error)) return std::nullopt;
        return info;
      }
      case ImageKind::Unknown:
        break;
    }
    SetError(error, "not a PNG or JPEG image");
  } catch (const std::bad_alloc&) {
    SetError(error, "out of memory");
  }
  return std::nullopt;
}

bool CheckImageLimits(const ImageInfo& info, const ImageLimits& limits, std::string* error) {
  if (info.width <= 0 || info.height <= 0 || info.width > limits.maxDimension || info.height > limits.maxDimension) {
    if (error)
      *error = "image size " + std::to_string(info.width) + " x " + std::to_string(info.height) +
               " is out of range (1 to " + std::to_string(limits.maxDimension) + " per side)";
    return false;
  }
  const uint64_t pixels = uint64_t(info.width) * uint64_t(info.height);
  if (pixels > limits.maxPixels) {
    if (error)
      *error = "image size " + std::to_string(info.width) + " x " + std::to_string(info.height) + " has more than " +
               std::to_string(limits.maxPixels) + " pixels";
    return false;
  }
  return true;
}

bool DecodeImageInto(std::span<const uint8_t> bytes, const MutableImageView& out, std::string* error) {
  const std::ptrdiff_t stride = CheckView(out, error);
  if (stride == 0) return false;
  try {
    switch (DetectImageKind(bytes)) {
      case ImageKind::PNG:
        return PngDecode(bytes, out, stride, error);
      case ImageKind::JPEG: {
        ImageInfo info;
        return JpegRun(bytes, info, &out, stride, error);
      }
      case ImageKind::Unknown:
        break;
    }
    SetError(error, "not a PNG or JPEG image");
  } catch (const std::bad_alloc&) {
    SetError(error, "out of memory");
  }
  return false;
}

std::optional<DecodedImage> DecodeImage(std::span<const uint8_t> bytes, PixelLayout layout, const ImageLimits& limits,
                                        std::string* error) {
  auto info = ReadImageInfo(bytes, error);
  if (!info || !CheckImageLimits(*info, limits, error)) return std::nullopt;
  DecodedImage image;
  image.info = *info;
  image.layout = layout;
  try {
    image.pixels.resize(static_cast<size_t>(info->width) * static_cast<size_t>(info->height) *
                        static_cast<size_t>(BytesPerPixel(layout)));
  } catch (const std::bad_alloc&) {
    SetError(error, "out of memory");
    return std::nullopt;
  }
  if (!DecodeImageInto(bytes, {image.pixels.data(), info->width, info->height, 0, layout}, error)) return std::nullopt;
  return image;
}

std::vector<uint8_t> EncodePng(const ImageView& image, const PngOptions& options, std::string* error) {
  const std::ptrdiff_t stride = CheckView(image, error);
  if (stride == 0) return {};
  try {
    return PngEncode(image, stride, options, error);
  } catch (const std::bad_alloc&) {
    SetError(error, "out of memory");
    return {};
  }
}

std::vector<uint8_t> EncodeJpeg(const ImageView& image, int quality, std::string* error) {
  const std::ptrdiff_t stride = CheckView(image, error);
  if (stride == 0) return {};
  try {
    return JpegEncode(image, stride, std::clamp(quality, 1, 100), error);
  } catch (const std::bad_alloc&) {
    SetError(error, "out of memory");
    return {};
  }
}

}  // namespace eng
