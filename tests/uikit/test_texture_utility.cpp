// TextureUtility: both scalers and every filter checked pixel by pixel against values worked out
// by hand from the formulas, the slicing, the bad-argument answers, loading files and copies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/media/texture2d.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "uikit/PixelMath.h"
#include "uikit/TextureUtility.h"

namespace {

using eng::Color32;
using eng::Texture2D;
using eng::TextureFormat;
using uikit::TextureUtility;

// Calls fn row by row from y = 0, with x running fastest. Random depends on this fixed order. The
// pixels are written through SetPixel32 one at a time, and Make itself does not call Apply.
std::shared_ptr<Texture2D> Make(int w, int h, const std::function<Color32(int, int)>& fn,
                                TextureFormat format = TextureFormat::RGBA32) {
  auto t = Texture2D::Create(w, h, format);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) t->SetPixel32(x, y, fn(x, y));
  return t;
}

// The same size and seed give the same pixels each time, because std::mt19937 has a fixed sequence
// and Make visits pixels in a fixed order. Tests rely on this to build two equal inputs, since the
// scalers change their texture in place.
std::shared_ptr<Texture2D> Random(int w, int h, uint32_t seed) {
  std::mt19937 rng(seed);
  return Make(w, h, [&](int, int) {
    // The braces make the four rng() calls run left to right, so r, g, b and a get the same draws
    // on each run. The casts keep the low 8 bits of each 32-bit draw.
    return Color32{static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()),
                   static_cast<uint8_t>(rng())};
  });
}

// Pixels that say where they come from: r = x, g = y.
Color32 Where(int x, int y) { return {static_cast<uint8_t>(x), static_cast<uint8_t>(y), 0, 255}; }

// Uses EXPECT rather than ASSERT, so a loop over a texture reports each wrong pixel and not just
// the first. The channels are cast to int because a uint8_t would be streamed as a character.
void ExpectPixel(const Texture2D& t, int x, int y, Color32 want) {
  const Color32 got = t.GetPixel32(x, y);
  EXPECT_TRUE(got == want) << "at (" << x << ", " << y << "): got (" << int(got.r) << ", " << int(got.g) << ", "
                           << int(got.b) << ", " << int(got.a) << "), want (" << int(want.r) << ", " << int(want.g)
                           << ", " << int(want.b) << ", " << int(want.a) << ")";
}

// The four-lane conversions give exactly the engine's scalar ones.
TEST(PixelMath, LanesConvertLikeTheEngine) {
  // All 256 byte values are tried, so the byte-to-float direction is covered completely.
  for (int c = 0; c < 256; ++c) {
    // The multiplication copies the byte into all four positions: c = 0x7f gives 0x7f7f7f7f. Each
    // lane must then hold the same float.
    const uint32_t v = static_cast<uint32_t>(c) * 0x01010101u;
    const auto f = uikit::pixel::Unit4(v);
    for (int lane = 0; lane < 4; ++lane) ASSERT_EQ(f[lane], eng::ToColor(Color32{uint8_t(c), 0, 0, 0}).r);
  }
  // The hard inputs: far out of range on both sides, negative zero, values half way between two
  // bytes (0.5, 1.5 and 127.5 of 255), the floats next to 1, and NaN. The lanes must clamp and
  // round all of them as ToColor32 does.
  std::vector<float> values = {-1e30f, -2, -0.5f, -0.0f, 0, 1e-9f, 0.5f / 255, 1.5f / 255, 0.25f, 127.5f / 255, 0.999999f,
                               1, 1.0000001f, 3, 1e30f, std::nanf("")};
  // Steps of a tenth of a byte, since 2550 is 10 x 255: i = 5 is half a byte and i = 10 is exactly
  // byte 1. This puts samples on and around each rounding point.
  for (int i = 0; i <= 2550; ++i) values.push_back(static_cast<float>(i) / 2550.0f);
  for (float x : values) {
    const uikit::pixel::F4 lanes = {x, x, x, x};
    const uint32_t packed = uikit::pixel::Bytes4(lanes);
    const Color32 want = eng::ToColor32({x, x, x, x});
    // The lowest byte is compared with r and the highest with a, which fixes the packing order at
    // both ends. The comparison is between integers, so it also works when x is NaN.
    ASSERT_EQ(packed & 0xff, want.r) << x;
    ASSERT_EQ(packed >> 24, want.a) << x;
    ASSERT_EQ(uikit::pixel::Byte(x), want.r) << x;
  }
}

