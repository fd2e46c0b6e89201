// TextureUtility's scalers and filters against fair peers in the same run.
//
//   ScaleBilinear of a 2048 x 2048 texture to 1024 x 1024, on one thread and on every core, against
//   stb's stbir_resize_float (Debian's libstb-dev) on one thread, given the same pixels as floats
//   (the form the formulas read): at least as fast on one thread, and at least 0.7 x the core count
//   as fast on every core.
//   Each filter of a 2048 x 2048 texture against a plain single-threaded loop of the same formula,
//   the way one would first write it: each pixel read as floats, the formula, the result stored
//   into a new texture, one pixel after the other. At least as fast; SetSoft and SetSharp at least
//   twice as fast with threads on 4 cores or more. Before timing, each peer's output is compared
//   with ours byte for byte (SetFoggy draws at random and is compared on its frame only).
//
// Each timed iteration of ours includes everything a caller waits for (the new texture, the
// commit); the scaler's source texture is refilled outside the timed part.
#include <benchmark/benchmark.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "bench/support/report.h"
#include "engine/media/texture2d.h"
#include "engine/worker_pool.h"
#include "uikit/TextureUtility.h"

namespace {

using eng::Color;
using eng::Color32;
using eng::Texture2D;
using uikit::TextureUtility;

constexpr int kSide = 2048, kHalf = 1024;

// An illustration-like picture: gradients, rings, hard edges, a little noise.
const std::vector<Color32>& Picture() {
  static const std::vector<Color32> px = [] {
    std::vector<Color32> p(size_t(kSide) * kSide);
    uint32_t noise = 99;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        noise = noise * 1664525u + 1013904223u;
        const double d = std::hypot(x - kSide / 2.0, y - kSide / 3.0);
        p[size_t(y) * kSide + x] = {uint8_t(128 + 100 * std::sin(d / 40.0) + (noise >> 29)), uint8_t((x * 255) / kSide),
                                    uint8_t(((x / 64 + y / 64) % 2) ? 200 : 40 + (noise >> 30)), uint8_t(d < 600 ? 255 : 140)};
      }
    return p;
  }();
  return px;
}

