#include "content/ResDownLoadManager.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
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

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

std::string EscapeName(const std::string& name) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : name) {
    if (IsUnreserved(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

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

// The partial file of one attempt: an append-only descriptor plus the running MD5.
class PartFile {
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

}  // namespace

ResDownLoadManager::ResDownLoadManager() = default;

ResDownLoadManager::~ResDownLoadManager() { Abort(); }

void ResDownLoadManager::Init() {
  std::lock_guard lock(lockObject);
  if (isDownLoadInit_.load()) return;
  isDownLoadInit_ = true;
  if (downLoadSavePath.empty()) downLoadSavePath = env::DataPath() + env::OsDir() + "/";
  std::error_code ec;
  fs::create_directories(downLoadSavePath, ec);
  if (ec) eng::Log::Error("cannot create the download folder " + downLoadSavePath + ": " + ec.message());
  if (!downLoadThread.joinable() && !aborted_.load()) downLoadThread = std::thread([this] { DownloadThread(); });
}

std::string ResDownLoadManager::DownLoadSavePath() {
  std::lock_guard lock(lockObject);
  return downLoadSavePath;
}

void ResDownLoadManager::SetDownLoadSavePath(std::string path) {
  std::lock_guard lock(lockObject);
  downLoadSavePath = std::move(path);
}

void ResDownLoadManager::SetBaseUrl(std::string url) {
  std::lock_guard lock(lockObject);
  baseUrl_ = std::move(url);
}

void ResDownLoadManager::SetTimeouts(DownloadTimeouts t) {
  std::lock_guard lock(lockObject);
  timeouts_ = t;
}

DownloadTimeouts ResDownLoadManager::Timeouts() {
  std::lock_guard lock(lockObject);
  return timeouts_;
}

void ResDownLoadManager::AddNotify(int32_t type, eng::ValueArray param) {
  _notifyQueue.Add(ResQueueItem(type, std::move(param)));
}

void ResDownLoadManager::AddDownLoadModule(int32_t moduleId) {
  auto list = LoadConfigFiles::CheckUpdateList(moduleId);
  if (!list || list->empty()) return;
  {
    std::lock_guard lock(lockObject);
    if (resDownLoad.count(moduleId)) return;
    auto item = std::make_shared<ResDownLoadItem>();
    item->filesItem = *list;
    for (auto& f : item->filesItem) item->downLoadSize += f->fileSize;
    resDownLoad[moduleId] = item;
    resDownLoadId.push_back(moduleId);
  }
  std::lock_guard lock(napMutex_);
  wake_ = true;
  napCv_.notify_all();
}

bool ResDownLoadManager::IsDownLoading(int32_t pid) {
  std::lock_guard lock(lockObject);
  return resDownLoad.count(pid) > 0;
}

void ResDownLoadManager::ResumeDownload() {
  PauseDownLoad = false;
  eng::Log::Info("________________________________________________________ResumeDownload");
  std::lock_guard lock(napMutex_);
  wake_ = true;
  napCv_.notify_all();
}

void ResDownLoadManager::Abort() {
  aborted_ = true;
  {
    std::lock_guard lock(napMutex_);
    wake_ = true;
    napCv_.notify_all();
  }
  if (downLoadThread.joinable()) downLoadThread.join();
}

std::shared_ptr<ResDownLoadItem> ResDownLoadManager::ItemSnapshot(int32_t moduleId) {
  std::lock_guard lock(lockObject);
  auto it = resDownLoad.find(moduleId);
  if (it == resDownLoad.end()) return nullptr;
  return std::make_shared<ResDownLoadItem>(*it->second);
}

void ResDownLoadManager::Nap(int ms, bool wakeOnWork) {
  std::unique_lock lock(napMutex_);
  napCv_.wait_for(lock, std::chrono::milliseconds(ms < 0 ? 0 : ms), [&] { return aborted_.load() || (wakeOnWork && wake_); });
  wake_ = false;
}

std::string ResDownLoadManager::FileUrl(const std::string& name) {
  std::string base;
  {
    std::lock_guard lock(lockObject);
    base = baseUrl_;
  }
  if (base.empty()) base = env::WebAddress() + env::OsDir() + "/";
  return base + EscapeName(name);
}

// Notifications of one file attempt: queued at once, or held back while the attempt runs ahead
// of the file before it (see DownloadThread) and queued only once that file is done.
class ResDownLoadManager::Notes {
 public:
  Notes(ResDownLoadManager& m, bool hold) : m_(m), hold_(hold) {}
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
  ResDownLoadManager& m_;
  bool hold_;
  std::vector<std::pair<int32_t, eng::ValueArray>> held_;
};

void ResDownLoadManager::DownloadThread() {
  DownloadTransport transport;
  transport.SetStopFlag(&aborted_);
  // Two digests: while one file's MD5 is being finished, the next file is already arriving.
  Md5Pipeline hashers[2];
  while (!aborted_.load()) {
    std::shared_ptr<ResDownLoadItem> item;
    int32_t id = 0;
    size_t fileCount = 0;
    {
      std::unique_lock lock(lockObject);
      if (resDownLoadId.empty()) {
        lock.unlock();
        Nap(waitSleepTime.load(), true);
        continue;
      }
      id = resDownLoadId.front();
      curDownLoadId_ = id;
      auto it = resDownLoad.find(id);
      if (it == resDownLoad.end()) {
        resDownLoadId.pop_front();
        continue;
      }
      item = it->second;
      fileCount = item->filesItem.size();
      eng::Log::Info("Res Load Begin " + std::to_string(id) + "\t Size: " + std::to_string(item->downLoadSize) +
                     "\t index: " + std::to_string(item->downLoadIndex));
      AddNotify(Res_BeginUpdate, {eng::Value(id)});
    }

    // The outcome of one attempt at the current file: bookkeeping under the lock. True when the
    // module is done; `retryWait` asks for the pause before the next attempt.
    auto settle = [&](bool ok, bool& retryWait) {
      std::lock_guard lock(lockObject);
      retryWait = false;
      if (ok) {
        curRetryCount_ = 0;
        item->downLoadIndex += 1;
        if (item->downLoadIndex >= static_cast<int32_t>(item->filesItem.size())) {
          resDownLoad.erase(id);
          for (auto it = resDownLoadId.begin(); it != resDownLoadId.end(); ++it) {
            if (*it == id) {
              resDownLoadId.erase(it);
              break;
            }
          }
          LoadConfigFiles::MoudleUpdateFinish(id);
          AddNotify(Res_EndUpdate, {eng::Value(id)});
          eng::Log::Info("________________________________________________________  break DownLoad");
          return true;
        }
        return false;
      }
      curRetryCount_ = curRetryCount_.load() + 1;
      if (curRetryCount_.load() > MaxRetryCount.load()) {
        AddNotify(Res_ManualRecoverDownLoad);
        PauseDownLoad = true;
      } else {
        AddNotify(Res_DownLoadError);
        retryWait = true;
      }
      return false;
    };

    // A file whose bytes are all in but whose MD5 is not finished yet: it is settled after the
    // next file has been fetched (with its notifications held back until then), so that hashing
    // one file overlaps fetching the next. The order of everything queued stays that of one file
    // after the other.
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
        moduleDone = settle(a.state == Attempt::Done, retryWait);
        if (retryWait) Nap(waitSleepTime.load() * RetryTimeSpace.load(), false);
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
      moduleDone = settle(ok, retryWait);
      if (!ok || !ahead || ahead->state == Attempt::Cancelled || aborted_.load()) {
        // The file before it failed (it is tried again first) or shutting down: what ran ahead
        // is dropped; a partial file it left is resumed or fetched again later.
        if (ahead) Forget(*ahead, item);
        aheadNotes.Drop();
        if (retryWait) Nap(waitSleepTime.load() * RetryTimeSpace.load(), false);
        continue;
      }
      aheadNotes.Release();
      if (ahead->state == Attempt::Unverified) {
        pending = std::move(ahead);
        next ^= 1;
        continue;
      }
      moduleDone = settle(ahead->state == Attempt::Done, retryWait);
      if (retryWait) Nap(waitSleepTime.load() * RetryTimeSpace.load(), false);
    }
    if (pending) Forget(*pending, item);  // aborted: the partial file stays for the next run
    if (aborted_.load()) break;
    std::lock_guard lock(lockObject);
    if (resDownLoadId.empty()) AddNotify(Res_OverUpdate);
  }
}

void ResDownLoadManager::AddModuleBytes(const std::shared_ptr<ResDownLoadItem>& item, int64_t n) {
  std::lock_guard lock(lockObject);
  item->downLoaingSize += n;
}

ResDownLoadManager::Attempt ResDownLoadManager::DownLoaingFile(DownloadTransport& transport, Md5Pipeline& hasher,
                                                               const std::shared_ptr<ResDownLoadItem>& item,
                                                               Notes& notes, std::optional<size_t> at) {
  notes.Add(Res_RecoverDownLoad);
  Attempt attempt;
  attempt.hasher = &hasher;
  std::string saveDir;
  int64_t moduleTotal = 0;
  int32_t moduleId = curDownLoadId_.load();
  {
    std::lock_guard lock(lockObject);
    attempt.index = at ? *at : static_cast<size_t>(std::max(item->downLoadIndex, 0));
    attempt.file = attempt.index < item->filesItem.size() ? item->filesItem[attempt.index] : nullptr;
    saveDir = downLoadSavePath;
    moduleTotal = item->downLoadSize;
  }
  const FileItemPtr file = attempt.file;
  if (!file) return attempt;
  const std::string name = file->fileName;
  const int64_t expected = file->fileSize;
  std::string why;
  if (!IsSafeBareFileName(name, &why)) {
    eng::Log::Error(":::下载出错了：" + why);
    return attempt;
  }
  const std::string path = saveDir + name;
  const std::string partPath = path + kPartSuffix;
  const std::string md5Path = path + kPartMd5Suffix;
  attempt.path = path;
  attempt.partPath = partPath;
  attempt.md5Path = md5Path;
  eng::Log::Info("SaveDownLoad Path " + path);

  auto addBytes = [&](int64_t n) { AddModuleBytes(item, n); };

  // A whole copy already in place (a module marked for download again): checked, not fetched.
  const int64_t finalSize = FileSize(path);
  if (finalSize >= 0) {
    if (finalSize == expected) {
      const auto md5 = Md5Hasher::OfFile(path);
      if (md5 && SameMd5(*md5, file->md5)) {
        addBytes(finalSize);
        notes.Add(Res_ItemUpdateOver, {eng::Value(name), eng::Value(file->md5)});
        attempt.state = Attempt::Done;
        attempt.running = finalSize;
        return attempt;
      }
    }
    std::error_code ec;
    if (finalSize < expected && FileSize(partPath) < 0) {
      // A prefix left by a process that wrote in place: continue it as the partial file.
      fs::rename(path, partPath, ec);
      if (!ec) WriteSmallFile(md5Path, file->md5);
    }
    if (ec || FileSize(path) >= 0) RemoveQuietly(path);
  }

  // A partial file from an earlier process is resumed when it belongs to this very version.
  hasher.Reset(expected, partPath);
  int64_t offset = 0;
  bool marked = false;  // the version mark beside the partial file is written
  const int64_t partSize = FileSize(partPath);
  if (partSize >= 0) {
    const bool sameVersion = SameMd5(ReadSmallFile(md5Path), file->md5);
    if (sameVersion && partSize <= expected && hasher.FeedFilePrefix(partPath, partSize)) {
      eng::Log::Info("本地已经存在该文件，正在尝试续传");
      offset = partSize;
      marked = true;
    } else {
      RemoveQuietly(partPath);
      RemoveQuietly(md5Path);
      hasher.Reset(expected, partPath);
    }
  }
  PartFile part;
  std::string error;
  if (!part.Open(partPath, error)) {
    eng::Log::Error(":::下载出错了：" + error);
    return attempt;
  }
  addBytes(offset);
  int64_t running = offset;

  auto discard = [&](const std::string& logLine) {
    part.Close();
    addBytes(-running);
    RemoveQuietly(partPath);
    if (marked) RemoveQuietly(md5Path);
    eng::Log::Error(logLine);
    attempt.state = Attempt::Failed;
    return attempt;
  };

  if (offset != expected) {
    const std::string url = FileUrl(name);
    eng::Log::Info("开始下载");
    if (offset > 0) eng::Log::Info("是续传：" + std::to_string(offset));

    // Progress of this attempt: a notification each 5 % of the module, and one at 100 %.
    float lastFraction = 0;
    bool sentFull = false;
    bool tooLong = false;
    struct Sink : DownloadTransport::Sink {
      std::function<bool(const DownloadTransport::Response&)> onResponse;
      std::function<bool(const uint8_t*, size_t)> onBody;
      bool OnResponse(const DownloadTransport::Response& r) override { return onResponse(r); }
      bool OnBody(const uint8_t* d, size_t n) override { return onBody(d, n); }
    } sink;

    auto restartFromZero = [&]() {
      if (!part.Truncate(error)) return false;
      addBytes(-running);
      running = 0;
      hasher.Reset(expected, partPath);
      return true;
    };

    int64_t asked = offset;
    bool redo = false;  // the server's answer calls for a fresh request from byte 0
    sink.onResponse = [&](const DownloadTransport::Response& r) {
      if (asked > 0) {
        if (r.status == 200 || (r.status == 206 && r.rangeStart == 0)) {
          // The range was not honoured: the body is the whole file.
          eng::Log::Warning("range request for " + name + " answered with the whole file; starting from byte 0");
          return restartFromZero();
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
    };
    sink.onBody = [&](const uint8_t* data, size_t n) {
      if (running + static_cast<int64_t>(n) > expected) {
        tooLong = true;
        return false;
      }
      if (!part.Write(data, n, error)) return false;
      hasher.Feed(data, n);
      running += static_cast<int64_t>(n);
      if (!marked && running >= kMarkPartialFrom) {
        if (!WriteSmallFile(md5Path, file->md5)) {
          error = "cannot write " + md5Path;
          return false;
        }
        marked = true;
      }
      int64_t soFar = 0;
      {
        std::lock_guard lock(lockObject);
        item->downLoaingSize += static_cast<int64_t>(n);
        soFar = item->downLoaingSize;
      }
      const float fraction = moduleTotal > 0 ? static_cast<float>(soFar) / static_cast<float>(moduleTotal) : 1.0f;
      const bool full = fraction == 1.0f && !sentFull;
      if (fraction - lastFraction >= 0.05f || full) {
        if (fraction == 1.0f) sentFull = true;
        lastFraction = fraction;
        notes.Add(Res_UpdateProgress, {eng::Value(0.8 + 0.1 * static_cast<double>(fraction)), eng::Value(moduleId),
                                       eng::Value(soFar), eng::Value(moduleTotal)});
      }
      return true;
    };

    DownloadTransport::Result result;
    for (int request = 0; request < 2; ++request) {
      redo = false;
      error.clear();
      result = transport.Get(url, asked, sink);
      const bool rangeRefused = result.outcome == DownloadTransport::Outcome::HttpError && result.status == 416 && asked > 0;
      if (rangeRefused) {
        eng::Log::Warning("range request for " + name + " refused (416): the local part is longer than the file; starting again");
      }
      if ((rangeRefused || redo) && request == 0) {
        if (!restartFromZero()) break;
        asked = 0;
        continue;
      }
      break;
    }
    {
      std::lock_guard lock(lockObject);
      eng::Log::Info("Res Load Size " + std::to_string(item->downLoaingSize));
    }
    part.Close();
    if (result.outcome == DownloadTransport::Outcome::Cancelled) {
      // Shutting down: the partial file stays for the next run.
      addBytes(-running);
      attempt.state = Attempt::Cancelled;
      return attempt;
    }
    if (!result.ok() && !tooLong) {
      std::string text = error.empty() ? result.error : error;
      if (result.outcome == DownloadTransport::Outcome::StoppedBySink && !error.empty()) text = error;
      return discard(":::下载出错了：" + text);
    }
  }
  part.Close();
  if (running != expected) return discard(":::下载出错了：资源大小不一致");
  // Every byte is in; the digest may still be running on the hashing thread.
  hasher.Flush();
  attempt.state = Attempt::Unverified;
  attempt.running = running;
  attempt.marked = marked;
  return attempt;
}

bool ResDownLoadManager::FinishFile(Attempt& a, const std::shared_ptr<ResDownLoadItem>& item, Notes& notes) {
  auto discard = [&](const std::string& logLine) {
    AddModuleBytes(item, -a.running);
    RemoveQuietly(a.partPath);
    if (a.marked) RemoveQuietly(a.md5Path);
    eng::Log::Error(logLine);
    return false;
  };
  const std::string md5 = a.hasher->FinalHex();
  if (!SameMd5(md5, a.file->md5))
    return discard(":::下载出错了：资源MD5不一致 " + a.file->fileName + " " + md5 + " != " + a.file->md5);
  std::error_code ec;
  fs::rename(a.partPath, a.path, ec);
  if (ec) return discard(":::下载出错了：cannot move " + a.partPath + " into place: " + ec.message());
  if (a.marked) RemoveQuietly(a.md5Path);
  notes.Add(Res_ItemUpdateOver, {eng::Value(a.file->fileName), eng::Value(a.file->md5)});
  return true;
}

void ResDownLoadManager::Forget(Attempt& a, const std::shared_ptr<ResDownLoadItem>& item) {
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