TEST(TextureScale, PointTakesEverySecondPixel) {
  auto t = Make(4, 4, Where);
  // The ratio is 4 / 2 = 2 each way, so target pixel (1, 1) reads source (2, 2).
  TextureUtility::ScalePoint(t, 2, 2);
  ASSERT_EQ(t->width(), 2);
  ASSERT_EQ(t->height(), 2);
  ExpectPixel(*t, 0, 0, Where(0, 0));
  ExpectPixel(*t, 1, 0, Where(2, 0));
  ExpectPixel(*t, 0, 1, Where(0, 2));
  ExpectPixel(*t, 1, 1, Where(2, 2));
  EXPECT_GE(t->applyCount(), 1u);
}

// Down the height the ratio is 1 / 2: target row 1 lands at 0.5, which truncates to source row 0.
// Both rows must therefore be equal.
TEST(TextureScale, PointUpscaleRepeatsPixels) {
  auto t = Make(2, 1, Where);
  TextureUtility::ScalePoint(t, 5, 2);  // ratioX 0.4: x 0..2 -> 0, x 3..4 -> 1
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x) ExpectPixel(*t, x, y, Where(x < 3 ? 0 : 1, 0));
}

// Blend factors 0, 1/3 and 2/3 each way: the bottom-left pixel comes back exactly, the right
// column and the top row never reach the source's right column and top row.
TEST(TextureScale, BilinearTwoByTwoToThreeByThree) {
  auto t = Make(2, 2, [](int x, int y) {
    return Color32{static_cast<uint8_t>(x * 255), static_cast<uint8_t>(y * 255), 40, 255};
  });
  TextureUtility::ScaleBilinear(t, 3, 3);
  // The ratio is (2 - 1) / 3, so the blends between 0 and 255 are 0, 255 / 3 = 85 and 2 x 255 / 3
  // = 170. The value 255 itself is not reached.
  const uint8_t steps[3] = {0, 85, 170};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) ExpectPixel(*t, x, y, {steps[x], steps[y], 40, 255});
}

TEST(TextureScale, BilinearDownscaleBlendsNeighbours) {
  // 3 x 1 -> 2 x 1: ratioX = 1 / (2 / 2) = 1: pixels 0 and 1 exactly.
  auto t = Make(3, 1, [](int x, int) { return Color32{static_cast<uint8_t>(x * 100), 0, 0, 255}; });
  TextureUtility::ScaleBilinear(t, 2, 1);
  ExpectPixel(*t, 0, 0, {0, 0, 0, 255});
  // Column 1 falls exactly on source pixel 1 with a blend factor of 0, so the source's third
  // pixel, 200, must leave no trace.
  ExpectPixel(*t, 1, 0, {100, 0, 0, 255});
}

// A source 1 pixel wide or high has nothing to blend with along that side: it repeats (the
// formula's second sample would lie outside the source).
TEST(TextureScale, BilinearOfOnePixelSourcesRepeats) {
  auto column = Make(1, 3, [](int, int y) { return Color32{10, static_cast<uint8_t>(y * 100), 0, 255}; });
  TextureUtility::ScaleBilinear(column, 4, 3);  // the rows still blend: 0, 2/3 and 4/3 of a row
  // The height ratio is (3 - 1) / 3. Row 1 is 2/3 of the way from 0 to 100, 66.7, rounded to 67;
  // row 2 sits at 4/3, a third of the way from 100 to 200, 133.3, rounded to 133.
  const uint8_t rows[3] = {0, 67, 133};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) ExpectPixel(*column, x, y, {10, rows[y], 0, 255});

  // With one pixel both ways neither direction can blend, and all four channels, alpha included,
  // must come through unchanged.
  auto dot = Make(1, 1, [](int, int) { return Color32{1, 2, 3, 4}; });
  TextureUtility::ScaleBilinear(dot, 3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) ExpectPixel(*dot, x, y, {1, 2, 3, 4});
}

