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
// Locks: lock_ guards the module map, the module queue and the module items; the
// notification queue has its own lock, always taken after lock_ when both are held. The
// worker also calls LoadConfigFiles::MoudleUpdateFinish under lock_ (that lock comes second).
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
#include "content/GameQueue.h"
#include "content/ResDownLoadItem.h"
#include "content/ResQueueItem.h"
#include "engine/value.h"
#include "web/BlockingHttp.h"

namespace content {

class Md5Pipeline;

// The worker's time-outs: connecting, the response headers, the longest gap in the body.
using DownloadTimeouts = web::BlockingHttp::Timeouts;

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

  GameQueue& NotifyQueue() { return notifyQueue_; }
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
  bool isDownLoadInit() const { return initialised_.load(); }
  int32_t curDownLoadId() const { return currentId_.load(); }
  int32_t CurRetryCount() const { return retryCount_.load(); }
  // A copy of the module item (none when the module is not queued).
  std::shared_ptr<ResDownLoadItem> ItemSnapshot(int32_t moduleId);
  // Connections the worker's transport opened so far.
  long ConnectionsOpened() const { return connections_.load(); }

 private:
  using ItemPtr = std::shared_ptr<ResDownLoadItem>;
  class Notes;
  class FileSink;
  class PartFile;
  // One attempt at one file, up to (not including) the MD5 check.
  struct Attempt {
    enum State { Failed, Cancelled, Done, Unverified } state = Failed;
    size_t index = 0;  // in the module's list
    FileItemPtr file;
    std::string path, partPath, md5Path;
    int32_t moduleId = 0;
    int64_t moduleTotal = 0;
    int64_t running = 0;  // bytes of the file counted in the module
    bool marked = false;  // the partial file has its version mark
    Md5Pipeline* hasher = nullptr;
  };

  // The worker: one module after the other.
  void DownloadThread();
  // The first queued module with its item (none when the queue is empty or its id was dropped);
  // announces it (7002).
  ItemPtr BeginModule(int32_t& id);
  // The file loop of one module, with the next file fetched while the last one's MD5 finishes.
  void DownloadModule(int32_t id, const ItemPtr& item, web::BlockingHttp& transport, Md5Pipeline (&hashers)[2]);
  // Bookkeeping of one attempt's outcome; true when the module is done. `retryWait` asks for the
  // pause before the next attempt. A failed attempt's connection is dropped.
  bool Settle(int32_t id, const ItemPtr& item, bool ok, bool& retryWait, web::BlockingHttp& transport);
  void RetryWait(bool wanted);

  // One attempt at the current file (or the one at `at`): Done when a checked copy was in place
  // already, Unverified when every byte is in and only the MD5 check is left (FinishFile).
  Attempt DownLoaingFile(web::BlockingHttp& transport, Md5Pipeline& hasher, const ItemPtr& item, Notes& notes,
                         std::optional<size_t> at = std::nullopt);
  // Which file, where it goes; false when there is none or its name is refused.
  bool TakeFile(Attempt& a, const ItemPtr& item, std::optional<size_t> at);
  // A whole copy already in place (a module marked for download again) is checked, not fetched:
  // true when it passed. A shorter copy becomes the partial file.
  bool UseCopyInPlace(Attempt& a, const ItemPtr& item, Notes& notes);
  // The offset to go on from: a partial file of this very version (hashed so far), else 0.
  int64_t ResumeOffset(Attempt& a);
  // Fetches the rest of the file into `part`; false (with `error`) when the attempt failed.
  void Fetch(Attempt& a, web::BlockingHttp& transport, PartFile& part, const ItemPtr& item, Notes& notes);
  Attempt& Discard(Attempt& a, PartFile* part, const ItemPtr& item, const std::string& logLine);
  // The MD5 check; a good file is moved into place and announced (7005), a bad one discarded.
  bool FinishFile(Attempt& a, const ItemPtr& item, Notes& notes);
  // An attempt that is not going to be settled: its bytes leave the module's count.
  void Forget(Attempt& a, const ItemPtr& item);
  void AddModuleBytes(const ItemPtr& item, int64_t n);
  std::string FileUrl(const std::string& name);
  // Sleeps up to `ms`, waking early when stopped (and, with wakeOnWork, when work arrives).
  void Nap(int ms, bool wakeOnWork);
  void Wake();

  GameQueue notifyQueue_;
  std::mutex lock_;  // guards modules_, queue_, the items, savePath_, baseUrl_, timeouts_
  std::map<int32_t, ItemPtr> modules_;
  std::deque<int32_t> queue_;
  std::string savePath_;
  std::string baseUrl_;
  DownloadTimeouts timeouts_{5000, 5000, 3000, 0};

  std::thread worker_;
  std::atomic<bool> initialised_{false};
  std::atomic<bool> aborted_{false};
  std::atomic<int32_t> currentId_{0};
  std::atomic<int32_t> retryCount_{0};
  std::atomic<long> connections_{0};

  std::mutex napMutex_;
  std::condition_variable napCv_;
  bool wake_ = false;  // guarded by napMutex_
};

}  // namespace content
