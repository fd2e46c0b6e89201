// Util's sound, texture and sprite loaders (engine_media).
#include <vector>

#include "device/Util.h"
#include "engine/media/audio_clip.h"
#include "engine/media/sprite.h"
#include "engine/media/texture2d.h"

namespace device {

std::shared_ptr<eng::AudioClip> Util::GetAudioByPath(const std::string& url) {
  auto bytes = GetFileBytes(url);
  if (!bytes) return nullptr;
  // Signed 16-bit little-endian PCM, mono, 44100 Hz; a trailing odd byte is ignored.
  const size_t n = bytes->size() / 2;
  std::vector<float> samples(n);
  for (size_t i = 0; i < n; ++i) {
    const auto v = static_cast<int16_t>(static_cast<uint16_t>((*bytes)[2 * i]) | (static_cast<uint16_t>((*bytes)[2 * i + 1]) << 8));
    samples[i] = static_cast<float>(v) / 32767.0f;
  }
  auto clip = eng::AudioClip::Create(url, static_cast<int>(n), 1, 44100, false);
  if (clip) clip->SetData(samples, 0);
  return clip;
}

std::shared_ptr<eng::Texture2D> Util::GetTexByPath(const std::string& url) {
  auto bytes = GetFileBytes(url);
  if (!bytes) return nullptr;
  auto tex = eng::Texture2D::Create(10, 10);
  // The decoder resizes the texture; its success flag is not consulted.
  if (tex) (void)tex->LoadImage(*bytes);
  return tex;
}

std::shared_ptr<eng::Sprite> Util::GetSpriteByPath(const std::string& url) {
  auto tex = GetTexByPath(url);
  if (!tex) return nullptr;
  const eng::Rect rect{0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())};
  return eng::Sprite::Create(tex, rect, eng::Vector2{0, 0});
}

}  // namespace device
