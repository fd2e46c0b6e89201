#include "content/LoadConfigFiles.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <unordered_set>

#include "content/ContentEnv.h"
#include "content/ContentFileName.h"
#include "engine/log.h"

namespace content {
namespace fs = std::filesystem;

namespace {

struct State {
  std::vector<FileItemPtr> updateFilesTxt;
  std::unordered_map<std::string, FileItemPtr> fileListItems;
  std::unordered_map<std::string, std::string> spriteAtlasMaping;
  std::unordered_map<std::string, std::vector<std::string>> spriteAtlasReverseMaping;
  GameListPtr gamelist;
  std::string lastError;

  std::mutex updateMutex;  // guards updateFiles (the workers call MoudleUpdateFinish)
  std::map<int32_t, std::vector<FileItemPtr>> updateFiles;
};

State& S() {
  static State s;
  return s;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

// Calls fn(record) for each non-empty "\n"-separated record.
template <class Fn>
void ForEachRecord(std::string_view text, Fn&& fn) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view rec = text.substr(start, end - start);
    if (!Trim(rec).empty()) fn(rec);
    start = end + 1;
  }
}

// Splits at "|" into at most `max` fields (later ones are ignored).
size_t SplitFields(std::string_view rec, std::string_view* out, size_t max) {
  size_t n = 0, start = 0;
  while (n < max) {
    const size_t bar = rec.find('|', start);
    out[n++] = rec.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return n;
}

// A decimal size; anything that does not parse (or is negative) counts as 0.
int64_t ParseSize(std::string_view s) {
  s = Trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || s.size() > 18) return 0;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return v;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Which files exist, one folder listing per folder instead of one look-up per manifest line.
class FolderIndex {
 public:
  bool Exists(const std::string& folder, std::string_view name) {
    auto it = folders_.find(folder);
    if (it == folders_.end()) {
      std::unordered_set<std::string> names;
      std::error_code ec;
      fs::create_directories(folder, ec);
      for (fs::directory_iterator d(folder, ec), end; !ec && d != end; d.increment(ec)) {
        names.insert(d->path().filename().string());
      }
      it = folders_.emplace(folder, std::move(names)).first;
    }
    if (!it->second.count(std::string(name))) return false;
    std::error_code ec;
    return fs::is_regular_file(folder + std::string(name), ec);
  }

 private:
  std::unordered_map<std::string, std::unordered_set<std::string>> folders_;
};

}  // namespace

std::vector<FileItemPtr>& LoadConfigFiles::updateFilesTxt() { return S().updateFilesTxt; }
std::unordered_map<std::string, FileItemPtr>& LoadConfigFiles::fileListItems() { return S().fileListItems; }
std::unordered_map<std::string, std::string>& LoadConfigFiles::spriteAtlasMaping() { return S().spriteAtlasMaping; }
std::unordered_map<std::string, std::vector<std::string>>& LoadConfigFiles::spriteAtlasReverseMaping() {
  return S().spriteAtlasReverseMaping;
}
GameListPtr LoadConfigFiles::gamelist() { return S().gamelist; }
const std::string& LoadConfigFiles::LastError() { return S().lastError; }

std::map<int32_t, std::vector<FileItemPtr>> LoadConfigFiles::UpdateFilesSnapshot() {
  std::lock_guard lock(S().updateMutex);
  return S().updateFiles;
}

void LoadConfigFiles::Reset() {
  auto& s = S();
  s.updateFilesTxt.clear();
  s.fileListItems.clear();
  s.spriteAtlasMaping.clear();
  s.spriteAtlasReverseMaping.clear();
  s.gamelist.reset();
  s.lastError.clear();
  std::lock_guard lock(s.updateMutex);
  s.updateFiles.clear();
}

bool LoadConfigFiles::Init() {
  auto& s = S();
  s.updateFilesTxt.clear();
  s.fileListItems.clear();
  s.lastError.clear();
  {
    std::lock_guard lock(s.updateMutex);
    s.updateFiles.clear();
  }
  InitFileTxt();
  const bool ok = InitGameList();
  InitSpriteAtlasMaping();
  return ok;
}

void LoadConfigFiles::InitFileTxt() {
  auto& s = S();
  s.fileListItems.clear();
  const auto stored = env::GetString("files.txt");
  if (!stored) return;
  const std::string dataPath = env::DataPath();
  FolderIndex index;
  std::unordered_set<std::string_view> seen;
  ForEachRecord(*stored, [&](std::string_view rec) {
    std::string_view f[3];
    const size_t n = SplitFields(rec, f, 3);
    const std::string_view path = Trim(f[0]);
    std::string why;
    if (!IsSafeManifestPath(path, &why)) {
      eng::Log::Error("files.txt: line refused: " + why);
      return;
    }
    const size_t slash = path.rfind('/');
    const std::string_view name = path.substr(slash + 1);
    const std::string md5(n > 1 ? Trim(f[1]) : std::string_view());
    const int64_t size = n > 2 ? ParseSize(f[2]) : 0;
    if (!seen.insert(name).second) eng::Log::Warning("files.txt: the file " + std::string(name) + " is listed twice");

    const std::string folder = dataPath + std::string(path.substr(0, slash + 1));
    const std::string local = folder + std::string(name);
    if (!index.Exists(folder, name)) {
      s.updateFilesTxt.push_back(std::make_shared<FileItem>(std::string(name), md5, size));
    } else {
      const auto storedMd5 = env::GetString(name);
      if (!storedMd5 || *storedMd5 != md5) {
        std::error_code ec;
        fs::remove(local, ec);
        s.updateFilesTxt.push_back(std::make_shared<FileItem>(std::string(name), md5, size));
      }
    }
    s.fileListItems[std::string(name)] = std::make_shared<FileItem>(std::string(name), md5, size);
  });
}

bool LoadConfigFiles::InitGameList() {
  auto& s = S();
  const auto stored = env::GetString("gamelist.json");
  if (!stored || stored->empty()) return true;
  std::string error;
  auto list = GameList::ToObject(*stored, &error);
  if (!list) {
    s.lastError = "gamelist.json is refused: " + error;
    eng::Log::Error(s.lastError);
    return false;
  }
  std::unordered_set<int32_t> ids;
  for (auto& g : list->gameitem) {
    if (!ids.insert(g->id).second) {
      s.lastError = "gamelist.json is refused: module id " + std::to_string(g->id) + " appears twice";
      eng::Log::Error(s.lastError);
      return false;
    }
    // Names from the module list must be bare names; a refused one is dropped from its module.
    auto& files = g->file;
    files.erase(std::remove_if(files.begin(), files.end(),
                               [&](const FileDetailPtr& d) {
                                 std::string why;
                                 if (IsSafeBareFileName(d->name, &why)) return false;
                                 eng::Log::Error("gamelist.json: module " + std::to_string(g->id) + ": " + why);
                                 return true;
                               }),
                files.end());
  }
  s.gamelist = list;

  // Files whose name ends with a detail's name: look them up among the queued files sorted by
  // their reversed names, where every name with a given ending forms one run.
  const auto& queued = s.updateFilesTxt;
  std::vector<std::pair<std::string, size_t>> reversed;
  reversed.reserve(queued.size());
  for (size_t i = 0; i < queued.size(); ++i) reversed.emplace_back(std::string(queued[i]->fileName.rbegin(), queued[i]->fileName.rend()), i);
  std::sort(reversed.begin(), reversed.end());

  std::map<int32_t, std::vector<FileItemPtr>> built;
  std::vector<size_t> hits;
  for (auto& g : list->gameitem) {
    std::vector<FileItemPtr> files;
    for (auto& d : g->file) {
      const std::string key(d->name.rbegin(), d->name.rend());
      hits.clear();
      auto it = std::lower_bound(reversed.begin(), reversed.end(), key,
                                 [](const std::pair<std::string, size_t>& e, const std::string& k) { return e.first < k; });
      for (; it != reversed.end() && it->first.compare(0, key.size(), key) == 0; ++it) hits.push_back(it->second);
      std::sort(hits.begin(), hits.end());
      for (size_t i : hits) {
        queued[i]->isLua = d->IsLua();
        files.push_back(queued[i]);
      }
    }
    if (!files.empty()) built[g->id] = std::move(files);
  }
  std::lock_guard lock(s.updateMutex);
  for (auto& [id, files] : built) s.updateFiles[id] = std::move(files);
  return true;
}

void LoadConfigFiles::InitSpriteAtlasMaping() {
  auto& s = S();
  s.spriteAtlasMaping.clear();
  s.spriteAtlasReverseMaping.clear();  // a second Init must not list every atlas twice
  const auto stored = env::GetString("spriteAtlas.txt");
  if (!stored) return;
  ForEachRecord(*stored, [&](std::string_view rec) {
    std::string_view f[2];
    if (SplitFields(rec, f, 2) < 2) {
      eng::Log::Warning("spriteAtlas.txt: line without a bundle name: " + std::string(Trim(rec)));
      return;
    }
    std::string bundle;
    for (char c : f[1])
      if (c != '\r') bundle.push_back(c);
    bundle = Lower(bundle);
    std::string atlas(f[0]);
    s.spriteAtlasMaping[atlas] = bundle;
    s.spriteAtlasReverseMaping[bundle].push_back(std::move(atlas));
  });
}

bool LoadConfigFiles::CheckNeedUpdate(int32_t moudleID) {
  std::lock_guard lock(S().updateMutex);
  auto it = S().updateFiles.find(moudleID);
  return it != S().updateFiles.end() && !it->second.empty();
}

std::optional<std::vector<FileItemPtr>> LoadConfigFiles::CheckUpdateList(int32_t moudleID) {
  std::lock_guard lock(S().updateMutex);
  auto it = S().updateFiles.find(moudleID);
  if (it == S().updateFiles.end()) return std::nullopt;
  return it->second;
}

std::string LoadConfigFiles::FormatSize(float num) {
  char buf[64];
  if (num * 0.0009765625f > 1000.0f) {
    const float mb = num * 9.536743e-7f;
    std::snprintf(buf, sizeof buf, "%.2fMB", static_cast<double>(mb));
  } else {
    const float kb = num * 0.0009765625f;
    std::snprintf(buf, sizeof buf, "%dKB", static_cast<int>(kb));
  }
  return buf;
}

std::string LoadConfigFiles::GetNeedUpdateSize(int32_t moudleID) {
  float num = 0;
  {
    std::lock_guard lock(S().updateMutex);
    auto it = S().updateFiles.find(moudleID);
    if (it != S().updateFiles.end())
      for (auto& f : it->second) num += static_cast<float>(f->fileSize);
  }
  return FormatSize(num);
}

void LoadConfigFiles::MoudleUpdateFinish(int32_t moudleID) {
  std::lock_guard lock(S().updateMutex);
  S().updateFiles.erase(moudleID);
}

GameItemPtr LoadConfigFiles::GetMoudleFileList(int32_t moudleID) {
  if (!S().gamelist) return nullptr;
  return S().gamelist->GetGameItem(moudleID);
}

void LoadConfigFiles::AddNeedUpdateModule(int32_t moudleId) {
  auto& s = S();
  auto item = GetMoudleFileList(moudleId);
  if (!item) return;
  std::vector<FileItemPtr> files;
  for (auto& d : item->file) {
    auto it = s.fileListItems.find(d->name);
    if (it == s.fileListItems.end()) continue;
    auto copy = std::make_shared<FileItem>(it->second->fileName, it->second->md5, it->second->fileSize);
    copy->isLua = d->IsLua();
    files.push_back(std::move(copy));
    env::DeleteKey(d->name);
  }
  if (files.empty()) return;
  std::lock_guard lock(s.updateMutex);
  s.updateFiles[moudleId] = std::move(files);
}

FileItemPtr LoadConfigFiles::GetFileItem(std::string_view fileName) {
  auto it = S().fileListItems.find(std::string(fileName));
  return it == S().fileListItems.end() ? nullptr : it->second;
}

std::optional<std::string> LoadConfigFiles::GetSpriteAtlasBundleName(std::string_view atlasName) {
  auto it = S().spriteAtlasMaping.find(std::string(atlasName));
  if (it == S().spriteAtlasMaping.end()) return std::nullopt;
  return it->second;
}

std::optional<std::vector<std::string>> LoadConfigFiles::GetBundleSpriteAtlas(std::string_view bundleName) {
  auto it = S().spriteAtlasReverseMaping.find(std::string(bundleName));
  if (it == S().spriteAtlasReverseMaping.end()) return std::nullopt;
  return it->second;
}

}  // namespace content
