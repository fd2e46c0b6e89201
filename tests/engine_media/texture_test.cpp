#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/media/sprite.h"
#include "engine/media/text_asset.h"
#include "engine/media/texture2d.h"
#include "tests/support/log_capture.h"

namespace {

using eng::Color;
using eng::Color32;
using eng::Texture2D;
using eng::TextureFormat;
using testsupport::LogCapture;

// A texture whose pixel (x, y) encodes its own coordinates.
std::shared_ptr<Texture2D> Coordinates(int w, int h) {
  auto t = Texture2D::Create(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) t->SetPixel32(x, y, {uint8_t(x * 10), uint8_t(y * 10), 7, uint8_t(200 + x)});
  return t;
}

TEST(Texture2D, PngRoundTripKeepsPixelsAndBottomUpOrder) {
  auto t = Coordinates(5, 3);
  const eng::Bytes png = t->EncodeToPNG();
  ASSERT_FALSE(png.empty());
  EXPECT_EQ(eng::DetectImageKind(png), eng::ImageKind::PNG);

  // The file's first row is the picture's top row: our y = height - 1.
  auto file = eng::DecodeImage(png);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->info.width, 5);
  EXPECT_EQ(file->info.height, 3);
  EXPECT_EQ(file->pixels[1], 20);  // green of file row 0 = y 2
  EXPECT_EQ(file->pixels[(2 * 5) * 4 + 1], 0);

  auto back = Texture2D::Create(2, 2, TextureFormat::ARGB32);
  ASSERT_TRUE(back->LoadImage(png));
  EXPECT_EQ(back->width(), 5);
  EXPECT_EQ(back->height(), 3);
  EXPECT_EQ(back->format(), TextureFormat::RGBA32);
  EXPECT_EQ(back->GetPixels32(), t->GetPixels32());
  EXPECT_EQ(back->applyCount(), 1u);
}

TEST(Texture2D, JpegDecodesAsOpaqueRgb) {
  auto t = Texture2D::Create(16, 16);
  for (auto& p : t->mutablePixels()) p = {200, 40, 90, 10};
  const eng::Bytes jpg = t->EncodeToJPG(100);
  ASSERT_EQ(eng::DetectImageKind(jpg), eng::ImageKind::JPEG);
  auto back = Texture2D::Create(1, 1);
  ASSERT_TRUE(back->LoadImage(jpg));
  EXPECT_EQ(back->format(), TextureFormat::RGB24);
  const Color32 p = back->GetPixel32(8, 8);
  EXPECT_NEAR(p.r, 200, 4);
  EXPECT_NEAR(p.g, 40, 4);
  EXPECT_NEAR(p.b, 90, 4);
  EXPECT_EQ(p.a, 255);
}

eng::Bytes PngHeaderClaiming(uint32_t w, uint32_t h) {
  eng::Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (uint32_t v : {w, h})
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
  for (uint8_t v : {8, 6, 0, 0, 0, 0, 0, 0, 0}) b.push_back(v);  // depth, colour type, ..., bogus CRC
  return b;
}

TEST(Texture2D, BadImageDataKeepsTheOldPicture) {
  const eng::Bytes good = Coordinates(4, 4)->EncodeToPNG();
  const std::vector<std::pair<const char*, eng::Bytes>> cases = {
      {"empty", {}},
      {"text", eng::Bytes{'h', 'e', 'l', 'l', 'o'}},
      {"truncated png", eng::Bytes(good.begin(), good.begin() + good.size() / 2)},
      {"huge dimensions", PngHeaderClaiming(100000, 100000)},
      {"jpeg magic only", eng::Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 0}},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    auto t = Coordinates(3, 2);
    const auto before = t->GetPixels32();
    EXPECT_FALSE(t->LoadImage(bytes));
    EXPECT_FALSE(t->lastError().empty());
    EXPECT_EQ(t->width(), 3);
    EXPECT_EQ(t->height(), 2);
    EXPECT_EQ(t->GetPixels32(), before);
  }
}

// Crafted JPEGs that broke the previous decoder (stb) under AddressSanitizer and
// UndefinedBehaviorSanitizer, found by fuzzing it: each must fail cleanly or decode within bounds.
TEST(Texture2D, CraftedJpegsAreRefusedCleanly) {
  const std::vector<std::pair<const char*, eng::Bytes>> cases = {
      // A Huffman table whose code counts add up to more than 256 codes (wrote past a 257-byte table).
      {"huffman counts over 256", {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x11, 0x01, 0xD9, 0xD9}},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    auto t = Coordinates(2, 2);
    EXPECT_FALSE(t->LoadImage(bytes));
    EXPECT_FALSE(t->lastError().empty());
    EXPECT_EQ(t->width(), 2);
  }
}

