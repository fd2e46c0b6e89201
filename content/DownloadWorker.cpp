#include "content/DownloadWorker.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>
#include <system_error>

#include "core/GameEventType.h"
#include "content/ContentEnv.h"
#include "content/ContentFileName.h"
#include "content/LoadConfigFiles.h"
#include "content/Md5Hasher.h"
#include "content/Md5Pipeline.h"
#include "engine/log.h"

namespace content {
namespace fs = std::filesystem;

namespace {

using app::GameEventType;
using app::ToId;
constexpr int32_t Res_UpdateProgress = ToId(GameEventType::Res_UpdateProgress);
constexpr int32_t Res_BeginUpdate = ToId(GameEventType::Res_BeginUpdate);
constexpr int32_t Res_EndUpdate = ToId(GameEventType::Res_EndUpdate);
constexpr int32_t Res_OverUpdate = ToId(GameEventType::Res_OverUpdate);
constexpr int32_t Res_ItemUpdateOver = ToId(GameEventType::Res_ItemUpdateOver);
constexpr int32_t Res_DownLoadError = ToId(GameEventType::Res_DownLoadError);
constexpr int32_t Res_RecoverDownLoad = ToId(GameEventType::Res_RecoverDownLoad);
constexpr int32_t Res_ManualRecoverDownLoad = ToId(GameEventType::Res_ManualRecoverDownLoad);

constexpr const char* kPartSuffix = ".download";
constexpr const char* kPartMd5Suffix = ".download.md5";
// A partial file gets its version mark once it holds this much; a smaller partial without one is
// simply fetched again, so small files never pay for the mark.
constexpr int64_t kMarkPartialFrom = 256 * 1024;

std::string ReadSmallFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string s;
  char buf[128];
  in.read(buf, sizeof buf);
  s.assign(buf, static_cast<size_t>(in.gcount()));
  return s;
}

bool WriteSmallFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

void RemoveQuietly(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

int64_t FileSize(const std::string& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return -1;
  const auto n = fs::file_size(path, ec);
  return ec ? -1 : static_cast<int64_t>(n);
}

}  // namespace

// The partial file of one attempt: an append-only descriptor.
class DownloadWorker::PartFile {
 public:
  ~PartFile() { Close(); }
  bool Open(const std::string& path, std::string& error) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ < 0) error = "cannot open " + path + ": " + std::strerror(errno);
    return fd_ >= 0;
  }
  bool Write(const uint8_t* data, size_t n, std::string& error) {
    while (n > 0) {
      const ssize_t w = ::write(fd_, data, n);
      if (w < 0) {
        if (errno == EINTR) continue;
        error = std::string("cannot write the file: ") + std::strerror(errno);
        return false;
      }
      data += w;
      n -= static_cast<size_t>(w);
    }
    return true;
  }
  bool Truncate(std::string& error) {
    if (::ftruncate(fd_, 0) != 0) {
      error = std::string("cannot truncate the file: ") + std::strerror(errno);
      return false;
    }
    return true;
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

DownloadWorker::DownloadWorker(Rules rules) : rules_(rules) {}

DownloadWorker::~DownloadWorker() { Abort(); }

void DownloadWorker::StartWorker(const std::string& defaultSavePath) {
  std::lock_guard lock(lock_);
  if (initialised_.load()) return;
  initialised_ = true;
  if (rules_.restartable) aborted_ = false;
  if (savePath_.empty()) savePath_ = defaultSavePath;
  std::error_code ec;
  fs::create_directories(savePath_, ec);
  if (ec) eng::Log::Error("cannot create the download folder " + savePath_ + ": " + ec.message());
  if (!worker_.joinable() && !aborted_.load()) worker_ = std::thread([this] { DownloadThread(); });
}

std::string DownloadWorker::DownLoadSavePath() {
  std::lock_guard lock(lock_);
  return savePath_;
}

void DownloadWorker::SetDownLoadSavePath(std::string path) {
  std::lock_guard lock(lock_);
  savePath_ = std::move(path);
}

std::string DownloadWorker::BaseAddress() {
  std::lock_guard lock(lock_);
  return baseAddress_;
}

void DownloadWorker::SetBaseAddress(std::string address) {
  std::lock_guard lock(lock_);
  baseAddress_ = std::move(address);
}

void DownloadWorker::SetTimeouts(DownloadTimeouts t) {
  std::lock_guard lock(lock_);
  timeouts_ = t;
}

DownloadTimeouts DownloadWorker::Timeouts() {
  std::lock_guard lock(lock_);
  return timeouts_;
}

bool DownloadWorker::ContentFilePath(const FileItem& file, const std::string& savePath, std::string& path,
                                     std::string& why) {
  if (!IsSafeBareFileName(file.fileName, &why)) return false;
  path = savePath;
  if (path.empty() || path.back() != '/') path.push_back('/');
  path += file.fileName;
  return true;
}

std::string DownloadWorker::ContentFileUrl(const FileItem& file, const std::string& base) {
  return (base.empty() ? env::WebAddress() + env::OsDir() + "/" : base) + UrlEscape(file.fileName, false);
}

void DownloadWorker::AddNotify(int32_t type, eng::ValueArray param) {
  notifyQueue_.Add(ResQueueItem(type, std::move(param)));
}

void DownloadWorker::AddDownLoadModule(int32_t moduleId) {
  auto list = LoadConfigFiles::CheckUpdateList(moduleId);
  if (!list || list->empty()) return;
  Prepare(moduleId, std::move(*list), true, true);
}

bool DownloadWorker::Prepare(int32_t id, std::vector<FileItemPtr> files, bool queue, bool gameListModule) {
  {
    std::lock_guard lock(lock_);
    if (items_.count(id)) return false;
    auto item = std::make_shared<ResDownLoadItem>();
    item->filesItem = std::move(files);
    for (auto& f : item->filesItem) item->downLoadSize += f->fileSize;
    items_[id] = item;
    if (gameListModule) gameListModules_.insert(id);
    if (queue) queue_.push_back(id);
  }
  if (queue) Wake();
  return true;
}

void DownloadWorker::Enqueue(int32_t id) {
  {
    std::lock_guard lock(lock_);
    queue_.push_back(id);
  }
  Wake();
}

void DownloadWorker::ClearDownloads() {
  std::lock_guard lock(lock_);
  items_.clear();
  queue_.clear();
  gameListModules_.clear();
}

bool DownloadWorker::IsDownLoading(int32_t id) {
  std::lock_guard lock(lock_);
  return items_.count(id) > 0;
}

void DownloadWorker::ResumeDownload() {
  PauseDownLoad = false;
  eng::Log::Info("________________________________________________________ResumeDownload");
  Wake();
}

void DownloadWorker::Abort() {
  aborted_ = true;
  Wake();
  if (worker_.joinable()) worker_.join();
  if (rules_.restartable) initialised_ = false;
}

std::shared_ptr<ResDownLoadItem> DownloadWorker::ItemSnapshot(int32_t id) {
  std::lock_guard lock(lock_);
  auto it = items_.find(id);
  if (it == items_.end()) return nullptr;
  return std::make_shared<ResDownLoadItem>(*it->second);
}

std::map<int32_t, ResDownLoadItem> DownloadWorker::ItemsSnapshot() {
  std::lock_guard lock(lock_);
  std::map<int32_t, ResDownLoadItem> out;
  for (auto& [id, item] : items_) out.emplace(id, *item);
  return out;
}

std::vector<int32_t> DownloadWorker::QueueSnapshot() {
  std::lock_guard lock(lock_);
  return {queue_.begin(), queue_.end()};
}

void DownloadWorker::Nap(int ms, bool wakeOnWork) {
  std::unique_lock lock(napMutex_);
  napCv_.wait_for(lock, std::chrono::milliseconds(ms < 0 ? 0 : ms), [&] { return aborted_.load() || (wakeOnWork && wake_); });
  wake_ = false;
}

void DownloadWorker::Wake() {
  std::lock_guard lock(napMutex_);
  wake_ = true;
  napCv_.notify_all();
}

// Notifications of one file attempt: queued at once, or held back while the attempt runs ahead
// of the file before it (see DownloadModule) and queued only once that file is done.
class DownloadWorker::Notes {
 public:
  Notes(DownloadWorker& m, bool hold) : m_(m), hold_(hold) {}
  void Add(int32_t type, eng::ValueArray args = {}) {
    if (hold_) held_.emplace_back(type, std::move(args));
    else m_.AddNotify(type, std::move(args));
  }
  // Queues what was held; later notes go straight through.
  void Release() {
    for (auto& [type, args] : held_) m_.AddNotify(type, std::move(args));
    held_.clear();
    hold_ = false;
  }
  void Drop() { held_.clear(); }

 private:
  DownloadWorker& m_;
  bool hold_;
  std::vector<std::pair<int32_t, eng::ValueArray>> held_;
};

// ---- the worker ----

void DownloadWorker::DownloadThread() {
  web::BlockingHttp transport;
  transport.SetStopFlag(&aborted_);
  // Two digests: while one file's MD5 is being finished, the next file is already arriving.
  Md5Pipeline hashers[2];
  while (!aborted_.load()) {
    int32_t id = 0;
    const ItemPtr item = BeginModule(id);
    if (!item) continue;
    DownloadModule(id, item, transport, hashers);
    if (aborted_.load()) break;
    std::lock_guard lock(lock_);
    if (queue_.empty()) AddNotify(Res_OverUpdate);
  }
}

DownloadWorker::ItemPtr DownloadWorker::BeginModule(int32_t& id) {
  std::unique_lock lock(lock_);
  if (queue_.empty()) {
    lock.unlock();
    Nap(waitSleepTime.load(), true);
    return nullptr;
  }
  id = queue_.front();
  currentId_ = id;
  auto it = items_.find(id);
  if (it == items_.end()) {
    queue_.pop_front();
    return nullptr;
  }
  const ItemPtr item = it->second;
  eng::Log::Info("Res Load Begin " + std::to_string(id) + "\t Size: " + std::to_string(item->downLoadSize) +
                 "\t index: " + std::to_string(item->downLoadIndex));
  AddNotify(Res_BeginUpdate, {eng::Value(id)});
  return item;
}

bool DownloadWorker::Settle(int32_t id, const ItemPtr& item, bool ok, bool& retryWait,
                                web::BlockingHttp& transport) {
  // Whatever failed may have left bytes on the connection (an answer longer than it said):
  // the next attempt never reads them.
  if (!ok) transport.DropConnection();
  std::lock_guard lock(lock_);
  retryWait = false;
  if (ok) {
    retryCount_ = 0;
    item->downLoadIndex += 1;
    if (item->downLoadIndex < static_cast<int32_t>(item->filesItem.size())) return false;
    items_.erase(id);
    // A download queued twice is done all the same: its other entries go too.
    queue_.erase(std::remove(queue_.begin(), queue_.end(), id), queue_.end());
    // Only a module of the game list leaves LoadConfigFiles' lists (a book may share its id).
    if (gameListModules_.erase(id)) LoadConfigFiles::MoudleUpdateFinish(id);
    AddNotify(Res_EndUpdate, {eng::Value(id)});
    eng::Log::Info("________________________________________________________  break DownLoad");
    return true;
  }
  retryCount_ = retryCount_.load() + 1;
  if (retryCount_.load() > MaxRetryCount.load()) {
    AddNotify(Res_ManualRecoverDownLoad);
    PauseDownLoad = true;
  } else {
    AddNotify(Res_DownLoadError);
    retryWait = true;
  }
  return false;
}

void DownloadWorker::RetryWait(bool wanted) {
  if (wanted) Nap(waitSleepTime.load() * RetryTimeSpace.load(), false);
}

// A file whose bytes are all in but whose MD5 is not finished yet is settled after the next file
// has been fetched (with that file's notifications held back until then), so that hashing one
// file overlaps fetching the next. Everything queued keeps the order of one file after the other.
void DownloadWorker::DownloadModule(int32_t id, const ItemPtr& item, web::BlockingHttp& transport,
                                        Md5Pipeline (&hashers)[2]) {
  const size_t fileCount = item->filesItem.size();  // fixed once the module is queued
  std::optional<Attempt> pending;
  int next = 0;  // the digest the next fetch uses
  bool moduleDone = false;
  while (!aborted_.load() && !moduleDone) {
    bool retryWait = false;
    if (!pending) {
      while (PauseDownLoad.load() && !aborted_.load()) Nap(waitSleepTime.load(), true);
      if (aborted_.load()) break;
      transport.SetTimeouts(Timeouts());
      Notes notes(*this, false);
      Attempt a = DownLoaingFile(transport, hashers[next], item, notes);
      connections_ = transport.connectionsOpened();
      if (a.state == Attempt::Cancelled || aborted_.load()) {
        Forget(a, item);
        break;
      }
      if (a.state == Attempt::Unverified) {
        pending = std::move(a);
        next ^= 1;
        continue;
      }
      moduleDone = Settle(id, item, a.state == Attempt::Done, retryWait, transport);
      RetryWait(retryWait);
      continue;
    }

    // Fetch the file after the pending one, if the module has one, while the pending digest ends.
    std::optional<Attempt> ahead;
    Notes aheadNotes(*this, true);
    if (pending->index + 1 < fileCount) {
      transport.SetTimeouts(Timeouts());
      ahead = DownLoaingFile(transport, hashers[next], item, aheadNotes, pending->index + 1);
      connections_ = transport.connectionsOpened();
    }
    Notes notes(*this, false);
    const bool ok = FinishFile(*pending, item, notes);
    pending.reset();
    moduleDone = Settle(id, item, ok, retryWait, transport);
    if (!ok || !ahead || ahead->state == Attempt::Cancelled || aborted_.load()) {
      // The file before it failed (it is tried again first) or shutting down: what ran ahead is
      // dropped; a partial file it left is resumed or fetched again later.
      if (ahead) Forget(*ahead, item);
      aheadNotes.Drop();
      RetryWait(retryWait);
      continue;
    }
    aheadNotes.Release();
    if (ahead->state == Attempt::Unverified) {
      pending = std::move(ahead);
      next ^= 1;
      continue;
    }
    moduleDone = Settle(id, item, ahead->state == Attempt::Done, retryWait, transport);
    RetryWait(retryWait);
  }
  if (pending) Forget(*pending, item);  // aborted: the partial file stays for the next run
}

void DownloadWorker::AddModuleBytes(const ItemPtr& item, int64_t n) {
  std::lock_guard lock(lock_);
  item->downLoaingSize += n;
}

// ---- one attempt ----

DownloadWorker::Attempt DownloadWorker::DownLoaingFile(web::BlockingHttp& transport, Md5Pipeline& hasher,
                                                               const ItemPtr& item, Notes& notes,
                                                               std::optional<size_t> at) {
  notes.Add(Res_RecoverDownLoad);
  Attempt a;
  a.hasher = &hasher;
  if (!TakeFile(a, item, at)) return a;
  if (rules_.resume && UseCopyInPlace(a, item, notes)) return a;
  const int64_t offset = ResumeOffset(a);
  PartFile part;
  std::string error;
  if (!part.Open(a.partPath, error)) {
    eng::Log::Error(":::下载出错了：" + error);
    return a;
  }
  AddModuleBytes(item, offset);
  a.running = offset;
  if (offset != a.file->fileSize) {
    Fetch(a, transport, part, item, notes);
    if (a.state == Attempt::Cancelled || a.state == Attempt::Failed) return a;
  }
  part.Close();
  if (a.running != a.file->fileSize) return Discard(a, nullptr, item, ":::下载出错了：资源大小不一致");
  // Every byte is in; the digest may still be running on the hashing thread.
  hasher.Flush();
  a.state = Attempt::Unverified;
  return a;
}

bool DownloadWorker::TakeFile(Attempt& a, const ItemPtr& item, std::optional<size_t> at) {
  std::string saveDir;
  a.id = currentId_.load();
  {
    std::lock_guard lock(lock_);
    a.index = at ? *at : static_cast<size_t>(std::max(item->downLoadIndex, 0));
    a.file = a.index < item->filesItem.size() ? item->filesItem[a.index] : nullptr;
    saveDir = savePath_;
    a.total = item->downLoadSize;
    a.gameListModule = gameListModules_.count(a.id) > 0;
  }
  if (!a.file) return false;
  std::string why;
  if (!LocalPath(*a.file, a.gameListModule, saveDir, a.path, why)) {
    eng::Log::Error(":::下载出错了：" + why);
    return false;
  }
  std::error_code ec;
  fs::create_directories(fs::path(a.path).parent_path(), ec);
  a.partPath = a.path + kPartSuffix;
  a.md5Path = a.path + kPartMd5Suffix;
  eng::Log::Info("SaveDownLoad Path " + a.path);
  return true;
}

bool DownloadWorker::UseCopyInPlace(Attempt& a, const ItemPtr& item, Notes& notes) {
  const FileItem& file = *a.file;
  const int64_t finalSize = FileSize(a.path);
  if (finalSize < 0) return false;
  if (finalSize == file.fileSize) {
    const auto md5 = Md5Hasher::OfFile(a.path);
    if (md5 && SameMd5(*md5, file.md5)) {
      AddModuleBytes(item, finalSize);
      notes.Add(Res_ItemUpdateOver, {eng::Value(file.fileName), eng::Value(file.md5)});
      a.state = Attempt::Done;
      a.running = finalSize;
      return true;
    }
  }
  std::error_code ec;
  if (finalSize < file.fileSize && FileSize(a.partPath) < 0) {
    // A prefix left by a process that wrote in place: continue it as the partial file.
    fs::rename(a.path, a.partPath, ec);
    if (!ec) WriteSmallFile(a.md5Path, file.md5);
  }
  if (ec || FileSize(a.path) >= 0) RemoveQuietly(a.path);
  return false;
}

int64_t DownloadWorker::ResumeOffset(Attempt& a) {
  const FileItem& file = *a.file;
  a.hasher->Reset(file.fileSize, a.partPath);
  const int64_t partSize = FileSize(a.partPath);
  if (partSize < 0) return 0;
  if (!rules_.resume) {
    // Every attempt starts from the first byte.
    RemoveQuietly(a.partPath);
    RemoveQuietly(a.md5Path);
    return 0;
  }
  const bool sameVersion = SameMd5(ReadSmallFile(a.md5Path), file.md5);
  if (sameVersion && partSize <= file.fileSize && a.hasher->FeedFilePrefix(a.partPath, partSize)) {
    eng::Log::Info("本地已经存在该文件，正在尝试续传");
    a.marked = true;
    return partSize;
  }
  RemoveQuietly(a.partPath);
  RemoveQuietly(a.md5Path);
  a.hasher->Reset(file.fileSize, a.partPath);
  return 0;
}

DownloadWorker::Attempt& DownloadWorker::Discard(Attempt& a, PartFile* part, const ItemPtr& item,
                                                         const std::string& logLine) {
  if (part) part->Close();
  AddModuleBytes(item, -a.running);
  RemoveQuietly(a.partPath);
  if (a.marked) RemoveQuietly(a.md5Path);
  eng::Log::Error(logLine);
  a.state = Attempt::Failed;
  return a;
}

// The body of one request into the partial file: written, hashed, counted in the module, with a
// progress notification each 5 % of the module and one at 100 %. It also judges the answer to a
// range request.
class DownloadWorker::FileSink : public web::BlockingHttp::Sink {
 public:
  FileSink(DownloadWorker& m, Attempt& a, PartFile& part, const ItemPtr& item, Notes& notes)
      : asked(a.running),
        m_(m),
        a_(a),
        part_(part),
        item_(item),
        notes_(notes),
        resume_(m.rules_.resume),
        rawProgress_(m.rules_.rawProgress) {}

  // The request's range start; the answer calls for a fresh request from byte 0 (`redo`); the
  // body was longer than the file (`tooLong`); why the sink stopped (`error`).
  int64_t asked;
  bool redo = false;
  bool tooLong = false;
  std::string error;

  bool OnResponse(const web::BlockingHttp::Response& r) override {
    const std::string& name = a_.file->fileName;
    if (asked > 0) {
      if (r.status == 200 || (r.status == 206 && r.rangeStart == 0)) {
        // The range was not honoured: the body is the whole file.
        eng::Log::Warning("range request for " + name + " answered with the whole file; starting from byte 0");
        return RestartFromZero();
      }
      if (r.status == 206 && r.rangeStart != asked) {
        eng::Log::Warning("range request for " + name + " answered from byte " + std::to_string(r.rangeStart) +
                          " instead of " + std::to_string(asked) + "; starting again from byte 0");
        redo = true;
        return false;
      }
    } else if (r.status == 206 && r.rangeStart != 0) {
      error = "unexpected partial answer from byte " + std::to_string(r.rangeStart);
      return false;
    }
    return true;
  }

  bool OnBody(const uint8_t* data, size_t n) override {
    const FileItem& file = *a_.file;
    if (a_.running + static_cast<int64_t>(n) > file.fileSize) {
      tooLong = true;
      return false;
    }
    if (!part_.Write(data, n, error)) return false;
    a_.hasher->Feed(data, n);
    a_.running += static_cast<int64_t>(n);
    if (resume_ && !a_.marked && a_.running >= kMarkPartialFrom) {
      if (!WriteSmallFile(a_.md5Path, file.md5)) {
        error = "cannot write " + a_.md5Path;
        return false;
      }
      a_.marked = true;
    }
    int64_t soFar = 0;
    {
      std::lock_guard lock(m_.lock_);
      item_->downLoaingSize += static_cast<int64_t>(n);
      soFar = item_->downLoaingSize;
    }
    const int64_t total = a_.total;
    const float fraction = total > 0 ? static_cast<float>(soFar) / static_cast<float>(total) : 1.0f;
    const bool full = fraction == 1.0f && !sentFull_;
    if (fraction - lastFraction_ >= 0.05f || full) {
      if (fraction == 1.0f) sentFull_ = true;
      lastFraction_ = fraction;
      const eng::Value progress =
          rawProgress_ ? eng::Value(fraction) : eng::Value(0.8 + 0.1 * static_cast<double>(fraction));
      notes_.Add(Res_UpdateProgress, {progress, eng::Value(a_.id), eng::Value(soFar), eng::Value(total)});
    }
    return true;
  }

  // Empties the partial file and its count: the next bytes are the file's first.
  bool RestartFromZero() {
    if (!part_.Truncate(error)) return false;
    m_.AddModuleBytes(item_, -a_.running);
    a_.running = 0;
    a_.hasher->Reset(a_.file->fileSize, a_.partPath);
    return true;
  }

 private:
  DownloadWorker& m_;
  Attempt& a_;
  PartFile& part_;
  const ItemPtr& item_;
  Notes& notes_;
  const bool resume_;
  const bool rawProgress_;
  float lastFraction_ = 0;
  bool sentFull_ = false;
};

void DownloadWorker::Fetch(Attempt& a, web::BlockingHttp& transport, PartFile& part, const ItemPtr& item,
                               Notes& notes) {
  const std::string& name = a.file->fileName;
  const std::string url = FileUrl(*a.file, a.gameListModule);
  eng::Log::Info("开始下载");
  if (a.running > 0) eng::Log::Info("是续传：" + std::to_string(a.running));
  FileSink sink(*this, a, part, item, notes);
  web::BlockingHttp::Result result;
  // A second request from byte 0 when the server refuses the range or answers another one.
  for (int request = 0; request < 2; ++request) {
    sink.redo = false;
    sink.error.clear();
    result = transport.Get(url, sink.asked, sink);
    const bool rangeRefused =
        result.outcome == web::BlockingHttp::Outcome::HttpError && result.status == 416 && sink.asked > 0;
    if (rangeRefused)
      eng::Log::Warning("range request for " + name + " refused (416): the local part is longer than the file; starting again");
    if (!(rangeRefused || sink.redo) || request > 0) break;
    if (!sink.RestartFromZero()) break;
    sink.asked = 0;
  }
  {
    std::lock_guard lock(lock_);
    eng::Log::Info("Res Load Size " + std::to_string(item->downLoaingSize));
  }
  part.Close();
  if (result.outcome == web::BlockingHttp::Outcome::Cancelled) {
    // Shutting down: the partial file stays for the next run.
    AddModuleBytes(item, -a.running);
    a.state = Attempt::Cancelled;
    return;
  }
  if (!result.ok() && !sink.tooLong) {
    Discard(a, nullptr, item, ":::下载出错了：" + (sink.error.empty() ? result.error : sink.error));
    return;
  }
  a.state = Attempt::Unverified;  // the size check follows
}

bool DownloadWorker::FinishFile(Attempt& a, const ItemPtr& item, Notes& notes) {
  // Entries without an MD5 (a book's zip list) are checked for their size only.
  const std::string md5 = a.hasher->FinalHex();
  if (!a.file->md5.empty() && !SameMd5(md5, a.file->md5)) {
    Discard(a, nullptr, item, ":::下载出错了：资源MD5不一致 " + a.file->fileName + " " + md5 + " != " + a.file->md5);
    return false;
  }
  std::error_code ec;
  fs::rename(a.partPath, a.path, ec);
  if (ec) {
    Discard(a, nullptr, item, ":::下载出错了：cannot move " + a.partPath + " into place: " + ec.message());
    return false;
  }
  if (a.marked) RemoveQuietly(a.md5Path);
  notes.Add(Res_ItemUpdateOver, {eng::Value(a.file->fileName), eng::Value(a.file->md5)});
  return true;
}

void DownloadWorker::Forget(Attempt& a, const ItemPtr& item) {
  if (a.state == Attempt::Done) {
    AddModuleBytes(item, -a.running);
  } else if (a.state == Attempt::Unverified) {
    // Its bytes count again when the file's turn comes: resumed (with its version mark) or
    // fetched again (a small partial has no mark).
    AddModuleBytes(item, -a.running);
    a.hasher->FinalHex();  // leaves the digest idle
    if (!a.marked) RemoveQuietly(a.partPath);
  }
  a.state = Attempt::Failed;
}

}  // namespace content
