#include "content/LoadConfigFiles.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <cstdio>
#include <filesystem>
#include <exception>
#include <mutex>
#include <thread>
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
    if (!last_ || last_->first != folder) {
      auto it = folders_.find(folder);
      if (it == folders_.end()) it = folders_.emplace(folder, List(folder)).first;
      last_ = &*it;
    }
    const auto& names = last_->second.names;
    if (!names.count(name)) return false;
    std::error_code ec;
    return fs::is_regular_file(folder + std::string(name), ec);
  }

 private:
  struct Listing {
    std::vector<std::string> storage;
    std::unordered_set<std::string_view> names;  // views into storage
  };
  static Listing List(const std::string& folder) {
    Listing l;
    std::error_code ec;
    fs::create_directories(folder, ec);
    for (fs::directory_iterator d(folder, ec), end; !ec && d != end; d.increment(ec)) l.storage.push_back(d->path().filename().string());
    l.names.reserve(l.storage.size());
    for (auto& n : l.storage) l.names.insert(n);
    return l;
  }
  std::unordered_map<std::string, Listing> folders_;
  const std::pair<const std::string, Listing>* last_ = nullptr;
};

// Names to small numbers in one open-addressed array (no allocation per name): the module list
// can name a hundred thousand files.
class NameSlots {
 public:
  explicit NameSlots(size_t expected) {
    size_t cap = 16;
    while (cap < expected * 2) cap <<= 1;
    cells_.resize(cap);
    mask_ = cap - 1;
  }
  // The name's slot, a new one (the next number) when it is not there yet.
  uint32_t Add(std::string_view name, bool* added) {
    const size_t h = std::hash<std::string_view>{}(name);
    for (size_t i = h & mask_;; i = (i + 1) & mask_) {
      Cell& c = cells_[i];
      if (c.slot == kEmpty) {
        if (2 * (count_ + 1) > cells_.size()) Grow();  // keep the table at most half full
        else {
          c = Cell{h, static_cast<uint32_t>(count_++), name};
          *added = true;
          return c.slot;
        }
        return Add(name, added);
      }
      if (c.hash == h && c.name == name) {
        *added = false;
        return c.slot;
      }
    }
  }
  // The name's slot, or kEmpty.
  uint32_t Find(std::string_view name) const {
    const size_t h = std::hash<std::string_view>{}(name);
    for (size_t i = h & mask_;; i = (i + 1) & mask_) {
      const Cell& c = cells_[i];
      if (c.slot == kEmpty) return kEmpty;
      if (c.hash == h && c.name == name) return c.slot;
    }
  }
  size_t size() const { return count_; }
  static constexpr uint32_t kEmpty = 0xffffffffu;

