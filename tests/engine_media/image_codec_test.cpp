#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/media/image_codec.h"

namespace {

using eng::ImageKind;
using eng::PixelLayout;

// A picture whose pixel (x, y) (y = 0 at the top) encodes its coordinates, in any layout.
std::vector<uint8_t> Pattern(int w, int h, PixelLayout layout) {
  const int bpp = static_cast<int>(layout);
  std::vector<uint8_t> p(static_cast<size_t>(w) * h * bpp);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < bpp; ++c) p[(static_cast<size_t>(y) * w + x) * bpp + c] = uint8_t(x * 20 + y * 3 + c * 60);
  return p;
}

TEST(ImageCodec, PngRoundTripsEveryLayoutTopDownAndBottomUp) {
  for (PixelLayout layout : {PixelLayout::Gray8, PixelLayout::RGB8, PixelLayout::RGBA8}) {
    for (bool bottomUp : {false, true}) {
      SCOPED_TRACE(std::to_string(int(layout)) + (bottomUp ? " bottom-up" : " top-down"));
      const int w = 7, h = 5, bpp = int(layout);
      const auto pixels = Pattern(w, h, layout);
      // The same picture stored with its rows reversed and a padded stride.
      const std::ptrdiff_t stride = w * bpp + 3;
      std::vector<uint8_t> stored(static_cast<size_t>(stride) * h, 0xEE);
      for (int y = 0; y < h; ++y)
        std::copy_n(&pixels[size_t(y) * w * bpp], w * bpp, &stored[size_t(bottomUp ? h - 1 - y : y) * stride]);
      const eng::ImageView view{bottomUp ? &stored[size_t(h - 1) * stride] : stored.data(), w, h,
                                bottomUp ? -stride : stride, layout};
      std::string error;
      const auto png = eng::EncodePng(view, {}, &error);
      ASSERT_FALSE(png.empty()) << error;
      EXPECT_EQ(eng::DetectImageKind(png), ImageKind::PNG);

      auto info = eng::ReadImageInfo(png, &error);
      ASSERT_TRUE(info) << error;
      EXPECT_EQ(info->width, w);
      EXPECT_EQ(info->height, h);
      EXPECT_EQ(info->hasAlpha, layout == PixelLayout::RGBA8);

      auto back = eng::DecodeImage(png, layout, {}, &error);
      ASSERT_TRUE(back) << error;
      EXPECT_EQ(back->pixels, pixels);
      // Fast compression gives the same pixels.
      const auto fast = eng::EncodePng(view, {.fast = true});
      auto fastBack = eng::DecodeImage(fast, layout);
      ASSERT_TRUE(fastBack);
      EXPECT_EQ(fastBack->pixels, pixels);
    }
  }
}

TEST(ImageCodec, DecodingConvertsBetweenLayouts) {
  // RGBA with half-transparent pixels: to RGB it is composed onto black; to RGBA from RGB it is opaque.
  const std::vector<uint8_t> rgba = {200, 100, 50, 255, 200, 100, 50, 0, 200, 100, 50, 128, 10, 20, 30, 255};
  const auto png = eng::EncodePng({rgba.data(), 2, 2, 0, PixelLayout::RGBA8});
  auto rgb = eng::DecodeImage(png, PixelLayout::RGB8);
  ASSERT_TRUE(rgb);
  ASSERT_EQ(rgb->pixels.size(), 12u);
  EXPECT_EQ((std::vector<uint8_t>(rgb->pixels.begin(), rgb->pixels.begin() + 6)), (std::vector<uint8_t>{200, 100, 50, 0, 0, 0}));
  // Half of 200 over black, composed in linear light (so above 100).
  EXPECT_GT(rgb->pixels[6], 100);
  EXPECT_LT(rgb->pixels[6], 200);

  const auto rgbPng = eng::EncodePng({rgba.data(), 1, 1, 0, PixelLayout::RGB8});
  auto opaque = eng::DecodeImage(rgbPng, PixelLayout::RGBA8);
  ASSERT_TRUE(opaque);
  EXPECT_EQ(opaque->pixels, (std::vector<uint8_t>{200, 100, 50, 255}));
}

