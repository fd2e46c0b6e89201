#include "resources/ResObjectArray.h"

#include "engine/assets/asset_kind.h"
#include "engine/log.h"
#include "engine/text.h"

namespace script {

void ResObjectArray::AddBundle(std::string_view keyname, const std::string& url) {
  const std::string key = eng::AsciiLower(keyname);
  auto it = _res.find(key);
  if (it != _res.end()) {
    eng::Log::Error("Bundle添加重复" + url);
    it->second->Release();
  }
  _res[key] = std::make_shared<ResObject>(url);
}

void ResObjectArray::AddBundle(std::string_view keyname, std::shared_ptr<eng::AssetBundle> bundle) {
  const std::string key = eng::AsciiLower(keyname);
  auto it = _res.find(key);
  if (it != _res.end()) {
    eng::Log::Error("Bundle添加重复" + key);
    // The same bundle handed in again stays loaded.
    if (it->second->Bundle() != bundle) it->second->Release();
  }
  _res[key] = std::make_shared<ResObject>(std::move(bundle));
}

std::shared_ptr<ResObject> ResObjectArray::Find(std::string_view key) const {
  auto it = _res.find(eng::AsciiLower(key));
  return it == _res.end() ? nullptr : it->second;
}

bool ResObjectArray::Contains(std::string_view bundle) const { return Find(bundle) != nullptr; }

std::shared_ptr<eng::AssetBundle> ResObjectArray::GetBUndle(std::string_view keyname) const {
  auto o = Find(keyname);
  if (!o || eng::IsNull(o->Bundle())) return nullptr;
  return o->Bundle();
}

std::shared_ptr<eng::Object> ResObjectArray::LoadTemplate(std::string_view path, std::string_view bundle) {
  auto o = Find(bundle);
  return o ? o->LoadTemplate(path) : nullptr;
}

std::shared_ptr<eng::TextAsset> ResObjectArray::LoadTextAsset(std::string_view path, std::string_view bundle) {
  auto o = Find(bundle);
  return o ? o->LoadTA(path) : nullptr;
}

void ResObjectArray::Release() {
  auto old = std::move(_res);
  _res = Map();
  for (auto& [key, o] : old) o->Release();
}

}  // namespace script
