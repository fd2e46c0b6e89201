// Screen effects: what the renderer passes the drawn frame through before anybody sees it (the
// window, screenshots, reading pixels back), like a camera's image effects on the platform.
//
// A component implements ScreenEffect and registers itself while it is enabled; each Render()
// gives the active effects, in registration order, the frame and an output of the same size
// (Cairo's ARGB32: premultiplied, one native-endian 0xAARRGGBB word per pixel, top row first). An
// effect must write every output pixel. While any effect is active the output is rebuilt on every
// Render (effects may animate), so such a frame always counts as changed. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

namespace eng::ui {

struct ScreenImage {
  const uint8_t* pixels = nullptr;
  int width = 0, height = 0;
  int stride = 0;  // bytes per row
};

struct MutableScreenImage {
  uint8_t* pixels = nullptr;
  int width = 0, height = 0;
  int stride = 0;
  operator ScreenImage() const { return {pixels, width, height, stride}; }
};

class ScreenEffect {
 public:
  virtual ~ScreenEffect() = default;
  // Whether it takes part in the next frame.
  virtual bool ScreenEffectActive() const = 0;
  virtual void RenderImage(const ScreenImage& source, const MutableScreenImage& destination) = 0;
};

// Registration (idempotent); an effect removes itself before it goes.
void AddScreenEffect(ScreenEffect* effect);
void RemoveScreenEffect(ScreenEffect* effect);
bool AnyScreenEffectActive();
// The effects that take part now, in registration order (the renderer runs them).
std::vector<ScreenEffect*> ActiveScreenEffects();

}  // namespace eng::ui
