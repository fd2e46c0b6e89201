#include "resources/ResObject.h"

#include <vector>

#include "engine/assets/asset_kind.h"
#include "engine/text.h"

namespace script {
namespace {

std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (;;) {
    const size_t at = s.find(sep, start);
    out.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return out;
}

std::string Build(std::string_view project, std::string_view name, std::string_view ext) {
  return "Assets/ResProject/" + std::string(project) + "/Resources/" + std::string(name) + "." + std::string(ext);
}

}  // namespace

ResObject::ResObject(const std::string& path) : _ab(eng::AssetBundle::LoadFromFile(path)) {}

std::string ResObject::TemplatePath(std::string_view bundleName, std::string_view path, bool* ok) {
  *ok = false;
  const auto parts = Split(bundleName, '_');
  if (parts.size() < 2) return {};
  const std::string_view project = parts[0], kind = parts[1];
  if (kind.find("texture") != std::string_view::npos) {
    const auto p = Split(path, '.');
    if (p.size() < 2) return {};
    *ok = true;
    return Build(project, p[0], p[1]);
  }
  *ok = true;
  return Build(project, path, "prefab");
}

std::string ResObject::TextAssetPath(std::string_view bundleName, std::string_view path, bool* ok) {
  *ok = false;
  const auto parts = Split(bundleName, '_');
  if (parts.size() < 2) return {};
  const std::string_view ext = parts[1].substr(0, parts[1].find('.'));
  *ok = true;
  return Build(parts[0], path, ext);
}

std::shared_ptr<eng::Object> ResObject::LoadBuilt(const std::string& built, eng::AssetKind kind) {
  const std::string lower = eng::AsciiLower(built);
  for (const auto& n : _ab->GetAllAssetNames())
    if (n == lower) return _ab->LoadAsset(built, kind);
  return nullptr;
}

std::shared_ptr<eng::Object> ResObject::LoadTemplate(std::string_view path) {
  if (eng::IsNull(_ab)) return nullptr;
  bool ok = false;
  const std::string built = TemplatePath(_ab->name(), path, &ok);
  return ok ? LoadBuilt(built, eng::AssetKind::Any) : nullptr;
}

std::shared_ptr<eng::TextAsset> ResObject::LoadTA(std::string_view path) {
  if (eng::IsNull(_ab)) return nullptr;
  bool ok = false;
  const std::string built = TextAssetPath(_ab->name(), path, &ok);
  return ok ? std::dynamic_pointer_cast<eng::TextAsset>(LoadBuilt(built, eng::AssetKind::Text)) : nullptr;
}

void ResObject::Release() {
  if (!eng::IsNull(_ab)) _ab->Unload(true);
  _ab.reset();
}

}  // namespace script
