#include "content/LoadConfigFiles.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>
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

// Names to small numbers in one open-addressed array (no allocation per name): the module list
// can name a hundred thousand files.
class NameSlots {
 public:
  NameSlots() : NameSlots(0) {}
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

// Which regular files a folder holds, from one listing: the entry types come with the listing, so
// only links and entries of unknown type cost a stat (following the link), once each.
class FolderListing {
 public:
  // A missing folder lists as empty.
  explicit FolderListing(std::string folder) : folder_(std::move(folder)) {
    std::vector<std::pair<size_t, uint8_t>> entries;  // (offset in names_, kind)
    if (DIR* dir = ::opendir(folder_.c_str())) {
      while (const dirent* e = ::readdir(dir)) {
        uint8_t kind = kOther;
        if (e->d_type == DT_REG) kind = kRegular;
        else if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) kind = kCheck;
        if (kind == kOther) continue;
        entries.emplace_back(names_.size(), kind);
        names_.append(e->d_name).push_back('\0');
      }
      ::closedir(dir);
    }
    // The names are complete: the table keeps views into them.
    slots_ = NameSlots(entries.size());
    kinds_.resize(entries.size());
    for (auto& [offset, kind] : entries) {
      bool added = false;
      const char* name = names_.data() + offset;
      kinds_[slots_.Add(std::string_view(name), &added)] = kind;
    }
  }
  bool IsRegularFile(std::string_view name) {
    const uint32_t slot = slots_.Find(name);
    if (slot == NameSlots::kEmpty) return false;
    uint8_t& kind = kinds_[slot];
    if (kind == kCheck) {
      struct stat st {};
      kind = ::stat(Path(name).c_str(), &st) == 0 && S_ISREG(st.st_mode) ? kRegular : kOther;
    }
    return kind == kRegular;
  }
  // The file was deleted.
  void Forget(std::string_view name) {
    const uint32_t slot = slots_.Find(name);
    if (slot != NameSlots::kEmpty) kinds_[slot] = kOther;
  }
  std::string Path(std::string_view name) const { return folder_ + std::string(name); }

 private:
  static constexpr uint8_t kOther = 0, kRegular = 1, kCheck = 2;
  std::string folder_;
  std::string names_;  // every listed name, each followed by a NUL
  NameSlots slots_;
  std::vector<uint8_t> kinds_;  // by slot
};

// One accepted line of "files.txt", as views into the stored text.
struct Record {
  std::string_view name, md5;
  int64_t size = 0;
  uint32_t folder = 0;  // index of the line's folder
};

// A message held back while the lines are worked on by two threads, so that the messages still
// come out in manifest order: `before` is the index of the accepted line it comes before.
struct HeldLog {
  size_t before;
  std::string text;
};

std::optional<std::string> StoredText(std::string_view key) { return eng::PlayerPrefs::FindString(key); }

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

namespace {

// "gamelist.json" read, parsed and checked, with the table of its file names ready; no table of
// the reader is touched.
struct ParsedGameList {
  bool present = false;  // a non-empty text is stored
  GameListPtr list;      // none when refused
  std::string error;
  std::vector<std::string> refusals;  // dropped file names, logged when the list is applied
  // The distinct detail names get a slot each (views into the list's details).
  NameSlots slots;
  std::vector<size_t> lengths;       // the distinct lengths of the detail names, ascending
  std::vector<uint32_t> detailSlot;  // per detail, in module order
};

ParsedGameList ParseGameList(std::optional<std::string_view> stored) {
  ParsedGameList p;
  if (!stored || stored->empty()) return p;
  p.present = true;
  std::string error;
  auto list = GameList::ToObject(*stored, &error);
  if (!list) {
    p.error = "gamelist.json is refused: " + error;
    return p;
  }
  std::unordered_set<int32_t> ids;
  size_t details = 0;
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
                                 p.refusals.push_back("gamelist.json: module " + std::to_string(g->id) + ": " + why);
                                 return true;
                               }),
                files.end());
    details += files.size();
  }
  p.slots = NameSlots(details);
  p.detailSlot.reserve(details);
  for (auto& g : list->gameitem)
    for (auto& d : g->file) {
      bool added = false;
      p.detailSlot.push_back(p.slots.Add(d->name, &added));
      if (added) p.lengths.push_back(d->name.size());
    }
  std::sort(p.lengths.begin(), p.lengths.end());
  p.lengths.erase(std::unique(p.lengths.begin(), p.lengths.end()), p.lengths.end());
  p.list = std::move(list);
  return p;
}