// The first argument is the number of rows, the second the number of threads. The smaller one wins
// in these cases, so that no slice is left without a row.
TEST(TextureScale, SlicesFollowTheThreadsAndTheHeight) {
  EXPECT_EQ(TextureUtility::SliceCount(5, 8), 5);  // five slices of one row
  EXPECT_EQ(TextureUtility::SliceCount(1, 8), 1);  // the calling thread alone
  EXPECT_EQ(TextureUtility::SliceCount(1000, 8), 8);
  EXPECT_EQ(TextureUtility::SliceCount(1000, 1), 1);
}

TEST(TextureScale, ThreadedScalesEqualOneThread) {
  for (auto scale : {&TextureUtility::ScalePoint, &TextureUtility::ScaleBilinear}) {
    // The sizes cover fewer rows than threads (5 against 8), an enlargement with many rows per
    // slice, and a single row that cannot be divided.
    for (auto [w2, h2] : {std::pair{97, 5}, std::pair{301, 203}, std::pair{40, 1}}) {
      // Two separate but equal textures are needed because each scale replaces the pixels of the
      // texture it is given.
      auto one = Random(173, 131, 7), many = Random(173, 131, 7);
      scale(one, w2, h2, 1);
      scale(many, w2, h2, 8);
      // Compares the raw bytes, so a single channel off by one at a slice boundary is enough to
      // fail.
      ASSERT_EQ(one->GetRawTextureData(), many->GetRawTextureData()) << w2 << " x " << h2;
    }
  }
}

TEST(TextureScale, BadSizesAreRefusedNamingTheArgument) {
  struct Case {
    int w, h;
    const char* names;
  };
  // The last case is about the product: 16384 x 16384 is 268,435,456 pixels, and the message must
  // name both arguments together. The others have one bad side and must name that side.
  const Case cases[] = {{0, 4, "newWidth"}, {4, 0, "newHeight"}, {-3, 4, "newWidth"},
                        {Texture2D::kMaxDimension + 1, 4, "newWidth"}, {16384, 16384, "newWidth x newHeight"}};
  for (auto scale : {&TextureUtility::ScalePoint, &TextureUtility::ScaleBilinear}) {
    for (const Case& c : cases) {
      auto t = Make(2, 2, Where);
      try {
        // Called through a function pointer, the scalers have no default arguments, so the thread
        // count has to be written out here.
        scale(t, c.w, c.h, 0);
        // Reached only if nothing was thrown. An exception of another type passes the catch below
        // and fails the test as well.
        ADD_FAILURE() << c.w << " x " << c.h << " was accepted";
      } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find(c.names), std::string::npos) << e.what();
      }
      EXPECT_EQ(t->width(), 2);  // untouched
    }
    // A null texture and one of 0 x 0 are refused too, even though the requested size is fine.
    EXPECT_THROW(scale(nullptr, 2, 2, 0), std::invalid_argument);
    EXPECT_THROW(scale(Texture2D::Create(0, 0), 2, 2, 0), std::invalid_argument);
  }
  auto hidden = Make(2, 2, Where);
  hidden->Apply(false, true);  // no longer readable
  EXPECT_THROW(TextureUtility::ScaleBilinear(hidden, 4, 4), std::invalid_argument);
}

// On a texture of more than 2^24 pixels the single-precision sum rowOffset + ratioX * x rounds to
// even integers: 4100 x 4097 at its own size puts x = 4099 of the last row at index 16797700,
// one past the end. The index stays in its row.
TEST(TextureScale, PointOnHugeTexturesStaysInsideTheRow) {
  const int w = 4100, h = 4097;
  auto t = Texture2D::Create(w, h);
  ASSERT_NE(t, nullptr);
  auto px = t->mutablePixels();
  // Only the very last pixel is marked. Scaling to the same size must bring it back in the same
  // corner, so reading any neighbour instead would show as a different colour.
  px[px.size() - 1] = Color32{9, 8, 7, 255};
  TextureUtility::ScalePoint(t, w, h);
  ExpectPixel(*t, w - 1, h - 1, {9, 8, 7, 255});
}

