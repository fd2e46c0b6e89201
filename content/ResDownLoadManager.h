// Downloads the content files of whole modules on one background worker: one module at a time,
// one file at a time. A file that an earlier process left half written is resumed with a range
// request; every finished file is checked against its manifest size and MD5; failures are retried
// a fixed number of times, then the worker pauses until ResumeDownload.
//
// The worker never touches the event bus or the settings store: it queues ResQueueItem records in
// NotifyQueue, which the main thread drains once per frame.
//
// Files are written beside their final place as "<name>.download" (once it holds 256 KiB, with the
// MD5 it belongs to in "<name>.download.md5") and renamed into place only once complete and
// verified, so a file under its own name is always whole. The MD5 is computed while the bytes
// arrive (on a helper thread); a resumed partial is hashed once from disk. While one file's MD5 is
// being finished, the next file of the module is already fetched; its notifications are held
// back until the file before it is settled, so the main thread sees them in file order, and they
// are dropped (with the bytes they counted) when that file fails its check and is tried again.
//
// Locks: lockObject guards the module map, the module queue and the module items; the
// notification queue has its own lock, always taken after lockObject when both are held. The
// worker also calls LoadConfigFiles::MoudleUpdateFinish under lockObject (that lock comes second).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/Singleton.h"
#include "content/DownloadTransport.h"
#include "content/GameQueue.h"
#include "content/ResDownLoadItem.h"
#include "content/ResQueueItem.h"
#include "engine/value.h"

namespace content {

class Md5Pipeline;

class ResDownLoadManager : public app::Singleton<ResDownLoadManager> {
 public:
  // The process-wide instance is ResDownLoadManager::Instance() (Singleton); tests may also make
  // their own.
  ResDownLoadManager();
  ~ResDownLoadManager();  // stops the worker
  ResDownLoadManager(const ResDownLoadManager&) = delete;
  ResDownLoadManager& operator=(const ResDownLoadManager&) = delete;

  // Once per process: the save folder (DataPath + OsDir + "/"), created if missing, and the worker.
  void Init();
  // Queues a module that has files to download and is not queued yet.
  void AddDownLoadModule(int32_t moduleId);
  bool IsDownLoading(int32_t pid);
  void ResumeDownload();
  // Stops the worker (a running transfer is cut; its partial file stays for the next run) and
  // forgets it; Init does not start another one afterwards.
  void Abort();

  GameQueue& NotifyQueue() { return _notifyQueue; }
  std::string DownLoadSavePath();
  void SetDownLoadSavePath(std::string path);
  void AddNotify(int32_t type, eng::ValueArray param = {});

  // Settings (any thread).
  std::atomic<int32_t> waitSleepTime{1000};  // ms: idle poll and retry delay unit
  std::atomic<int32_t> MaxRetryCount{3};
  std::atomic<int32_t> RetryTimeSpace{1};
  std::atomic<bool> PauseDownLoad{false};
  void SetTimeouts(DownloadTimeouts t);
  DownloadTimeouts Timeouts();
  // Base address of the files (GameConfig.webAddress + OsDir + "/" by default); tests may set it.
  void SetBaseUrl(std::string url);

  // Worker state, for tests and the update flow.
  bool isDownLoadInit() const { return isDownLoadInit_.load(); }
  int32_t curDownLoadId() const { return curDownLoadId_.load(); }
  int32_t CurRetryCount() const { return curRetryCount_.load(); }
  // A copy of the module item (none when the module is not queued).
  std::shared_ptr<ResDownLoadItem> ItemSnapshot(int32_t moduleId);
  // Connections the worker's transport opened so far.
  long ConnectionsOpened() const { return connections_.load(); }

 private:
  class Notes;
  // One attempt at one file, up to (not including) the MD5 check.
  struct Attempt {
    enum State { Failed, Cancelled, Done, Unverified } state = Failed;
    size_t index = 0;  // in the module's list
    FileItemPtr file;
    std::string path, partPath, md5Path;
    int64_t running = 0;  // bytes of the file counted in the module
    bool marked = false;  // the partial file has its version mark
    Md5Pipeline* hasher = nullptr;
  };

  void DownloadThread();
  // Fetches the current file (or the one at `at`); Done when a checked copy was in place already,
  // Unverified when every byte is in and only the MD5 check is left (FinishFile).
  Attempt DownLoaingFile(DownloadTransport& transport, Md5Pipeline& hasher, const std::shared_ptr<ResDownLoadItem>& item,
                         Notes& notes, std::optional<size_t> at = std::nullopt);
  // The MD5 check; a good file is moved into place and announced (7005), a bad one discarded.
  bool FinishFile(Attempt& a, const std::shared_ptr<ResDownLoadItem>& item, Notes& notes);
  // An attempt that is not going to be settled: its bytes leave the module's count.
  void Forget(Attempt& a, const std::shared_ptr<ResDownLoadItem>& item);
  void AddModuleBytes(const std::shared_ptr<ResDownLoadItem>& item, int64_t n);
  std::string FileUrl(const std::string& name);
  // Sleeps up to `ms`, waking early when stopped (and, with wakeOnWork, when work arrives).
  void Nap(int ms, bool wakeOnWork);

  GameQueue _notifyQueue;
  std::mutex lockObject;
  std::map<int32_t, std::shared_ptr<ResDownLoadItem>> resDownLoad;
  std::deque<int32_t> resDownLoadId;
  std::string downLoadSavePath;
  std::string baseUrl_;
  DownloadTimeouts timeouts_;

  std::thread downLoadThread;
  std::atomic<bool> isDownLoadInit_{false};
  std::atomic<bool> aborted_{false};
  std::atomic<int32_t> curDownLoadId_{0};
  std::atomic<int32_t> curRetryCount_{0};
  std::atomic<long> connections_{0};

  std::mutex napMutex_;
  std::condition_variable napCv_;
  bool wake_ = false;  // guarded by napMutex_
};

}  // namespace content