TEST(Texture2D, PixelCountIsBoundedBySetting) {
  struct Restore {
    uint64_t old = Texture2D::maxPixelCount();
    ~Restore() { Texture2D::SetMaxPixelCount(old); }
  } restore;
  EXPECT_EQ(Texture2D::maxPixelCount(), Texture2D::kDefaultMaxPixelCount);
  const eng::Bytes png = Coordinates(20, 10)->EncodeToPNG();
  Texture2D::SetMaxPixelCount(199);
  LogCapture log;
  auto t = Coordinates(3, 2);
  EXPECT_FALSE(t->LoadImage(png));
  EXPECT_EQ(t->width(), 3);
  EXPECT_EQ(Texture2D::Create(20, 10), nullptr);
  EXPECT_FALSE(t->Resize(200, 1));
  ASSERT_EQ(log.errors().size(), 3u) << log.Joined();
  EXPECT_NE(log.errors()[0].find("more than 199 pixels; refused"), std::string::npos) << log.Joined();
  Texture2D::SetMaxPixelCount(200);
  EXPECT_TRUE(t->LoadImage(png));
  EXPECT_EQ(t->width(), 20);
}

TEST(Texture2D, FormatDecidesWhichChannelsArePresent) {
  auto rgb = Texture2D::Create(1, 1, TextureFormat::RGB24);
  rgb->SetPixel(0, 0, {0.2f, 0.4f, 0.6f, 0.0f});
  EXPECT_EQ(rgb->GetPixel(0, 0).a, 1.0f);
  auto alpha = Texture2D::Create(1, 1, TextureFormat::Alpha8);
  alpha->SetPixel32(0, 0, {1, 2, 3, 40});
  EXPECT_EQ(alpha->GetPixel32(0, 0), (Color32{255, 255, 255, 40}));
  EXPECT_TRUE(eng::IsKnownTextureFormat(4));
  EXPECT_FALSE(eng::IsKnownTextureFormat(6));
}

TEST(Texture2D, ReadsOutsideFollowTheWrapMode) {
  auto t = Coordinates(4, 3);
  t->wrapMode = eng::TextureWrapMode::Repeat;
  EXPECT_EQ(t->GetPixel32(5, -1), t->GetPixel32(1, 2));
  t->wrapMode = eng::TextureWrapMode::Clamp;
  EXPECT_EQ(t->GetPixel32(5, -1), t->GetPixel32(3, 0));
  t->SetPixel32(9, 9, {1, 1, 1, 1});  // ignored
  EXPECT_EQ(t->GetPixels32(), Coordinates(4, 3)->GetPixels32());
}

TEST(Texture2D, NonReadableTextureRefusesPixelAccess) {
  LogCapture log;
  auto t = Coordinates(2, 2);
  t->Apply(false, true);
  EXPECT_FALSE(t->isReadable());
  EXPECT_TRUE(t->GetPixels().empty());
  EXPECT_TRUE(t->EncodeToPNG().empty());
  EXPECT_FALSE(t->SetPixels32(std::vector<Color32>(4)));
  EXPECT_FALSE(log.errors().empty());
}

TEST(Texture2D, SetPixelsChecksTheCountAndResizeClears) {
  auto t = Texture2D::Create(2, 2);
  EXPECT_FALSE(t->SetPixels(std::vector<Color>(3)));
  EXPECT_TRUE(t->SetPixels(std::vector<Color>(4, Color::white())));
  ASSERT_TRUE(t->Resize(3, 1));
  EXPECT_EQ(t->GetPixels32(), std::vector<Color32>(3, Color32{0, 0, 0, 0}));
  EXPECT_EQ(Texture2D::Create(-1, 2), nullptr);
  EXPECT_EQ(Texture2D::Create(Texture2D::kMaxDimension + 1, 1), nullptr);
  ASSERT_NE(Texture2D::Create(0, 0), nullptr);
  EXPECT_TRUE(Texture2D::Create(0, 0)->EncodeToPNG().empty());
}

TEST(Texture2D, DestroyedTextureReadsAsNull) {
  auto t = Coordinates(2, 2);
  eng::Object::Destroy(t);
  EXPECT_TRUE(eng::IsNull(t));
  EXPECT_FALSE(t->LoadImage(Coordinates(1, 1)->EncodeToPNG()));
}

TEST(Sprite, CoversARectOfItsTexture) {
  auto t = Texture2D::Create(64, 32);
  auto s = eng::Sprite::Create(t, {0, 0, 64, 32}, {0, 0});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->texture(), t);
  EXPECT_EQ(s->rect(), (eng::Rect{0, 0, 64, 32}));
  EXPECT_EQ(s->pivot(), (eng::Vector2{0, 0}));
  auto centred = eng::Sprite::Create(t, {8, 8, 16, 8}, {0.5f, 0.5f});
  EXPECT_EQ(centred->pivot(), (eng::Vector2{8, 4}));

  LogCapture log;
  EXPECT_EQ(eng::Sprite::Create(t, {60, 0, 8, 8}, {0, 0}), nullptr);
  EXPECT_EQ(eng::Sprite::Create(nullptr, {0, 0, 1, 1}, {0, 0}), nullptr);
  EXPECT_EQ(log.errors().size(), 2u);
}

TEST(TextAsset, TextDropsTheByteOrderMark) {
  auto a = eng::TextAsset::Create("conf", eng::Bytes{0xEF, 0xBB, 0xBF, 'o', 'k'});
  EXPECT_EQ(a->text(), "ok");
  EXPECT_EQ(a->bytes().size(), 5u);
  EXPECT_EQ(a->name(), "conf");
  EXPECT_EQ(eng::TextAsset::FromText("t", "\xE4\xBD\xA0")->text(), "\xE4\xBD\xA0");
}

}  // namespace
