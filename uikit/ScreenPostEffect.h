// Full-screen effects: ScreenPostEffectBase (a shader made into a material on first use) and
// SceneWaveEffect, which draws the rendered screen through the wave shader: every pixel is taken
// from a place nudged by a scrolling noise texture.
//
// Shaders here are screen-effect programs registered by name (Shader::Register); the scene names
// one in `shader`. Built in: "Custom/SceneWave", which reads the floats "_UVScale" (how far a pixel
// may be taken from, as a fraction of the screen) and "_NoiseTimeScale" (how fast the noise
// scrolls) and the texture "_NoiseTex" (its red and green channels give the nudge; without a
// texture a smooth built-in noise is used).
//
// An effect takes part while it is enabled on an object with an enabled Camera; without a
// material (no shader, an unknown one, or no image effects on the platform) the screen passes
// through unchanged.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/media/texture2d.h"
#include "engine/object.h"
#include "engine/ui/screen_effect.h"

namespace uikit {

class Material;

class Shader : public eng::Object {
 public:
  using Program = std::function<void(const Material& material, const eng::ui::ScreenImage& source,
                                     const eng::ui::MutableScreenImage& destination)>;
  std::string_view TypeName() const override { return "Shader"; }

  // The shader of that name, or null.
  static std::shared_ptr<Shader> Find(std::string_view name);
  static void Register(const std::string& name, Program program);
  bool isSupported() const { return static_cast<bool>(program_); }
  const Program& program() const { return program_; }

 private:
  Program program_;
};

class Material : public eng::Object {
 public:
  explicit Material(std::shared_ptr<Shader> shader) : shader_(std::move(shader)) {}
  std::string_view TypeName() const override { return "Material"; }
  const std::shared_ptr<Shader>& shader() const { return shader_; }
  void SetFloat(const std::string& name, float v) { floats_[name] = v; }
  float GetFloat(const std::string& name) const;
  void SetTexture(const std::string& name, std::shared_ptr<eng::Texture2D> t) { textures_[name] = std::move(t); }
  std::shared_ptr<eng::Texture2D> GetTexture(const std::string& name) const;
  bool dontSave = false;  // never written into a document

 private:
  std::shared_ptr<Shader> shader_;
  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, std::shared_ptr<eng::Texture2D>, std::less<>> textures_;
};

// Copies `source` into `destination`, or draws it through the material's shader.
void Blit(const eng::ui::ScreenImage& source, const eng::ui::MutableScreenImage& destination);
void Blit(const eng::ui::ScreenImage& source, const eng::ui::MutableScreenImage& destination, const Material& material);

class ScreenPostEffectBase : public eng::Behaviour, public eng::ui::ScreenEffect {
 public:
  ScreenPostEffectBase();
  ~ScreenPostEffectBase() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  std::shared_ptr<Shader> shader;
  // Made on first use when the platform supports image effects and the shader is set and
  // supported; none otherwise (tried again on the next use). Dropped when the component is disabled.
  std::shared_ptr<uikit::Material> Material();
  static inline bool supportsImageEffects = true;

  bool ScreenEffectActive() const override;
  void RenderImage(const eng::ui::ScreenImage& source, const eng::ui::MutableScreenImage& destination) override {
    OnRenderImage(source, destination);
  }
  virtual void OnRenderImage(const eng::ui::ScreenImage& source, const eng::ui::MutableScreenImage& destination) {
    Blit(source, destination);
  }

 private:
  std::shared_ptr<uikit::Material> material_;
  bool registered_ = false;
};

class SceneWaveEffect : public ScreenPostEffectBase {
 public:
  std::string_view TypeName() const override { return "SceneWaveEffect"; }
  std::shared_ptr<eng::Texture2D> noiseTexure;
  float noiseTimeScale = 1;
  float uvScale = 0.15f;
  void OnRenderImage(const eng::ui::ScreenImage& source, const eng::ui::MutableScreenImage& destination) override;
};

}  // namespace uikit
