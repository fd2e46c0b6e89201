// A table of loaded bundles by key (stored and compared lower-cased; the key is the bundle's file
// name as the caller gives it, extension included).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/asset_bundle.h"
#include "engine/media/text_asset.h"
#include "resources/ResObject.h"

namespace script {

class ResObjectArray {
 public:
  using Map = std::map<std::string, std::shared_ptr<ResObject>>;

  Map& GetObjs() { return _res; }
  // Adds the bundle file at `url` (loaded now) / an already loaded bundle under `keyname`. A key
  // already present logs "Bundle添加重复" and its old bundle is unloaded with its assets.
  void AddBundle(std::string_view keyname, const std::string& url);
  void AddBundle(std::string_view keyname, std::shared_ptr<eng::AssetBundle> bundle);
  bool Contains(std::string_view bundle) const;
  std::shared_ptr<eng::AssetBundle> GetBUndle(std::string_view keyname) const;
  std::shared_ptr<eng::Object> LoadTemplate(std::string_view path, std::string_view bundle);
  std::shared_ptr<eng::TextAsset> LoadTextAsset(std::string_view path, std::string_view bundle);
  // Unloads every bundle with its assets and starts a new empty table.
  void Release();

 private:
  std::shared_ptr<ResObject> Find(std::string_view key) const;
  Map _res;
};

}  // namespace script