// In manifest order, the names of the queued files (views into the text of "files.txt").
struct FileDiff {
  std::vector<std::string_view> queuedNames;
};

// A folder listed ahead, on another thread, while the manifests are read: the platform folder.
struct ListingAhead {
  std::string folder;  // below DataPath, e.g. "/Android/"
  std::jthread worker;
  std::unique_ptr<FolderListing> listing;
  std::exception_ptr failure;
  // The worker writes `listing` and `failure`: it is joined before they go, also when the listing
  // was never taken (no "files.txt", or no line in the platform folder).
  ~ListingAhead() {
    if (worker.joinable()) worker.join();
  }
  void Start(const std::string& dataPath, std::string below) {
    folder = std::move(below);
    worker = std::jthread([this, path = dataPath + folder] {
      try {
        listing = std::make_unique<FolderListing>(path);
      } catch (...) {
        failure = std::current_exception();
      }
    });
  }
  // The listing of `below`, when that is the folder listed ahead.
  std::unique_ptr<FolderListing> Take(std::string_view below) {
    if (worker.joinable()) worker.join();
    if (failure) std::rethrow_exception(std::exchange(failure, nullptr));
    if (below != folder) return nullptr;
    return std::move(listing);
  }
};

// InitFileTxt's work. The entries of fileListItems do not depend on the local state, so a helper
// thread makes them while this one diffs the lines against the disk and the stored MD5 values.
void DiffFileTxt(FileDiff& diff, std::optional<std::string_view> stored, ListingAhead* ahead) {
  auto& s = S();
  s.fileListItems.clear();
  if (!stored) return;
  const std::string_view text = *stored;
  const std::string dataPath = env::DataPath();

  // The lines, checked; the refused ones only leave their message.
  std::vector<Record> records;
  records.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  std::vector<HeldLog> refusals;
  std::vector<std::string_view> folders;  // the lines' folders below DataPath, e.g. "/Android/"
  uint32_t last = 0;                      // the previous line's
  ForEachRecord(text, [&](std::string_view rec) {
    std::string_view f[3];
    const size_t n = SplitFields(rec, f, 3);
    const std::string_view path = Trim(f[0]);
    if (!IsSafeManifestPath(path, nullptr)) {
      std::string why;
      IsSafeManifestPath(path, &why);
      refusals.push_back({records.size(), "files.txt: line refused: " + why});
      return;
    }
    const size_t slash = path.rfind('/');
    const std::string_view folder = path.substr(0, slash + 1);
    Record r;
    r.name = path.substr(slash + 1);
    r.md5 = n > 1 ? Trim(f[1]) : std::string_view();
    r.size = n > 2 ? ParseSize(f[2]) : 0;
    if (folders.empty() || folders[last] != folder) {
      const auto at = std::find(folders.begin(), folders.end(), folder);
      last = static_cast<uint32_t>(at - folders.begin());
      if (at == folders.end()) folders.push_back(folder);
    }
    r.folder = last;
    records.push_back(r);
  });

  // Every line's entry, made meanwhile.
  std::unordered_map<std::string, FileItemPtr> items;
  std::vector<HeldLog> twice;
  std::exception_ptr failure;
  {
    auto makeItems = [&] {
      try {
        items.reserve(records.size());
        for (size_t i = 0; i < records.size(); ++i) {
          const Record& r = records[i];
          auto entry = std::make_shared<FileItem>(std::string(r.name), std::string(r.md5), r.size);
          auto [at, added] = items.try_emplace(entry->fileName, entry);
          if (!added) {
            twice.push_back({i, "files.txt: the file " + entry->fileName + " is listed twice"});
            at->second = std::move(entry);
          }
        }
      } catch (...) {
        failure = std::current_exception();
      }
    };
    std::jthread maker(makeItems);

    // Which files are there (one listing per folder, taken when the folder is first met, which
    // creates it when missing) and the MD5 values stored for them, in one read.
    std::vector<std::unique_ptr<FolderListing>> listings(folders.size());
    constexpr uint32_t kNotAsked = 0xffffffffu;
    std::vector<uint32_t> asked(records.size(), kNotAsked);
    std::vector<std::string_view> names;
    for (size_t i = 0; i < records.size(); ++i) {
      const Record& r = records[i];
      auto& listing = listings[r.folder];
      if (!listing) {
        const std::string folder = dataPath + std::string(folders[r.folder]);
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ahead) listing = ahead->Take(folders[r.folder]);
        if (!listing) listing = std::make_unique<FolderListing>(folder);
      }
      if (!listing->IsRegularFile(r.name)) continue;
      asked[i] = static_cast<uint32_t>(names.size());
      names.push_back(r.name);
    }
    const eng::StringBatch storedMd5 = eng::PlayerPrefs::GetStrings(names);

    // The diff, line by line. A file deleted for one line is gone for a later line of the same
    // name.
    for (size_t i = 0; i < records.size(); ++i) {
      const Record& r = records[i];
      bool queue = true;
      if (asked[i] != kNotAsked && listings[r.folder]->IsRegularFile(r.name)) {
        // Present; it is current when its stored MD5 is the manifest's (a missing key reads as
        // empty text).
        queue = storedMd5[asked[i]].value_or(std::string_view()) != r.md5;
        if (queue) {
          std::error_code ec;
          fs::remove(listings[r.folder]->Path(r.name), ec);
          listings[r.folder]->Forget(r.name);
        }
      }
      if (queue) {
        s.updateFilesTxt.push_back(std::make_shared<FileItem>(std::string(r.name), std::string(r.md5), r.size));
        diff.queuedNames.push_back(r.name);
      }
    }
  }  // the helper is joined here
  if (failure) std::rethrow_exception(failure);
  s.fileListItems = std::move(items);

  // The messages in manifest order (a refusal before the accepted line that follows it).
  size_t k = 0;
  for (auto& t : twice) {
    for (; k < refusals.size() && refusals[k].before <= t.before; ++k) eng::Log::Error(refusals[k].text);
    eng::Log::Warning(t.text);
  }
  for (; k < refusals.size(); ++k) eng::Log::Error(refusals[k].text);
}

