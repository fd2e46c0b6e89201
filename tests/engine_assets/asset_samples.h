// Small real assets for bundle and resource-folder tests: PNG and JPEG pictures, a WAV clip, an
// atlas and a template document.
#pragma once

#include <cstdint>
#include <string>

#include "engine/media/texture2d.h"
#include "engine/value.h"

namespace testing_assets {

inline eng::Bytes Picture(int w, int h, bool jpeg = false) {
  auto t = eng::Texture2D::Create(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      t->SetPixel32(x, y, eng::Color32{static_cast<uint8_t>(x * 10), static_cast<uint8_t>(y * 10), 200, 255});
  return jpeg ? t->EncodeToJPG(90) : t->EncodeToPNG();
}

inline eng::Bytes Wav(int samples, int rate = 8000) {
  eng::Bytes b;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(t[i]));
  };
  tag("RIFF");
  u32(36 + samples * 2);
  tag("WAVE");
  tag("fmt ");
  u32(16);
  u16(1);
  u16(1);
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate * 2));
  u16(2);
  u16(16);
  tag("data");
  u32(static_cast<uint32_t>(samples * 2));
  for (int i = 0; i < samples; ++i) u16(static_cast<uint16_t>(i * 100));
  return b;
}

inline std::string AtlasJson(const std::string& texture) {
  return R"({"texture": ")" + texture + R"(", "sprites": [
    {"name": "left", "rect": [0, 0, 4, 8]},
    {"name": "right", "rect": [4, 0, 4, 8], "pivot": [0, 1], "border": [1, 1, 1, 1], "pixelsPerUnit": 50}]})";
}

inline const char* kTemplate = R"({"objects": [{"name": "LoginUI", "children": [{"name": "Button"}]}]})";

}  // namespace testing_assets