 private:
  struct Cell {
    size_t hash = 0;
    uint32_t slot = kEmpty;
    std::string_view name;
  };
  void Grow() {
    std::vector<Cell> old(cells_.size() * 2);
    old.swap(cells_);
    mask_ = cells_.size() - 1;
    for (auto& c : old) {
      if (c.slot == kEmpty) continue;
      size_t i = c.hash & mask_;
      while (cells_[i].slot != kEmpty) i = (i + 1) & mask_;
      cells_[i] = c;
    }
  }
  std::vector<Cell> cells_;
  size_t mask_ = 0;
  size_t count_ = 0;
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

// "gamelist.json" read, parsed and checked; no table is touched.
struct ParsedGameList {
  bool present = false;  // a non-empty text is stored
  GameListPtr list;      // none when refused
  std::string error;
};

namespace {
ParsedGameList ParseGameList() {
  ParsedGameList p;
  const auto stored = env::GetString("gamelist.json");
  if (!stored || stored->empty()) return p;
  p.present = true;
  std::string error;
  auto list = GameList::ToObject(*stored, &error);
  if (!list) {
    p.error = "gamelist.json is refused: " + error;
    return p;
  }
  std::unordered_set<int32_t> ids;
  for (auto& g : list->gameitem) {
    if (!ids.insert(g->id).second) {
      p.error = "gamelist.json is refused: module id " + std::to_string(g->id) + " appears twice";
      return p;
    }
    // Names from the module list must be bare names; a refused one is dropped from its module.
    auto& files = g->file;
    files.erase(std::remove_if(files.begin(), files.end(),
                               [&](const FileDetailPtr& d) {
                                 if (IsSafeBareFileName(d->name, nullptr)) return false;
                                 std::string why;
                                 IsSafeBareFileName(d->name, &why);
                                 eng::Log::Error("gamelist.json: module " + std::to_string(g->id) + ": " + why);
                                 return true;
                               }),
                files.end());
  }
  p.list = std::move(list);
  return p;
}
}  // namespace


bool LoadConfigFiles::Init() {
  auto& s = S();
  s.updateFilesTxt.clear();
  s.fileListItems.clear();
  s.lastError.clear();
  {
    std::lock_guard lock(s.updateMutex);
    s.updateFiles.clear();
  }
  // The module list does not depend on the file diff: it is read and parsed on a helper thread
  // meanwhile (a large one takes about as long as a third of the diff).
  ParsedGameList parsed;
  std::exception_ptr failure;
  std::thread parser([&] {
    try {
      parsed = ParseGameList();
    } catch (...) {
      failure = std::current_exception();
    }
  });
  InitFileTxt();
  parser.join();
  if (failure) std::rethrow_exception(failure);
  const bool ok = ApplyGameList(std::move(parsed));
  InitSpriteAtlasMaping();
  return ok;
}

void LoadConfigFiles::InitFileTxt() {
  auto& s = S();
  s.fileListItems.clear();
  const auto stored = env::GetString("files.txt");
  if (!stored) return;
  const std::string dataPath = env::DataPath();
  const size_t lines = static_cast<size_t>(std::count(stored->begin(), stored->end(), '\n')) + 1;
  s.fileListItems.reserve(lines);
  FolderIndex index;
  std::string folder, local;
  ForEachRecord(*stored, [&](std::string_view rec) {
    std::string_view f[3];
    const size_t n = SplitFields(rec, f, 3);
    const std::string_view path = Trim(f[0]);
    if (!IsSafeManifestPath(path, nullptr)) {
      std::string why;
      IsSafeManifestPath(path, &why);
      eng::Log::Error("files.txt: line refused: " + why);
      return;
    }
    const size_t slash = path.rfind('/');
    const std::string_view name = path.substr(slash + 1);
    const std::string_view md5 = n > 1 ? Trim(f[1]) : std::string_view();
    const int64_t size = n > 2 ? ParseSize(f[2]) : 0;

    folder.assign(dataPath).append(path.substr(0, slash + 1));
    bool queue = !index.Exists(folder, name);
    if (!queue && env::GetText(name) != md5) {
      // Present, but not the copy this manifest lists (a missing MD5 key reads as empty).
      local.assign(folder).append(name);
      std::error_code ec;
      fs::remove(local, ec);
      queue = true;
    }
    auto entry = std::make_shared<FileItem>(std::string(name), std::string(md5), size);
    if (queue) s.updateFilesTxt.push_back(std::make_shared<FileItem>(*entry));
    auto [at, added] = s.fileListItems.try_emplace(entry->fileName, entry);
    if (!added) {
      eng::Log::Warning("files.txt: the file " + entry->fileName + " is listed twice");
      at->second = std::move(entry);
    }
  });
}

bool LoadConfigFiles::InitGameList() { return ApplyGameList(ParseGameList()); }

bool LoadConfigFiles::ApplyGameList(ParsedGameList parsed) {
  auto& s = S();
  if (!parsed.present) return true;
  if (!parsed.list) {
    s.lastError = parsed.error;
    eng::Log::Error(s.lastError);
    return false;
  }
  GameListPtr list = std::move(parsed.list);
  s.gamelist = list;

  // A queued file belongs to every detail whose name it ends with. The distinct detail names get
  // a slot each; every queued file looks up its endings of the lengths that detail names have,
  // which gives, per slot, its files in manifest order.
  const auto& queued = s.updateFilesTxt;
  size_t details = 0;
  for (auto& g : list->gameitem) details += g->file.size();
  NameSlots slots(details);
  std::vector<size_t> lengths;
  std::vector<uint32_t> detailSlot;  // per detail, in module order
  detailSlot.reserve(details);
  for (auto& g : list->gameitem)
    for (auto& d : g->file) {
      bool added = false;
      detailSlot.push_back(slots.Add(d->name, &added));
      if (added) lengths.push_back(d->name.size());
    }
  std::sort(lengths.begin(), lengths.end());
  lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
  std::vector<std::pair<uint32_t, uint32_t>> hits;  // (slot, queued index), in manifest order
  hits.reserve(queued.size());
  for (size_t i = 0; i < queued.size(); ++i) {
    const std::string_view name = queued[i]->fileName;
    for (size_t len : lengths) {
      if (len > name.size()) break;
      const uint32_t slot = slots.Find(name.substr(name.size() - len));
      if (slot != NameSlots::kEmpty) hits.emplace_back(slot, static_cast<uint32_t>(i));
    }
  }
  // Grouped by slot, each group still in manifest order.
  std::vector<uint32_t> first(slots.size() + 1, 0);
  for (auto& h : hits) ++first[h.first + 1];
  for (size_t k = 1; k < first.size(); ++k) first[k] += first[k - 1];
  std::vector<uint32_t> bySlot(hits.size());
  {
    std::vector<uint32_t> fill(first.begin(), first.end() - 1);
    for (auto& h : hits) bySlot[fill[h.first]++] = h.second;
  }

  std::map<int32_t, std::vector<FileItemPtr>> built;
  size_t nextDetail = 0;
  for (auto& g : list->gameitem) {
    std::vector<FileItemPtr> files;
    for (auto& d : g->file) {
      const uint32_t slot = detailSlot[nextDetail++];
      for (uint32_t k = first[slot]; k < first[slot + 1]; ++k) {
        queued[bySlot[k]]->isLua = d->IsLua();
        files.push_back(queued[bySlot[k]]);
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