// Fills updateFiles from the parsed module list and the queued files' names (in the order of
// updateFilesTxt).
bool ApplyGameList(ParsedGameList parsed, std::span<const std::string_view> queuedNames) {
  auto& s = S();
  if (!parsed.present) return true;
  if (!parsed.list) {
    s.lastError = parsed.error;
    eng::Log::Error(s.lastError);
    return false;
  }
  for (auto& why : parsed.refusals) eng::Log::Error(why);
  GameListPtr list = std::move(parsed.list);
  s.gamelist = list;

  // A queued file belongs to every detail whose name it ends with: every queued file looks up its
  // endings of the lengths that detail names have, which gives, per slot, its files in manifest
  // order.
  const auto& queued = s.updateFilesTxt;
  const NameSlots& slots = parsed.slots;
  const auto& lengths = parsed.lengths;
  std::vector<std::pair<uint32_t, uint32_t>> hits;  // (slot, queued index), in manifest order
  hits.reserve(queuedNames.size());
  for (size_t i = 0; i < queuedNames.size(); ++i) {
    const std::string_view name = queuedNames[i];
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
      const uint32_t slot = parsed.detailSlot[nextDetail++];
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
  // The platform folder is listed while the manifests are read; the module list, which does not
  // depend on the file diff, is parsed on a helper thread meanwhile.
  ListingAhead ahead;
  std::string platformFolder(1, '/');
  platformFolder.append(env::OsDir()).push_back('/');
  ahead.Start(env::DataPath(), std::move(platformFolder));
  ParsedGameList parsed;
  std::exception_ptr failure;
  std::optional<eng::StringBatch> manifests;  // the queued names are views into it
  FileDiff diff;
  {
    const std::string_view keys[] = {"files.txt", "gamelist.json"};
    manifests = eng::PlayerPrefs::GetStrings(keys);
    std::jthread parser([&] {
      try {
        parsed = ParseGameList((*manifests)[1]);
      } catch (...) {
        failure = std::current_exception();
      }
    });
    DiffFileTxt(diff, (*manifests)[0], &ahead);
  }
  if (failure) std::rethrow_exception(failure);
  const bool ok = ApplyGameList(std::move(parsed), diff.queuedNames);
  InitSpriteAtlasMaping();
  return ok;
}

void LoadConfigFiles::InitFileTxt() {
  const auto stored = StoredText("files.txt");
  FileDiff diff;
  DiffFileTxt(diff, stored ? std::optional<std::string_view>(*stored) : std::nullopt, nullptr);
}

bool LoadConfigFiles::InitGameList() {
  std::vector<std::string_view> names;
  names.reserve(S().updateFilesTxt.size());
  for (auto& f : S().updateFilesTxt) names.push_back(f->fileName);
  const auto stored = StoredText("gamelist.json");
  return ApplyGameList(ParseGameList(stored ? std::optional<std::string_view>(*stored) : std::nullopt), names);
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
      eng::Log::Warning("spriteAtlas.txt: line without a bundle name: " + std::string(Trim(rec)));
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
