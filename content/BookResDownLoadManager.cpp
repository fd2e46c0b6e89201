#include "content/BookResDownLoadManager.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "content/ContentEnv.h"
#include "content/ContentFileName.h"
#include "content/ContentJson.h"
#include "engine/log.h"
#include "engine/settings_store.h"
#include "engine/text.h"

namespace content {
namespace {

// One entry of a resource list.
struct BookEntry {
  std::string uri;
  std::string md5;
  int64_t size = 0;
  int32_t sortid = 0;
};

// A decimal integer filling the text (trimmed, an optional sign), or none.
std::optional<int64_t> ParseDecimal(std::string_view s) {
  s = eng::TrimAsciiSpace(s);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty() || s.size() > 18) return std::nullopt;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return negative ? -v : v;
}

// "size" or "sort_id": decimal text or a number; anything that does not parse, or falls outside
// [low, high], counts as 0. A value of the wrong kind (neither text nor number) is logged.
int64_t ReadCount(const rapidjson::Value& entry, const char* key, int64_t low, int64_t high, const std::string& uri) {
  auto it = entry.FindMember(key);
  if (it == entry.MemberEnd()) return 0;
  const rapidjson::Value& v = it->value;
  std::optional<int64_t> n;
  if (v.IsString()) {
    n = ParseDecimal(std::string_view(v.GetString(), v.GetStringLength()));
  } else if (v.IsInt64()) {
    n = v.GetInt64();
  } else if (v.IsNumber()) {
    const double d = v.GetDouble();
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) <= 9007199254740992.0) n = static_cast<int64_t>(d);
  } else {
    eng::Log::Warning(std::string("book resource list: \"") + key + "\" of " + uri + " is neither text nor a number");
    return 0;
  }
  if (!n || *n < low || *n > high) return 0;
  return *n;
}

// The entries of a resource list, in the object's order; none (logged) when the text is not a
// JSON object. Entries that are not objects or have no text "uri" are left out (logged).
std::optional<std::vector<BookEntry>> ReadResourceList(int32_t bookid, std::string_view json) {
  rapidjson::Document doc;
  std::string error;
  if (!ParseOutsideJson(json, doc, &error)) {
    eng::Log::Error("book " + std::to_string(bookid) + ": the resource list is refused: " + error);
    return std::nullopt;
  }
  if (!doc.IsObject()) {
    eng::Log::Error("book " + std::to_string(bookid) + ": the resource list is refused: not a JSON object");
    return std::nullopt;
  }
  std::vector<BookEntry> entries;
  entries.reserve(doc.MemberCount());
  const rapidjson::Value& root = doc;
  for (auto& m : root.GetObject()) {
    const std::string key(m.name.GetString(), m.name.GetStringLength());
    const rapidjson::Value& v = m.value;
    if (!v.IsObject()) {
      eng::Log::Warning("book " + std::to_string(bookid) + ": resource \"" + key + "\" is not an object; left out");
      continue;
    }
    auto uri = v.FindMember("uri");
    if (uri == v.MemberEnd() || !uri->value.IsString()) {
      eng::Log::Warning("book " + std::to_string(bookid) + ": resource \"" + key + "\" has no text \"uri\"; left out");
      continue;
    }
    BookEntry e;
    e.uri.assign(uri->value.GetString(), uri->value.GetStringLength());
    if (auto md5 = v.FindMember("md5"); md5 != v.MemberEnd()) {
      if (md5->value.IsString()) e.md5.assign(md5->value.GetString(), md5->value.GetStringLength());
      else eng::Log::Warning("book resource list: \"md5\" of " + e.uri + " is not text; taken as none");
    }
    e.size = ReadCount(v, "size", 0, INT64_MAX, e.uri);
    e.sortid = static_cast<int32_t>(ReadCount(v, "sort_id", INT32_MIN, INT32_MAX, e.uri));
    entries.push_back(std::move(e));
  }
  return entries;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The local path of a "uri" below the save folder; none when the "uri" is not a clean path.
std::optional<std::string> LocalFile(const std::string& savePath, std::string_view uri, std::string* why) {
  uri = eng::TrimAsciiSpace(uri);
  std::string error;
  if (!IsSafeManifestPath(uri, &error)) {
    if (why) *why = "book file refused: " + error;
    return std::nullopt;
  }
  return savePath + std::string(uri);
}

std::vector<FileItemPtr> ToFiles(const std::vector<BookEntry>& entries, bool withMd5) {
  std::vector<FileItemPtr> files;
  files.reserve(entries.size());
  for (const BookEntry& e : entries) {
    auto f = std::make_shared<FileItem>(e.uri, withMd5 ? e.md5 : std::string(), e.size);
    f->sortid = e.sortid;
    files.push_back(std::move(f));
  }
  return files;
}

}  // namespace

