// The engine's image codec (libpng, libjpeg-turbo) against stb on the same pictures: decoding a
// PNG and a JPEG of 1024 x 768 into RGBA, and encoding the same pixels. stb stays only here, as
// the peer: the engine does not decode with it (it is not made for files from outside).
#include <benchmark/benchmark.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb_image.h>
#define STBI_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/support/report.h"
#include "engine/media/image_codec.h"

namespace {

constexpr int kW = 1024, kH = 768;

// A picture with smooth areas, edges and some noise, like a book illustration.
const std::vector<uint8_t>& Pixels() {
  static const std::vector<uint8_t> px = [] {
    std::vector<uint8_t> p(size_t(kW) * kH * 4);
    uint32_t noise = 12345;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        noise = noise * 1664525u + 1013904223u;
        const double d = std::hypot(x - kW / 2.0, y - kH / 3.0);
        uint8_t* q = &p[(size_t(y) * kW + x) * 4];
        q[0] = uint8_t(128 + 100 * std::sin(d / 40.0) + (noise >> 29));
        q[1] = uint8_t((x * 255) / kW);
        q[2] = uint8_t(((x / 64 + y / 64) % 2) ? 200 : 40 + (noise >> 30));
        q[3] = uint8_t(d < 300 ? 255 : 128);
      }
    return p;
  }();
  return px;
}

const std::vector<uint8_t>& Png() {
  static const auto b = eng::EncodePng({Pixels().data(), kW, kH, 0, eng::PixelLayout::RGBA8});
  return b;
}
const std::vector<uint8_t>& Jpeg() {
  static const auto b = eng::EncodeJpeg({Pixels().data(), kW, kH, 0, eng::PixelLayout::RGBA8}, 85);
  return b;
}

void Bytes(benchmark::State& state, size_t perIteration) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * perIteration));
}

using File = const std::vector<uint8_t>& (*)();

void BM_Decode(benchmark::State& state, File file) {
  std::vector<uint8_t> out(size_t(kW) * kH * 4);
  for (auto _ : state)
    if (!eng::DecodeImageInto(file(), {out.data(), kW, kH, 0, eng::PixelLayout::RGBA8})) state.SkipWithError("decode failed");
  Bytes(state, out.size());
}

void BM_DecodeStb(benchmark::State& state, File file) {
  for (auto _ : state) {
    int w, h, c;
    stbi_uc* p = stbi_load_from_memory(file().data(), int(file().size()), &w, &h, &c, 4);
    if (!p) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(p);
    stbi_image_free(p);
  }
  Bytes(state, size_t(kW) * kH * 4);
}

void AppendTo(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

void BM_EncodePng(benchmark::State& state) {
  size_t size = 0;
  for (auto _ : state) size = eng::EncodePng({Pixels().data(), kW, kH, 0, eng::PixelLayout::RGBA8}).size();
  if (size == 0) state.SkipWithError("encode failed");
  state.counters["file_bytes"] = double(size);
  Bytes(state, Pixels().size());
}

void BM_EncodePngFast(benchmark::State& state) {
  size_t size = 0;
  for (auto _ : state) size = eng::EncodePng({Pixels().data(), kW, kH, 0, eng::PixelLayout::RGBA8}, {.fast = true}).size();
  if (size == 0) state.SkipWithError("encode failed");
  state.counters["file_bytes"] = double(size);
  Bytes(state, Pixels().size());
}

void BM_EncodePngStb(benchmark::State& state) {
  size_t size = 0;
  for (auto _ : state) {
    std::vector<uint8_t> out;
    if (!stbi_write_png_to_func(AppendTo, &out, kW, kH, 4, Pixels().data(), kW * 4)) state.SkipWithError("encode failed");
    size = out.size();
  }
  state.counters["file_bytes"] = double(size);
  Bytes(state, Pixels().size());
}

void BM_EncodeJpeg(benchmark::State& state) {
  for (auto _ : state)
    if (eng::EncodeJpeg({Pixels().data(), kW, kH, 0, eng::PixelLayout::RGBA8}, 85).empty()) state.SkipWithError("encode failed");
  Bytes(state, Pixels().size());
}

void BM_EncodeJpegStb(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<uint8_t> out;
    if (!stbi_write_jpg_to_func(AppendTo, &out, kW, kH, 4, Pixels().data(), 85)) state.SkipWithError("encode failed");
  }
  Bytes(state, Pixels().size());
}

BENCHMARK_CAPTURE(BM_Decode, png, &Png)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeStb, png, &Png)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, jpeg, &Jpeg)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeStb, jpeg, &Jpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodePng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodePngFast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodePngStb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeJpegStb)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchsupport::Report report(argc, argv, {.repetitions = 5, .randomInterleaving = true});
  report.Run();
  report.Throughput("PNG decode vs stb", "BM_Decode/png", "BM_DecodeStb/png", 0.8);
  report.Throughput("JPEG decode vs stb", "BM_Decode/jpeg", "BM_DecodeStb/jpeg", 0.8);
  report.Throughput("PNG encode vs stb", "BM_EncodePng", "BM_EncodePngStb", 0.9);
  report.Throughput("PNG encode (fast) vs stb", "BM_EncodePngFast", "BM_EncodePngStb", 1.5);
  const auto size = report.runs().Counter("BM_EncodePng", "file_bytes");
  const auto fastSize = report.runs().Counter("BM_EncodePngFast", "file_bytes");
  const auto stbSize = report.runs().Counter("BM_EncodePngStb", "file_bytes");
  report.Ratio("PNG file size vs stb", "BM_EncodePng", size.value_or(-1), stbSize.value_or(-1),
               benchsupport::Report::Better::Lower, 1.0, benchsupport::Quantity::Number);
  report.Ratio("PNG file size (fast) vs stb", "BM_EncodePngFast", fastSize.value_or(-1), stbSize.value_or(-1),
               benchsupport::Report::Better::Lower, 1.0, benchsupport::Quantity::Number);
  report.Throughput("JPEG encode vs stb", "BM_EncodeJpeg", "BM_EncodeJpegStb", 1.0);
  return report.Finish();
}
