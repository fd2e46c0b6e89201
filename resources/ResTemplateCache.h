// Object templates that have been instantiated before, by asset path (exact text), so a template
// is loaded once per scene and copied from the cache afterwards.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/object.h"
#include "engine/scene_document.h"

namespace script {

class ResTemplateCache {
 public:
  struct Entry {
    std::shared_ptr<eng::ObjectTemplate> PrefebObj;
    bool Res = false;  // loaded from the resource folder
  };

  // A new copy of the template at `path` (loaded through ResouseManager::LoadAsset the first
  // time), named like the template without "(Clone)"; none (logged) when it is not a template.
  std::shared_ptr<eng::GameObject> LoadSceneObject(std::string_view path, std::string_view bundle);
  void Release() { cache_.clear(); }

  const std::map<std::string, Entry, std::less<>>& entries() const { return cache_; }

 private:
  std::map<std::string, Entry, std::less<>> cache_;
};

}  // namespace script