// Two scales at once (two scripts' threads, or a script and a screenshot): each keeps its own
// buffers and ratios.
TEST(TextureScale, ConcurrentScalesDoNotMix) {
  auto a = Random(300, 200, 1), b = Random(120, 330, 2);
  // The expected results come from one-thread scales that run alone, before any second thread
  // exists.
  auto aRef = Random(300, 200, 1), bRef = Random(120, 330, 2);
  TextureUtility::ScaleBilinear(aRef, 150, 401, 1);
  TextureUtility::ScalePoint(bRef, 61, 77, 1);
  for (int round = 0; round < 5; ++round) {
    // Fresh inputs each round, as the previous round's textures have already been scaled. Five
    // rounds give the two threads more chances to overlap.
    auto a2 = Random(300, 200, 1), b2 = Random(120, 330, 2);
    std::thread other([&] { TextureUtility::ScalePoint(b2, 61, 77); });
    TextureUtility::ScaleBilinear(a2, 150, 401);
    // The join must come before b2 is read, and before the round ends, because the lambda holds b2
    // by reference.
    other.join();
    ASSERT_EQ(a2->GetRawTextureData(), aRef->GetRawTextureData());
    ASSERT_EQ(b2->GetRawTextureData(), bRef->GetRawTextureData());
  }
}

// One input colour and the colour a filter must turn it into; the filter is chosen by name in the
// loop below.
struct PixelCase {
  const char* filter;
  Color32 in;
  Color32 out;
};

TEST(TextureFilters, PerPixelFiltersFollowTheirFormulas) {
  // Red has the gray 0.299 x 255 = 76.2, and 0.95 and 0.82 of that are 72.4 and 62.5, rounded to
  // 72 and 63. The grayscale case expects (30 + 60 + 90) / 3 = 60; sepia's weighting would give
  // another gray, so the two formulas cannot be swapped unnoticed.
  const PixelCase cases[] = {
      {"sepia", {255, 0, 0, 128}, {76, 72, 63, 128}},  // gray 0.299; 0.95 and 0.82 of it; alpha kept
      {"sepia", {255, 255, 255, 7}, {255, 242, 209, 7}},
      {"grayscale", {30, 60, 90, 10}, {60, 60, 60, 255}},  // opaque
      {"negative", {0, 100, 255, 0}, {255, 155, 0, 255}},  // opaque
  };
  for (const PixelCase& c : cases) {
    auto src = Make(3, 2, [&](int, int) { return c.in; });
    const std::string f = c.filter;
    auto out = f == "sepia" ? TextureUtility::SetSepia(src)
               : f == "grayscale" ? TextureUtility::SetGrayscale(src)
                                  : TextureUtility::SetNegative(src);
    // The filters return a new texture, unlike the scalers, which work in place.
    ASSERT_NE(out, src);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) ExpectPixel(*out, x, y, c.out);
    ExpectPixel(*src, 1, 1, c.in);  // the source is unchanged
    EXPECT_GE(out->applyCount(), 1u);
    EXPECT_EQ(out->mipmapCount(), 1);
  }
}

TEST(TextureFilters, SoftBlursAndShiftsOnePixelDownLeft) {
  // A white dot at (2, 2) of a black 5 x 5: the kernel's 4, 2 and 1 sixteenths of 255, written at
  // (x - 1, y - 1).
  auto src = Make(5, 5, [](int x, int y) { return x == 2 && y == 2 ? Color32{255, 255, 255, 255} : Color32{0, 0, 0, 255}; });
  auto out = TextureUtility::SetSoft(src);
  // The sixteenths of 255 are 15.9, 31.9 and 63.75, rounded to 16, 32 and 64. The peak is at (1,
  // 1) and not at the dot's own (2, 2), because each result is written one pixel down and left of
  // its kernel's centre.
  const uint8_t want[3][3] = {{16, 32, 16}, {32, 64, 32}, {16, 32, 16}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) ExpectPixel(*out, x, y, {want[y][x], want[y][x], want[y][x], 255});
  // The last two columns and rows are not written: the blank copy's transparent black.
  for (int i = 0; i < 5; ++i) {
    ExpectPixel(*out, 3, i, {0, 0, 0, 0});
    ExpectPixel(*out, 4, i, {0, 0, 0, 0});
    ExpectPixel(*out, i, 3, {0, 0, 0, 0});
    ExpectPixel(*out, i, 4, {0, 0, 0, 0});
  }
}

