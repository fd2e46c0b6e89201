// One loaded asset bundle as the resource manager keeps it, with the asset-path rules of the
// content build: a bundle named "{project}_{kind}[_more].brelpak" holds
// "Assets/ResProject/{project}/Resources/{name}.{ext}"; kinds containing "texture" hold pictures
// addressed with their own extension, other kinds hold templates (".prefab"); text bundles are
// read with the text extension named by their kind ("lobby_json.brelpak" holds ".json" files).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/asset_bundle.h"
#include "engine/media/text_asset.h"

namespace script {

class ResObject {
 public:
  // Loads the bundle file synchronously; on failure the object exists with no bundle.
  explicit ResObject(const std::string& path);
  explicit ResObject(std::shared_ptr<eng::AssetBundle> bundle) : _ab(std::move(bundle)) {}

  const std::shared_ptr<eng::AssetBundle>& Bundle() const { return _ab; }

  // The asset at the path the bundle's kind gives `path`, or none.
  std::shared_ptr<eng::Object> LoadTemplate(std::string_view path);
  // The text asset `path` with the bundle's text extension, or none.
  std::shared_ptr<eng::TextAsset> LoadTA(std::string_view path);
  // Unloads the bundle with every asset loaded from it.
  void Release();

  // The stored path that LoadTemplate / LoadTA look for (none when the names give none).
  static std::string TemplatePath(std::string_view bundleName, std::string_view path, bool* ok);
  static std::string TextAssetPath(std::string_view bundleName, std::string_view path, bool* ok);

 private:
  std::shared_ptr<eng::Object> LoadBuilt(const std::string& built, eng::AssetKind kind);
  std::shared_ptr<eng::AssetBundle> _ab;
};

}  // namespace script
