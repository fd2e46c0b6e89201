// 8-bit channels to floats and back, exactly as the engine's textures convert them (c / 255 one
// way; clamp, then the nearest step, halves away from zero, the other), for tight pixel loops.
#pragma once

#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace uikit::pixel {

inline constexpr std::array<float, 256> kUnit = [] {
  std::array<float, 256> t{};
  for (int i = 0; i < 256; ++i) t[static_cast<size_t>(i)] = static_cast<float>(i) / 255.0f;
  return t;
}();

// The same result as the engine's conversion (lround of v * 255 after clamping), without the call:
// for x >= 0, x - trunc(x) is exact, so comparing it with 0.5 rounds halves up as lround does.
inline uint8_t Byte(float v) {
  if (!(v > 0)) return 0;  // also NaN
  if (v >= 1) return 255;
  const float x = v * 255.0f;
  const int i = static_cast<int>(x);
  return static_cast<uint8_t>(i + (x - static_cast<float>(i) >= 0.5f ? 1 : 0));
}

// Four channels at once (GCC and clang vector extensions; each lane does exactly the scalar
// operations above, so the results are the same bit for bit).
using F4 = float __attribute__((vector_size(16)));
using I4 = int32_t __attribute__((vector_size(16)));
using U8x4 = uint8_t __attribute__((vector_size(4)));

inline F4 Unit4(uint32_t rgba) {
#if defined(__SSE2__)
  // Widen the bytes with SSE2 (the compiler would convert them one at a time).
  const __m128i zero = _mm_setzero_si128();
  const __m128i v = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(rgba)), zero), zero);
  return reinterpret_cast<F4>(_mm_cvtepi32_ps(v)) / 255.0f;
#else
  U8x4 b;
  __builtin_memcpy(&b, &rgba, 4);
  return __builtin_convertvector(b, F4) / 255.0f;
#endif
}

inline uint32_t Bytes4(F4 v) {
  const F4 x = v * 255.0f;
  I4 i = __builtin_convertvector(x, I4);  // truncation
  const F4 frac = x - __builtin_convertvector(i, F4);
  i -= (frac >= 0.5f);  // a true lane is -1
  // Below 0 (and NaN, which converts to the lowest integer): 0. From 255 up (also past the
  // integers' range): 255.
  const I4 big = x >= 255.0f;
  i &= ~(i < 0);
  i = (i & ~big) | (255 & big);
  const U8x4 b = __builtin_convertvector(i, U8x4);
  uint32_t out;
  __builtin_memcpy(&out, &b, 4);
  return out;
}

}  // namespace uikit::pixel
