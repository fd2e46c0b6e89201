#include "engine/assets/resources.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/application.h"
#include "engine/assets/asset_cache.h"
#include "engine/log.h"
#include "engine/text.h"

namespace eng {
namespace fs = std::filesystem;

namespace {

struct State {
  std::string root;  // empty: the default
  size_t lastUnloaded = 0;
  std::unique_ptr<detail::AssetCache> cache;
};

State& S() {
  static State s;
  return s;
}

std::optional<Bytes> ReadWhole(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return std::nullopt;
  }
  Bytes out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  return out;
}

detail::AssetCache& Cache() {
  auto& s = S();
  if (!s.cache)
    s.cache = std::make_unique<detail::AssetCache>(
        "resource folder", [](const std::string& name, std::string& error) { return ReadWhole(name, error); }, false);
  return *s.cache;
}

// The order in which extensions are preferred when several files share a path.
int ExtensionRank(AssetKind kind, const std::string& ext) {
  static const char* kOrder[] = {"prefab", "spriteatlas", "png", "jpg", "jpeg", "wav", "txt", "json", "bytes"};
  int i = 0;
  for (const char* e : kOrder) {
    if (ext == e) return i;
    ++i;
  }
  return i;
}

}  // namespace

void Resources::SetRoot(std::string folder) { S().root = std::move(folder); }

std::string Resources::root() {
  if (!S().root.empty()) return S().root;
  return Application::dataPath() + "/Resources";
}

std::optional<std::string> Resources::Resolve(std::string_view path, AssetKind kind) {
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos) return std::nullopt;
  fs::path rel{std::string(path)};
  for (auto& part : rel)
    if (part == "..") return std::nullopt;
  const fs::path full = fs::path(root()) / rel;
  const fs::path folder = full.parent_path();
  const std::string stem = full.filename().string();
  const std::string lowerStem = AsciiLower(stem);
  std::error_code ec;
  std::optional<std::string> best;
  int bestRank = 1 << 30;
  bool bestExact = false;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string file = it->path().filename().string();
    const size_t dot = file.rfind('.');
    if (dot == std::string::npos || dot == 0) continue;
    const std::string base = file.substr(0, dot);
    const bool exact = base == stem;
    if (!exact && AsciiLower(base) != lowerStem) continue;
    const std::string ext = ExtensionOf(file);
    if (!KindAcceptsExtension(kind, ext)) continue;
    const int rank = ExtensionRank(kind, ext);
    // An exact-case match wins over a match that differs in case; then the extension order.
    if (!best || (exact && !bestExact) || (exact == bestExact && (rank < bestRank || (rank == bestRank && it->path().string() < *best)))) {
      best = it->path().string();
      bestRank = rank;
      bestExact = exact;
    }
  }
  return best;
}

std::shared_ptr<Object> Resources::Load(std::string_view path, AssetKind kind) {
  auto file = Resolve(path, kind);
  if (!file) return nullptr;
  std::string error;
  auto obj = Cache().Load(*file, kind, &error);
  if (!obj) Log::Warning("Resources: " + error);
  return obj;
}

std::shared_ptr<AsyncOperation> Resources::UnloadUnusedAssets() {
  S().lastUnloaded = detail::AssetCache::SweepAll();
  auto op = std::make_shared<AsyncOperation>();
  op->Finish();
  return op;
}

size_t Resources::lastUnloadedCount() { return S().lastUnloaded; }

void Resources::ResetForTests() {
  if (S().cache) S().cache->Clear(false);
  S().root.clear();
  S().lastUnloaded = 0;
}

}  // namespace eng