std::shared_ptr<Texture2D> PictureTexture() {
  auto t = Texture2D::Create(kSide, kSide);
  t->SetPixels32(Picture());
  return t;
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

void BM_ScaleBilinear(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  auto tex = Texture2D::Create(kSide, kSide);
  for (auto _ : state) {
    tex->Resize(kSide, kSide);
    tex->SetPixels32(Picture());
    const auto t0 = std::chrono::steady_clock::now();
    TextureUtility::ScaleBilinear(tex, kHalf, kHalf, threads);
    state.SetIterationTime(Seconds(t0, std::chrono::steady_clock::now()));
  }
  if (tex->width() != kHalf) state.SkipWithError("the texture was not resized");
}
BENCHMARK(BM_ScaleBilinear)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StbResizeFloat(benchmark::State& state) {
  std::vector<float> in(size_t(kSide) * kSide * 4), out(size_t(kHalf) * kHalf * 4);
  for (size_t i = 0; i < Picture().size(); ++i) {
    const Color c = eng::ToColor(Picture()[i]);
    in[4 * i] = c.r;
    in[4 * i + 1] = c.g;
    in[4 * i + 2] = c.b;
    in[4 * i + 3] = c.a;
  }
  for (auto _ : state) {
    if (!stbir_resize_float(in.data(), kSide, kSide, 0, out.data(), kHalf, kHalf, 0, 4)) {
      state.SkipWithError("stbir_resize_float failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_StbResizeFloat)->Unit(benchmark::kMillisecond);

// The plain loops: each pixel read as floats (ToColor), the formula, the result stored
// (ToColor32), one pixel after the other on one thread.
using In = std::span<const Color32>;
using Out = std::span<Color32>;
using Plain = void (*)(In in, Out out, int w, int h);

void PlainSepia(In in, Out out, int, int) {
  for (size_t i = 0; i < in.size(); ++i) {
    const Color c = eng::ToColor(in[i]);
    const float gray = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
    out[i] = eng::ToColor32({gray, 0.95f * gray, 0.82f * gray, c.a});
  }
}
void PlainGrayscale(In in, Out out, int, int) {
  for (size_t i = 0; i < in.size(); ++i) {
    const Color c = eng::ToColor(in[i]);
    const float avg = (c.r + c.g + c.b) / 3.0f;
    out[i] = eng::ToColor32({avg, avg, avg, 1});
  }
}
void PlainNegative(In in, Out out, int, int) {
  for (size_t i = 0; i < in.size(); ++i) {
    const Color c = eng::ToColor(in[i]);
    out[i] = eng::ToColor32({1 - c.r, 1 - c.g, 1 - c.b, 1});
  }
}
template <int K0, int K1, int K2, int K3, int K4, bool Sixteenth>
void PlainKernel(In in, Out out, int w, int h) {
  const float k[3][3] = {{float(K0), float(K1), float(K2)}, {float(K3), float(K4), float(K3)}, {float(K2), float(K1), float(K0)}};
  for (int y = 1; y <= h - 2; ++y)
    for (int x = 1; x <= w - 2; ++x) {
      float r = 0, g = 0, b = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const Color c = eng::ToColor(in[size_t(y + dy) * w + (x + dx)]);
          const float f = k[dy + 1][dx + 1];
          r += f * c.r;
          g += f * c.g;
          b += f * c.b;
        }
      const float s = Sixteenth ? 1.0f / 16.0f : 1.0f;
      out[size_t(y - 1) * w + (x - 1)] = eng::ToColor32(
          {std::clamp(s * r, 0.0f, 1.0f), std::clamp(s * g, 0.0f, 1.0f), std::clamp(s * b, 0.0f, 1.0f), 1});
    }
}
void PlainRelief(In in, Out out, int w, int h) {
  for (int y = 0; y <= h - 2; ++y)
    for (int x = 0; x <= w - 2; ++x) {
      const Color p = eng::ToColor(in[size_t(y) * w + x]), q = eng::ToColor(in[size_t(y + 1) * w + x + 1]);
      out[size_t(y) * w + x] = eng::ToColor32({std::min(1.0f, std::fabs(p.r - q.r + 0.5f)),
                                               std::min(1.0f, std::fabs(p.g - q.g + 0.5f)),
                                               std::min(1.0f, std::fabs(p.b - q.b + 0.5f)), 1});
    }
}
void PlainPixelate(In in, Out out, int w, int h) {
  const int size = 8;
  for (int by = 0; by < h; by += size)
    for (int bx = 0; bx < w; bx += size) {
      const Color32 c = in[size_t(std::min(by + size / 2, h - 1)) * w + std::min(bx + size / 2, w - 1)];
      for (int y = by; y < std::min(by + size, h); ++y)
        for (int x = bx; x < std::min(bx + size, w); ++x) out[size_t(y) * w + x] = c;
    }
}
void PlainFoggy(In in, Out out, int w, int h) {
  std::mt19937 rng(1);
  std::uniform_int_distribution<int> draw(0, 123455);
  for (int y = 1; y <= h - 2; ++y)
    for (int x = 1; x <= w - 2; ++x) {
      const int d = draw(rng) % 19;
      out[size_t(y) * w + x] = in[size_t(std::min(y + d, h - 1)) * w + std::min(x + d, w - 1)];
    }
}

std::shared_ptr<Texture2D> RunPlain(const Texture2D& src, Plain f) {
  auto dst = Texture2D::Create(src.width(), src.height(), src.format());
  f(src.pixels(), dst->mutablePixels(), src.width(), src.height());
  dst->Apply();
  return dst;
}

struct Filter {
  const char* name;
  std::shared_ptr<Texture2D> (*ours)(const std::shared_ptr<Texture2D>&);
  Plain plain;
  bool compare;
};

const Filter kFilters[] = {
    {"sepia", [](const std::shared_ptr<Texture2D>& t) { return TextureUtility::SetSepia(t); }, PlainSepia, true},
    {"grayscale", [](const std::shared_ptr<Texture2D>& t) { return TextureUtility::SetGrayscale(t); }, PlainGrayscale, true},
    {"negative", [](const std::shared_ptr<Texture2D>& t) { return TextureUtility::SetNegative(t); }, PlainNegative, true},
    {"foggy", [](const std::shared_ptr<Texture2D>& t) { return TextureUtility::SetFoggy(t); }, PlainFoggy, false},
    {"soft", [](const std::shared_ptr<Texture2D>& t) { return TextureUtility::SetSoft(t); }, PlainKernel<1, 2, 1, 2, 4, true>, true},
    {"sharp", [](const std::shared_ptr<Texture2D>& t) { return TextureUtility::SetSharp(t); }, PlainKernel<-1, -1, -1, -1, 9, false>, true},
    {"relief", [](const std::shared_ptr<Texture2D>& t) { return TextureUtility::SetRelief(t); }, PlainRelief, true},
    {"pixelate", [](const std::shared_ptr<Texture2D>& t) { return TextureUtility::SetPixelate(t, 8); }, PlainPixelate, true},
};
constexpr int kFilterCount = static_cast<int>(std::size(kFilters));

void BM_Filter(benchmark::State& state) {
  const Filter& f = kFilters[state.range(0)];
  auto src = PictureTexture();
  if (f.compare && f.ours(src)->GetRawTextureData() != RunPlain(*src, f.plain)->GetRawTextureData()) {
    state.SkipWithError((std::string(f.name) + ": the result differs from the plain loop's").c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(f.ours(src));
  state.SetLabel(f.name);
}
BENCHMARK(BM_Filter)->DenseRange(0, kFilterCount - 1)->Unit(benchmark::kMillisecond);

void BM_FilterPlain(benchmark::State& state) {
  const Filter& f = kFilters[state.range(0)];
  auto src = PictureTexture();
  for (auto _ : state) benchmark::DoNotOptimize(RunPlain(*src, f.plain));
  state.SetLabel(f.name);
}
BENCHMARK(BM_FilterPlain)->DenseRange(0, kFilterCount - 1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchsupport::Report report(argc, argv, {.repetitions = 5, .randomInterleaving = true});
  report.Run();
  const int cores = eng::WorkerPool::ProcessorCount();
  report.Throughput("ScaleBilinear 2048->1024, 1 thread, vs stbir_resize_float", "BM_ScaleBilinear/1",
                    "BM_StbResizeFloat", 1.0);
  char label[160];
  std::snprintf(label, sizeof label, "ScaleBilinear 2048->1024, all %d cores, vs stbir_resize_float (0.7 x %d)", cores, cores);
  report.Throughput(label, "BM_ScaleBilinear/0", "BM_StbResizeFloat", 0.7 * cores);
  std::snprintf(label, sizeof label, "ScaleBilinear all %d cores vs 1 thread", cores);
  report.Throughput(label, "BM_ScaleBilinear/0", "BM_ScaleBilinear/1", report.kNoTarget);
  for (int i = 0; i < kFilterCount; ++i) {
    const std::string name = kFilters[i].name;
    const bool convolution = name == "soft" || name == "sharp";
    const double target = convolution && cores >= 4 ? 2.0 : 1.0;
    report.Throughput("Set" + name + " 2048x2048 vs a plain loop (" + std::to_string(cores) + " cores)",
                      "BM_Filter/" + std::to_string(i), "BM_FilterPlain/" + std::to_string(i), target);
  }
  return report.Finish();
}