BookResDownLoadManager::BookResDownLoadManager()
    : DownloadWorker(Rules{.resume = false, .rawProgress = true, .restartable = true}) {
  SetBaseAddress(kDefaultBaseUrl);
}

BookResDownLoadManager::~BookResDownLoadManager() { Abort(); }

void BookResDownLoadManager::Init() {
  if (isDownLoadInit()) return;
  const std::string savePath = env::DataPath() + env::OsDir();
  SetDownLoadSavePath(savePath);
  StartWorker(savePath);
}

std::string BookResDownLoadManager::CheckFolder() {
  std::string path = DownLoadSavePath();
  return path.empty() ? env::DataPath() + env::OsDir() : path;
}

bool BookResDownLoadManager::CheckResNeedUpdate(const std::string& file, const std::string& md5) {
  const auto path = LocalFile(CheckFolder(), file, nullptr);
  if (!path || !IsRegularFile(*path)) return true;
  return env::GetText(file) != md5;
}

bool BookResDownLoadManager::CheckNeedUpdate(int32_t bookid, std::string_view jsonstr, bool addtodown) {
  auto entries = ReadResourceList(bookid, jsonstr);
  if (!entries) return false;

  // CheckResNeedUpdate for every entry, with the stored MD5s of the files that are there read in
  // one pass over the store.
  const std::string savePath = CheckFolder();
  std::vector<size_t> present;
  std::vector<std::string_view> keys;
  std::vector<BookEntry> needed;
  for (size_t i = 0; i < entries->size(); ++i) {
    const auto path = LocalFile(savePath, (*entries)[i].uri, nullptr);
    if (path && IsRegularFile(*path)) {
      present.push_back(i);
      keys.push_back((*entries)[i].uri);
    }
  }
  const eng::StringBatch stored = eng::PlayerPrefs::GetStrings(keys);
  std::vector<bool> current(entries->size(), false);
  for (size_t k = 0; k < present.size(); ++k)
    current[present[k]] = stored[k].value_or(std::string_view()) == (*entries)[present[k]].md5;
  for (size_t i = 0; i < entries->size(); ++i)
    if (!current[i]) needed.push_back(std::move((*entries)[i]));

  if (needed.empty()) return false;
  if (!addtodown || IsDownLoading(bookid)) return true;
  std::stable_sort(needed.begin(), needed.end(), [](const BookEntry& a, const BookEntry& b) { return a.sortid < b.sortid; });
  Prepare(bookid, ToFiles(needed, true), false, false);
  return true;
}

bool BookResDownLoadManager::AddZipUpdate(int32_t bookid, std::string_view jsonstr) {
  auto entries = ReadResourceList(bookid, jsonstr);
  if (!entries) return false;
  for (const BookEntry& e : *entries) eng::Log::Info("需要更新                  " + e.uri);
  if (entries->empty()) return false;
  if (IsDownLoading(bookid)) return true;
  Prepare(bookid, ToFiles(*entries, false), false, false);
  return true;
}

void BookResDownLoadManager::StartDownLoad(int32_t bookid) { Enqueue(bookid); }

int32_t BookResDownLoadManager::GetQueueCnt() { return NotifyQueue().Count(); }

ResQueueItem BookResDownLoadManager::GetCurQueue() { return NotifyQueue().Get<ResQueueItem>(); }

void BookResDownLoadManager::StopDownLoad() {
  Abort();
  ClearDownloads();
  PauseDownLoad = false;
  SetCurRetryCount(0);
}

bool BookResDownLoadManager::LocalPath(const FileItem& file, bool gameListModule, const std::string& savePath,
                                       std::string& path, std::string& why) {
  if (gameListModule) return ContentFilePath(file, savePath, path, why);
  auto local = LocalFile(savePath, file.fileName, &why);
  if (!local) return false;
  path = std::move(*local);
  return true;
}

std::string BookResDownLoadManager::FileUrl(const FileItem& file, bool gameListModule) {
  if (gameListModule) return ContentFileUrl(file, {});
  return baseURL() + UrlEscape(eng::TrimAsciiSpace(file.fileName), true);
}

}  // namespace content