TEST(TextureFilters, SoftOfAUniformTextureKeepsItsColour) {
  auto src = Make(6, 4, [](int, int) { return Color32{200, 13, 77, 40}; });
  auto out = TextureUtility::SetSoft(src);
  // The kernel's weights add up to 1, so a flat colour comes back exactly, while the alpha of 40
  // becomes 255. Only 4 x 2 of the 6 x 4 pixels are written, hence the loop limits.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) ExpectPixel(*out, x, y, {200, 13, 77, 255});
}

TEST(TextureFilters, SharpAmplifiesTheCentreAndClamps) {
  // The centre counts 9 times and each of the 8 neighbours -1 times. Around the dot the neighbours
  // are black, so only the centre's 9 is left; blue stays 0, and the alpha of 9 becomes 255.
  auto dot = Make(3, 3, [](int x, int y) { return x == 1 && y == 1 ? Color32{255, 100, 0, 9} : Color32{0, 0, 0, 9}; });
  ExpectPixel(*TextureUtility::SetSharp(dot), 0, 0, {255, 255, 0, 255});  // 9 x 100/255 clamps at 1
  auto hole = Make(3, 3, [](int x, int y) { return x == 1 && y == 1 ? Color32{0, 0, 0, 255} : Color32{255, 20, 255, 255}; });
  ExpectPixel(*TextureUtility::SetSharp(hole), 0, 0, {0, 0, 0, 255});  // -8 clamps at 0
  // On a flat colour the weights cancel to 1: 9 x 100 - 8 x 100 = 100. With 4 x 3 pixels only
  // columns 0 and 1 of row 0 have a full kernel, so column 2 stays blank.
  auto flat = Make(4, 3, [](int, int) { return Color32{100, 20, 0, 255}; });
  auto out = TextureUtility::SetSharp(flat);
  ExpectPixel(*out, 0, 0, {100, 20, 0, 255});
  ExpectPixel(*out, 1, 0, {100, 20, 0, 255});
  ExpectPixel(*out, 2, 0, {0, 0, 0, 0});
}

TEST(TextureFilters, ReliefComparesWithTheUpperRightNeighbour) {
  // r: 0 at the bottom-left, 255 elsewhere; g uniform; b: 255 at the bottom-left, 0 elsewhere.
  auto src = Make(3, 3, [](int x, int y) {
    // The red step is what proves the absolute value: 0 - 1 + 0.5 is -0.5, which would clamp to 0
    // without it and give 0 instead of 128. The blue step goes the other way and tests the upper
    // clamp.
    const bool corner = x == 0 && y == 0;
    return Color32{static_cast<uint8_t>(corner ? 0 : 255), 90, static_cast<uint8_t>(corner ? 255 : 0), 3};
  });
  auto out = TextureUtility::SetRelief(src);
  ExpectPixel(*out, 0, 0, {128, 128, 255, 255});  // |0 - 1 + 0.5| = 0.5; uniform 0.5; 1.5 -> 1
  // Pixel (1, 1) is compared with (2, 2), which has the same colour, so each channel gives the
  // neutral 0.5, and 127.5 rounds to 128.
  ExpectPixel(*out, 1, 1, {128, 128, 128, 255});
  ExpectPixel(*out, 2, 0, {0, 0, 0, 0});  // the last column and row are not written
  ExpectPixel(*out, 0, 2, {0, 0, 0, 0});
}

TEST(TextureFilters, PixelateSamplesTheBlockMiddleClippedAtTheEdge) {
  auto src = Make(10, 10, Where);
  auto out = TextureUtility::SetPixelate(src, 4);
  auto sampleOf = [](int v) { return v < 4 ? 2 : v < 8 ? 6 : 9; };  // blocks 0, 4, 8; 8 + 2 clipped to 9
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) ExpectPixel(*out, x, y, Where(sampleOf(x), sampleOf(y)));
  // Size 1 copies; a size larger than the texture is one block.
  auto same = TextureUtility::SetPixelate(src, 1);
  EXPECT_EQ(same->GetRawTextureData(), src->GetRawTextureData());
  // One block covers the whole texture, and its middle, 2^29, is clipped to 9 both ways. The huge
  // size also checks that the block arithmetic does not overflow an int.
  auto one = TextureUtility::SetPixelate(src, 1 << 30);
  ExpectPixel(*one, 0, 0, Where(9, 9));
  ExpectPixel(*one, 9, 9, Where(9, 9));
  EXPECT_THROW(TextureUtility::SetPixelate(src, 0), std::invalid_argument);
  EXPECT_THROW(TextureUtility::SetPixelate(src, -2), std::invalid_argument);
}