TEST(ImageCodec, JpegRoundTripIsCloseAndOpaque) {
  const int w = 32, h = 24;
  std::vector<uint8_t> rgba(size_t(w) * h * 4);
  for (size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = 180;
    rgba[i + 1] = 60;
    rgba[i + 2] = 90;
    rgba[i + 3] = 7;
  }
  for (int quality : {40, 95}) {
    SCOPED_TRACE(quality);
    std::string error;
    const auto jpg = eng::EncodeJpeg({rgba.data(), w, h, 0, PixelLayout::RGBA8}, quality, &error);
    ASSERT_FALSE(jpg.empty()) << error;
    EXPECT_EQ(eng::DetectImageKind(jpg), ImageKind::JPEG);
    auto info = eng::ReadImageInfo(jpg);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->kind, ImageKind::JPEG);
    EXPECT_EQ(info->width, w);
    EXPECT_FALSE(info->hasAlpha);
    auto back = eng::DecodeImage(jpg, PixelLayout::RGBA8, {}, &error);
    ASSERT_TRUE(back) << error;
    for (size_t i = 0; i < back->pixels.size(); i += 4) {
      ASSERT_NEAR(back->pixels[i], 180, 4) << i;
      ASSERT_NEAR(back->pixels[i + 1], 60, 4) << i;
      ASSERT_NEAR(back->pixels[i + 2], 90, 4) << i;
      ASSERT_EQ(back->pixels[i + 3], 255) << i;
    }
    auto gray = eng::DecodeImage(jpg, PixelLayout::Gray8);
    ASSERT_TRUE(gray);
    EXPECT_EQ(gray->pixels.size(), size_t(w) * h);
  }
  // A grey JPEG decodes to RGBA with equal channels.
  const std::vector<uint8_t> g(64, 77);
  auto grey = eng::DecodeImage(eng::EncodeJpeg({g.data(), 8, 8, 0, PixelLayout::Gray8}, 90), PixelLayout::RGBA8);
  ASSERT_TRUE(grey);
  EXPECT_NEAR(grey->pixels[0], 77, 2);
  EXPECT_EQ(grey->pixels[0], grey->pixels[1]);
  EXPECT_EQ(grey->pixels[3], 255);
}

TEST(ImageCodec, LimitsAreCheckedOnTheHeaderAlone) {
  const std::vector<uint8_t> px(4 * 300 * 200, 9);
  const auto png = eng::EncodePng({px.data(), 300, 200, 0, PixelLayout::RGBA8});
  std::string error;
  EXPECT_FALSE(eng::DecodeImage(png, PixelLayout::RGBA8, {.maxDimension = 299, .maxPixels = 1u << 30}, &error));
  EXPECT_NE(error.find("300 x 200"), std::string::npos) << error;
  EXPECT_FALSE(eng::DecodeImage(png, PixelLayout::RGBA8, {.maxDimension = 1000, .maxPixels = 59999}, &error));
  EXPECT_NE(error.find("59999 pixels"), std::string::npos) << error;
  EXPECT_TRUE(eng::DecodeImage(png, PixelLayout::RGBA8, {.maxDimension = 300, .maxPixels = 60000}));
}

TEST(ImageCodec, BadInputAndBadViewsFailWithAReason) {
  const std::vector<uint8_t> px(4 * 4 * 4, 1);
  const auto png = eng::EncodePng({px.data(), 4, 4, 0, PixelLayout::RGBA8});
  const auto jpg = eng::EncodeJpeg({px.data(), 4, 4, 0, PixelLayout::RGBA8});
  std::vector<uint8_t> out(4 * 4 * 4);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    eng::MutableImageView view;
  };
  const std::vector<Case> cases = {
      {"empty", {}, {out.data(), 4, 4, 0}},
      {"not an image", {'G', 'I', 'F', '8'}, {out.data(), 4, 4, 0}},
      {"truncated png", std::vector<uint8_t>(png.begin(), png.begin() + 40), {out.data(), 4, 4, 0}},
      {"jpeg without a frame", {0xFF, 0xD8, 0xFF, 0xD9}, {out.data(), 4, 4, 0}},
      {"png into the wrong size", png, {out.data(), 3, 4, 0}},
      {"jpeg into the wrong size", jpg, {out.data(), 4, 5, 0}},
      {"no pixels", png, {nullptr, 4, 4, 0}},
      {"stride shorter than a row", png, {out.data(), 4, 4, 15}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(eng::DecodeImageInto(c.bytes, c.view, &error));
    EXPECT_FALSE(error.empty());
  }
  std::string error;
  EXPECT_TRUE(eng::EncodePng({nullptr, 1, 1, 0}, {}, &error).empty());
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(eng::EncodeJpeg({px.data(), 0, 4, 0}, 80, &error).empty());
}

// A truncated JPEG is repaired by the library (the missing part is grey) rather than refused, as
// browsers show it; a damaged one within its limits decodes without touching memory outside its
// buffer.
TEST(ImageCodec, TruncatedJpegDecodesWhatIsThere) {
  const auto px = Pattern(64, 64, PixelLayout::RGBA8);
  const auto jpg = eng::EncodeJpeg({px.data(), 64, 64, 0, PixelLayout::RGBA8}, 90);
  const std::vector<uint8_t> half(jpg.begin(), jpg.begin() + static_cast<std::ptrdiff_t>(jpg.size() * 3 / 4));
  std::string error;
  auto back = eng::DecodeImage(half, PixelLayout::RGBA8, {}, &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->info.width, 64);
}

}  // namespace
