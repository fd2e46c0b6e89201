/*
 * Runs full-screen effects on the CPU, from a named shader program to the pixels written. An
 * enabled effect adds itself to the engine's screen effects; when asked to render, it makes or
 * reuses its material, fills in the parameters and calls Blit, which runs the material's program
 * or falls back to a plain copy. Programs live in one table guarded by a mutex, and the wave
 * program is put there during static initialisation.
 */
#include "uikit/ScreenPostEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "engine/time.h"
#include "engine/ui/camera.h"
#include "engine/worker_pool.h"

namespace uikit {

using eng::ui::MutableScreenImage;
using eng::ui::ScreenImage;

namespace {

// The mutex guards byName. std::less<> lets Find search with a string_view without building a
// std::string.
struct ShaderTable {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<Shader>, std::less<>> byName;
};
// Built on first call, so registering from another static initialiser works whatever order those
// run in.
ShaderTable& Shaders() {
  static ShaderTable t;
  return t;
}

// One channel of a premultiplied ARGB word.
inline float Channel(uint32_t p, int shift) { return static_cast<float>((p >> shift) & 0xff); }

// Bilinear sample of `img` at pixel coordinates (x, y) (pixel centres at .5), clamped to the edge.
uint32_t Sample(const ScreenImage& img, float x, float y) {
  // Pixel centres lie at .5, so subtracting a half makes whole numbers fall on pixels. For x =
  // 10.75 this gives 10.25: pixel 10 weighs 0.75 and pixel 11 weighs 0.25. Clamping keeps
  // displaced samples inside the image.
  x = std::clamp(x - 0.5f, 0.0f, static_cast<float>(img.width - 1));
  y = std::clamp(y - 0.5f, 0.0f, static_cast<float>(img.height - 1));
  const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
  // On the last column or row the neighbour would lie outside, so the edge pixel is used twice.
  const int x1 = std::min(x0 + 1, img.width - 1), y1 = std::min(y0 + 1, img.height - 1);
  const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  auto at = [&](int px, int py) {
    uint32_t v;
    std::memcpy(&v, img.pixels + static_cast<ptrdiff_t>(py) * img.stride + px * 4, 4);
    return v;
  };
  const uint32_t a = at(x0, y0), b = at(x1, y0), c = at(x0, y1), d = at(x1, y1);
  uint32_t out = 0;
  // All four bytes, alpha included, are blended alike, which is right because the colours are
  // premultiplied.
  for (int shift = 0; shift < 32; shift += 8) {
    const float top = Channel(a, shift) + (Channel(b, shift) - Channel(a, shift)) * fx;
    const float bottom = Channel(c, shift) + (Channel(d, shift) - Channel(c, shift)) * fx;
    const float v = top + (bottom - top) * fy;
    out |= static_cast<uint32_t>(std::clamp(static_cast<int>(v + 0.5f), 0, 255)) << shift;
  }
  return out;
}

// The noise at (u, v) in 0..1 (wrapping): the texture's red and green, or a smooth built-in one.
void Noise(const eng::Texture2D* tex, float u, float v, float& nx, float& ny) {
  // Subtracting the floor wraps negatives too: -0.25 becomes 0.75.
  u -= std::floor(u);
  v -= std::floor(v);
  if (tex && tex->isReadable() && tex->width() > 0 && tex->height() > 0) {
    const auto px = tex->pixels();
    const int w = tex->width(), h = tex->height();
    const float x = u * static_cast<float>(w) - 0.5f, y = v * static_cast<float>(h) - 0.5f;
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    // The remainder of a negative index is negative in C++, hence the second step: with w = 64,
    // index -1 becomes 63, so the noise joins at its edges.
    auto at = [&](int ix, int iy) { return px[static_cast<size_t>(((iy % h + h) % h) * w + ((ix % w + w) % w))]; };
    auto mix = [&](auto get) {
      const float top = get(at(x0, y0)) + (get(at(x0 + 1, y0)) - get(at(x0, y0))) * fx;
      const float bottom = get(at(x0, y0 + 1)) + (get(at(x0 + 1, y0 + 1)) - get(at(x0, y0 + 1))) * fx;
      return (top + (bottom - top) * fy) / 255.0f;
    };
    nx = mix([](eng::Color32 c) { return static_cast<float>(c.r); });
    ny = mix([](eng::Color32 c) { return static_cast<float>(c.g); });
    return;
  }
  // A full turn in radians. Whole-number multiples of u and v make the pattern meet itself at the
  // wrap, and two waves of 0.25 around 0.5 stay within 0..1.
  constexpr float k = 6.2831853f;
  nx = 0.5f + 0.25f * std::sin(k * (2 * v + u)) + 0.25f * std::sin(k * (3 * u - v));
  ny = 0.5f + 0.25f * std::sin(k * (2 * u - v)) + 0.25f * std::sin(k * (3 * v + u));
}

// Draws the area both images share. Each pixel reads elsewhere in src while other rows are being
// written, so src and dst must not share memory.
void SceneWave(const Material& m, const ScreenImage& src, const MutableScreenImage& dst) {
  const float uvScale = m.GetFloat("_UVScale");
  // At a time scale of 1 the noise moves 0.05 of its width per second, a full wrap in 20 seconds.
  const float scroll = static_cast<float>(eng::Time::time()) * m.GetFloat("_NoiseTimeScale") * 0.05f;
  const auto noise = m.GetTexture("_NoiseTex");
  const eng::Texture2D* tex = noise && noise->IsAlive() ? noise.get() : nullptr;
  const int w = std::min(src.width, dst.width), h = std::min(src.height, dst.height);
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  // The nudge: up to uvScale / 10 of the screen each way, so the default 0.15 ripples gently.
  const float reach = uvScale * 0.1f;
  // Aims for at least 32 rows a slice and at most two slices per unit of concurrency. Height 1080
  // with concurrency 8 gives min(33, 16) = 16; a height below 32 still gets one.
  const int slices = std::max(1, std::min(h / 32, eng::WorkerPool::Shared().concurrency() * 2));
  eng::WorkerPool::Shared().ParallelFor(slices, [&](int s) {
    // Each slice ends where the next begins, so no row is missed or written twice: 100 rows in 3
    // slices split at 33 and 66.
    const int y0 = h * s / slices, y1 = h * (s + 1) / slices;
    for (int y = y0; y < y1; ++y) {
      auto* out = reinterpret_cast<uint32_t*>(dst.pixels + static_cast<ptrdiff_t>(y) * dst.stride);
      const float v = (static_cast<float>(y) + 0.5f) / fh;
      for (int x = 0; x < w; ++x) {
        const float u = (static_cast<float>(x) + 0.5f) / fw;
        float nx, ny;
        Noise(tex, u + scroll, v + scroll * 0.7f, nx, ny);
        // Noise of 0.5 means no shift. With uvScale 0.15, noise of 1 shifts by 0.015, or 15 pixels
        // on a width of 1000.
        const float su = u + (nx - 0.5f) * 2 * reach, sv = v + (ny - 0.5f) * 2 * reach;
        out[x] = Sample(src, su * fw, sv * fh);
      }
    }
  });
}

const bool kBuiltIns = [] {
  Shader::Register("Custom/SceneWave", &SceneWave);
  return true;
}();

}  // namespace

std::shared_ptr<Shader> Shader::Find(std::string_view name) {
  (void)kBuiltIns;
  auto& t = Shaders();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.byName.find(name);
  return it == t.byName.end() ? nullptr : it->second;
}

// Registering a name again replaces its entry; materials made earlier keep the shader they hold.
// The object is filled in before the lock is taken, so Find never sees it half made.
void Shader::Register(const std::string& name, Program program) {
  auto s = std::make_shared<Shader>();
  s->SetName(name);
  s->program_ = std::move(program);
  auto& t = Shaders();
  std::lock_guard<std::mutex> lock(t.mutex);
  t.byName[name] = std::move(s);
}

// A parameter that was never set reads as 0.
float Material::GetFloat(const std::string& name) const {
  auto it = floats_.find(name);
  return it == floats_.end() ? 0.0f : it->second;
}

std::shared_ptr<eng::Texture2D> Material::GetTexture(const std::string& name) const {
  auto it = textures_.find(name);
  return it == textures_.end() ? nullptr : it->second;
}

// Copies row by row because the strides may differ. Where sizes differ, only the shared top-left
// area is written.
void Blit(const ScreenImage& src, const MutableScreenImage& dst) {
  const int h = std::min(src.height, dst.height);
  const size_t row = static_cast<size_t>(std::min(src.width, dst.width)) * 4;
  for (int y = 0; y < h; ++y)
    std::memcpy(dst.pixels + static_cast<ptrdiff_t>(y) * dst.stride, src.pixels + static_cast<ptrdiff_t>(y) * src.stride, row);
}

void Blit(const ScreenImage& src, const MutableScreenImage& dst, const Material& material) {
  if (material.shader() && material.shader()->isSupported()) material.shader()->program()(material, src, dst);
  else Blit(src, dst);
}

// ---------------------------------------------------------------------------------------------

ScreenPostEffectBase::ScreenPostEffectBase() { SetFrameCallbacks(0); }

// The engine is given a raw pointer, so it must be withdrawn before the object goes, even if
// neither OnDisable nor OnDestroy ran.
ScreenPostEffectBase::~ScreenPostEffectBase() {
  if (registered_) eng::ui::RemoveScreenEffect(this);
}

void ScreenPostEffectBase::OnEnable() {
  eng::ui::AddScreenEffect(this);
  registered_ = true;
}

void ScreenPostEffectBase::OnDisable() {
  eng::ui::RemoveScreenEffect(this);
  registered_ = false;
  // The next enable then builds a material from whatever shader is set by that time.
  material_.reset();
}

void ScreenPostEffectBase::OnDestroy() {
  if (registered_) eng::ui::RemoveScreenEffect(this);
  registered_ = false;
  material_.reset();
}

std::shared_ptr<Material> ScreenPostEffectBase::Material() {
  if (material_) return material_;
  if (!supportsImageEffects || !shader || !shader->isSupported()) return nullptr;
  // Qualified because inside this class plain Material names the method.
  material_ = std::make_shared<uikit::Material>(shader);
  material_->dontSave = true;
  return material_;
}

// The camera must sit on the same object; it is looked up on each call, so switching it off stops
// the effect.
bool ScreenPostEffectBase::ScreenEffectActive() const {
  if (!isActiveAndEnabled() || !gameObject()) return false;
  auto cam = gameObject()->GetComponent<eng::ui::Camera>();
  return cam && cam->isActiveAndEnabled();
}

void SceneWaveEffect::OnRenderImage(const ScreenImage& src, const MutableScreenImage& dst) {
  auto m = Material();
  if (!m) {
    Blit(src, dst);
    return;
  }
  // Set on every render, so changes to the fields show in the next frame without a new material.
  m->SetFloat("_UVScale", uvScale);
  m->SetFloat("_NoiseTimeScale", noiseTimeScale);
  m->SetTexture("_NoiseTex", noiseTexure);
  Blit(src, dst, *m);
}

}  // namespace uikit
