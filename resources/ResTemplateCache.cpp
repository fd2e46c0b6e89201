#include "resources/ResTemplateCache.h"

#include "engine/log.h"
#include "resources/ResouseManager.h"

namespace script {

std::shared_ptr<eng::GameObject> ResTemplateCache::LoadSceneObject(std::string_view path, std::string_view bundle) {
  std::shared_ptr<eng::ObjectTemplate> tmpl;
  auto it = cache_.find(path);
  if (it != cache_.end() && !eng::IsNull(it->second.PrefebObj)) {
    tmpl = it->second.PrefebObj;
  } else {
    bool res = false;
    auto obj = ResouseManager::LoadAsset(path, bundle, res);
    tmpl = std::dynamic_pointer_cast<eng::ObjectTemplate>(obj);
    if (!tmpl) {
      eng::Log::Error("Target Obj is not Gameobject. ObjectName = " + std::string(path));
      return nullptr;
    }
    cache_[std::string(path)] = Entry{tmpl, res};
  }
  auto copy = eng::Instantiate(tmpl);
  if (!copy) return nullptr;
  std::string name = copy->name();
  for (size_t at; (at = name.find("(Clone)")) != std::string::npos;) name.erase(at, 7);
  copy->SetName(std::move(name));
  return copy;
}

}  // namespace script