TEST(TextureFilters, FoggyTakesAPixelUpAndRightOnTheDiagonal) {
  auto src = Make(40, 30, Where);
  auto out = TextureUtility::SetFoggy(src);
  // One counter for each offset from 0 to 18.
  std::vector<int> seen(19, 0);
  for (int y = 1; y <= 28; ++y) {
    for (int x = 1; x <= 38; ++x) {
      const Color32 p = out->GetPixel32(x, y);
      // Where stored each source position in r and g, so subtracting the pixel's own position
      // gives the offset the filter used.
      const int dx = p.r - x, dy = p.g - y;
      // The same offset d (0 .. 18) both ways, unless the edge clipped one of them.
      ASSERT_TRUE(dx >= 0 && dx <= 18 && dy >= 0 && dy <= 18) << x << "," << y;
      // If one side was clipped, the larger difference is the real offset: at x = 35, y = 5 with
      // an offset of 10, dx is 4 but dy is 10. If both were clipped, d comes out smaller than the
      // offset drawn, and the two checks below still hold.
      const int d = std::max(dx, dy);
      EXPECT_EQ(p.r, std::min(x + d, 39));
      EXPECT_EQ(p.g, std::min(y + d, 29));
      ++seen[static_cast<size_t>(d)];
    }
  }
  // The 38 x 28 inner pixels give 1064 draws for 19 offsets, about 56 each if drawn evenly, so an
  // empty counter points to a wrong range rather than bad luck.
  for (int d = 0; d < 19; ++d) EXPECT_GT(seen[static_cast<size_t>(d)], 0) << "offset " << d << " never drawn";
  ExpectPixel(*out, 0, 5, {0, 0, 0, 0});  // the border is not written
  ExpectPixel(*out, 39, 5, {0, 0, 0, 0});
}

TEST(TextureFilters, ThreadedFiltersEqualOneThread) {
  // 190 rows do not divide evenly by 8, so the slices cannot all be of the same height.
  auto src = Random(257, 190, 3);
  using F = TextureUtility::TexturePtr (*)(const TextureUtility::TexturePtr&, int);
  // SetFoggy is not in the list because its offsets are drawn at random, so two runs need not
  // match.
  const F filters[] = {&TextureUtility::SetSepia, &TextureUtility::SetGrayscale, &TextureUtility::SetNegative,
                       &TextureUtility::SetSoft, &TextureUtility::SetSharp, &TextureUtility::SetRelief};
  for (F f : filters) EXPECT_EQ(f(src, 1)->GetRawTextureData(), f(src, 8)->GetRawTextureData());
  // SetPixelate takes a block size before the thread count, so it does not fit the pointer type F
  // and is checked on its own.
  EXPECT_EQ(TextureUtility::SetPixelate(src, 5, 1)->GetRawTextureData(),
            TextureUtility::SetPixelate(src, 5, 8)->GetRawTextureData());
}

TEST(TextureFilters, FormatsKeepTheirChannelRules) {
  auto rgb = Make(3, 3, [](int, int) { return Color32{255, 0, 0, 255}; }, TextureFormat::RGB24);
  auto sepia = TextureUtility::SetSepia(rgb);
  EXPECT_EQ(sepia->format(), TextureFormat::RGB24);
  // Sepia keeps the source's alpha, and an RGB24 texture reads as opaque, so 255 is expected here.
  ExpectPixel(*sepia, 1, 1, {76, 72, 63, 255});
  // Tiny textures: the convolutions write nothing, the others what fits.
  auto tiny = Make(2, 2, Where);
  ExpectPixel(*TextureUtility::SetSoft(tiny), 0, 0, {0, 0, 0, 0});
  // Relief needs only the neighbour to the upper right, so a 2 x 2 texture still has one pixel to
  // write, at (0, 0). The 3 x 3 kernel of SetSoft does not fit even once.
  EXPECT_EQ(TextureUtility::SetRelief(tiny)->GetPixel32(0, 0).a, 255);
  // An empty texture gives an empty result here, whereas the scalers throw for it.
  EXPECT_EQ(TextureUtility::SetGrayscale(Texture2D::Create(0, 0))->width(), 0);
  EXPECT_THROW(TextureUtility::SetSepia(nullptr), std::invalid_argument);
}

