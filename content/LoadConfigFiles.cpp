#include "content/LoadConfigFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "content/ContentEnv.h"
#include "content/ContentFileName.h"
#include "engine/log.h"
#include "engine/settings_store.h"
#include "engine/text.h"

namespace content {
namespace fs = std::filesystem;

namespace {

using eng::TrimAsciiSpace;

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

// Calls fn(record) for each non-empty "\n"-separated record.
template <class Fn>
void ForEachRecord(std::string_view text, Fn&& fn) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view rec = text.substr(start, end - start);
    if (!TrimAsciiSpace(rec).empty()) fn(rec);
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
  s = TrimAsciiSpace(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || s.size() > 18) return 0;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return v;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::string> StoredText(std::string_view key) { return eng::PlayerPrefs::FindString(key); }

// One accepted line of "files.txt", as views into the stored text.
struct Line {
  std::string_view path;  // field 1, below DataPath
  std::string_view name;  // after its last "/"
  std::string_view md5;
  int64_t size = 0;
  bool present = false;   // a regular file (or a link to one) is at the local path
  size_t asked = 0;       // its index in the stored-MD5 batch, when present
};

// The accepted lines of "files.txt" in order, each with its entry in fileListItems made and its
// folder created; a refused line leaves only its log line.
std::vector<Line> ReadFileTxt(std::string_view text, const std::string& dataPath) {
  auto& items = S().fileListItems;
  std::vector<Line> lines;
  lines.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  std::unordered_set<std::string_view> folders;  // made (or found) already
  std::string local;
  ForEachRecord(text, [&](std::string_view rec) {
    std::string_view f[3];
    const size_t n = SplitFields(rec, f, 3);
    Line line;
    line.path = TrimAsciiSpace(f[0]);
    std::string why;
    if (!IsSafeManifestPath(line.path, &why)) {
      eng::Log::Error("files.txt: line refused: " + why);
      return;
    }
    const size_t slash = line.path.rfind('/');
    line.name = line.path.substr(slash + 1);
    line.md5 = n > 1 ? TrimAsciiSpace(f[1]) : std::string_view();
    line.size = n > 2 ? ParseSize(f[2]) : 0;
    if (folders.insert(line.path.substr(0, slash + 1)).second) {
      std::error_code ec;
      fs::create_directories(dataPath + std::string(line.path.substr(0, slash + 1)), ec);
    }
    local.assign(dataPath).append(line.path);
    line.present = IsRegularFile(local);
    auto entry = std::make_shared<FileItem>(std::string(line.name), std::string(line.md5), line.size);
    auto [at, added] = items.try_emplace(entry->fileName, entry);
    if (!added) {
      eng::Log::Warning("files.txt: the file " + entry->fileName + " is listed twice");
      at->second = std::move(entry);
    }
    lines.push_back(line);
  });
  return lines;
}

// The diff of "files.txt" against the disk and the stored MD5 values: updateFilesTxt.
void DiffFileTxt(std::optional<std::string_view> stored) {
  auto& s = S();
  s.fileListItems.clear();
  if (!stored) return;
  const std::string dataPath = env::DataPath();
  std::vector<Line> lines = ReadFileTxt(*stored, dataPath);

  // The MD5 values stored for the files that are there, in one read of the store.
  std::vector<std::string_view> names;
  for (Line& line : lines) {
    if (!line.present) continue;
    line.asked = names.size();
    names.push_back(line.name);
  }
  const eng::StringBatch storedMd5 = eng::PlayerPrefs::GetStrings(names);

  // A file deleted for one line is gone for a later line of the same path.
  std::unordered_set<std::string_view> deleted;
  for (const Line& line : lines) {
    bool queue = true;
    if (line.present && !deleted.count(line.path)) {
      // Present: it is current when its stored MD5 is the manifest's (a missing key reads as
      // empty text).
      queue = storedMd5[line.asked].value_or(std::string_view()) != line.md5;
      if (queue) {
        std::error_code ec;
        fs::remove(dataPath + std::string(line.path), ec);
        deleted.insert(line.path);
      }
    }
    if (queue) s.updateFilesTxt.push_back(std::make_shared<FileItem>(std::string(line.name), std::string(line.md5), line.size));
  }
}

// "gamelist.json" parsed and checked: none (with `error`) when it does not parse or repeats a
// module id. Names that are not bare names are dropped from their module (logged).
GameListPtr ReadGameList(std::string_view text, std::string& error) {
  auto list = GameList::ToObject(text, &error);
  if (!list) {
    error = "gamelist.json is refused: " + error;
    return nullptr;
  }
  std::unordered_set<int32_t> ids;
  for (auto& g : list->gameitem) {
    if (!ids.insert(g->id).second) {
      error = "gamelist.json is refused: module id " + std::to_string(g->id) + " appears twice";
      return nullptr;
    }
  }
  for (auto& g : list->gameitem) {
    std::erase_if(g->file, [&](const FileDetailPtr& d) {
      std::string why;
      if (IsSafeBareFileName(d->name, &why)) return false;
      eng::Log::Error("gamelist.json: module " + std::to_string(g->id) + ": " + why);
      return true;
    });
  }
  return list;
}

// updateFiles from the stored module list: a module's list holds, detail by detail, every queued
// file whose name ends with the detail's name (in the order of updateFilesTxt).
bool ApplyGameList(std::optional<std::string_view> stored) {
  auto& s = S();
  if (!stored || stored->empty()) return true;
  GameListPtr list = ReadGameList(*stored, s.lastError);
  if (!list) {
    eng::Log::Error(s.lastError);
    return false;
  }
  s.gamelist = list;

  // The queued files by the detail names they end with: each queued file looks up its endings of
  // the lengths that detail names have.
  std::unordered_map<std::string_view, std::vector<FileItemPtr>> byDetail;
  std::vector<size_t> lengths;
  for (auto& g : list->gameitem)
    for (auto& d : g->file)
      if (byDetail.try_emplace(d->name).second) lengths.push_back(d->name.size());
  std::sort(lengths.begin(), lengths.end());
  lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
  for (const FileItemPtr& f : s.updateFilesTxt) {
    const std::string_view name = f->fileName;
    for (size_t len : lengths) {
      if (len > name.size()) break;
      if (auto at = byDetail.find(name.substr(name.size() - len)); at != byDetail.end()) at->second.push_back(f);
    }
  }

  std::map<int32_t, std::vector<FileItemPtr>> built;
  for (auto& g : list->gameitem) {
    std::vector<FileItemPtr> files;
    for (auto& d : g->file)
      for (const FileItemPtr& f : byDetail[d->name]) {
        f->isLua = d->IsLua();
        files.push_back(f);
      }
    if (!files.empty()) built[g->id] = std::move(files);
  }
  std::lock_guard lock(s.updateMutex);
  for (auto& [id, files] : built) s.updateFiles[id] = std::move(files);
  return true;
}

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
  const auto stored = StoredText("files.txt");
  DiffFileTxt(stored ? std::optional<std::string_view>(*stored) : std::nullopt);
}

bool LoadConfigFiles::InitGameList() {
  const auto stored = StoredText("gamelist.json");
  return ApplyGameList(stored ? std::optional<std::string_view>(*stored) : std::nullopt);
}

void LoadConfigFiles::InitSpriteAtlasMaping() {
  auto& s = S();
  s.spriteAtlasMaping.clear();
  s.spriteAtlasReverseMaping.clear();  // a second Init must not list every atlas twice
  const auto stored = StoredText("spriteAtlas.txt");
  if (!stored) return;
  ForEachRecord(*stored, [&](std::string_view rec) {
    std::string_view f[2];
    if (SplitFields(rec, f, 2) < 2) {
      eng::Log::Warning("spriteAtlas.txt: line without a bundle name: " + std::string(TrimAsciiSpace(rec)));
      return;
    }
    std::string bundle;
    for (char c : f[1])
      if (c != '\r') bundle.push_back(c);
    bundle = eng::AsciiLower(bundle);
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
  // std::to_chars ignores the C locale, so the decimal point is "." whatever the device's number
  // format is (snprintf would follow LC_NUMERIC).
  char buf[64];
  if (num * 0.0009765625f > 1000.0f) {
    const float mb = num * 9.536743e-7f;
    auto r = std::to_chars(buf, buf + sizeof buf - 3, static_cast<double>(mb), std::chars_format::fixed, 2);
    return std::string(buf, r.ptr) + "MB";
  }
  const float kb = num * 0.0009765625f;
  return std::to_string(static_cast<int>(kb)) + "KB";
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
