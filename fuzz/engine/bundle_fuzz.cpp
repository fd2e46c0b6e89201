// Asset bundles from arbitrary bytes: the zip is opened as a bundle file, and every entry (up to
// 32) is loaded as what its name says (text, picture, sound, atlas, template) and as a sprite, then
// the bundle is unloaded with its assets. Limits are small so that each input stays fast.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/assets/asset_bundle.h"
#include "engine/media/texture2d.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    eng::AssetBundle::SetMaxInflatedBytes(size_t{8} << 20);
    eng::Texture2D::SetMaxPixelCount(size_t{1} << 18);
    return "/tmp/engine_bundle_fuzz_" + std::to_string(::getpid()) + ".brelpak";
  }();
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    return 0;
  }
  auto bundle = eng::AssetBundle::LoadFromFile(path);
  std::remove(path.c_str());
  if (!bundle) return 0;
  const auto names = bundle->GetAllAssetNames();
  size_t n = 0;
  for (const auto& name : names) {
    if (++n > 32) break;
    bundle->LoadAsset(name);
    bundle->LoadAsset(name, eng::AssetKind::Sprite);
  }
  bundle->Unload(true);
  return 0;
}