TEST(TextureCopies, CopyIsBlankAndCopyCompressConverts) {
  auto src = Make(4, 3, [](int x, int y) { return Color32{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 5, 100}; },
                  TextureFormat::ARGB32);
  // Copy takes over the size and format but not the pixels: the source has (2, 2, 5, 100) at (2,
  // 2), the copy has zeros.
  auto blank = TextureUtility::Copy(src);
  EXPECT_EQ(blank->width(), 4);
  EXPECT_EQ(blank->height(), 3);
  EXPECT_EQ(blank->format(), TextureFormat::ARGB32);
  ExpectPixel(*blank, 2, 2, {0, 0, 0, 0});

  auto rgb = TextureUtility::CopyCompress(src, static_cast<int>(TextureFormat::RGB24));
  EXPECT_EQ(rgb->format(), TextureFormat::RGB24);
  // The colours survive the change of format. RGB24 stores no alpha, so the source's 100 reads
  // back as 255.
  ExpectPixel(*rgb, 3, 2, {3, 2, 5, 255});
  EXPECT_GE(rgb->applyCount(), 1u);
  EXPECT_EQ(rgb->mipmapCount(), 1);
  try {
    TextureUtility::CopyCompress(src, 999);
    ADD_FAILURE() << "format 999 accepted";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("format"), std::string::npos);
  }
}

TEST(TextureLoad, FilesDecodeAndMissingOrBrokenOnesAreNone) {
  testsupport::TempDir dir;
  auto src = Make(5, 4, [](int x, int y) { return Color32{static_cast<uint8_t>(40 * x), static_cast<uint8_t>(50 * y), 9, 200}; });
  const auto png = src->EncodeToPNG();
  const std::string pngPath = (dir.path() / "a.png").string();
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before LoadTexture opens it.
  std::ofstream(pngPath, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  auto loaded = TextureUtility::LoadTexture(pngPath);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->width(), 5);
  EXPECT_EQ(loaded->height(), 4);
  // PNG is lossless, so the raw bytes must match exactly, including the alpha of 200.
  EXPECT_EQ(loaded->GetRawTextureData(), src->GetRawTextureData());

  const auto jpg = src->EncodeToJPG(95);
  const std::string jpgPath = (dir.path() / "b.jpg").string();
  std::ofstream(jpgPath, std::ios::binary).write(reinterpret_cast<const char*>(jpg.data()), static_cast<std::streamsize>(jpg.size()));
  auto photo = TextureUtility::LoadTexture(jpgPath);
  ASSERT_NE(photo, nullptr);
  // JPEG has no alpha channel, hence RGB24. It is also lossy, so only the format and width are
  // checked and not the pixels.
  EXPECT_EQ(photo->format(), TextureFormat::RGB24);
  EXPECT_EQ(photo->width(), 5);

  // A path that cannot be read as a file gives null rather than an exception, so callers have to
  // test the result.
  EXPECT_EQ(TextureUtility::LoadTexture((dir.path() / "none.png").string()), nullptr);
  EXPECT_EQ(TextureUtility::LoadTexture(dir.path().string()), nullptr);  // a folder
  testsupport::LogCapture log;
  const std::string junk = (dir.path() / "junk.png").string();
  // The name ends in .png but the content is plain text, so the failure comes from decoding and
  // not from opening the file.
  std::ofstream(junk) << "not a picture";
  EXPECT_EQ(TextureUtility::LoadTexture(junk), nullptr);
  EXPECT_TRUE(log.Contains("junk.png")) << "the failure names the file";
}

}  // namespace
