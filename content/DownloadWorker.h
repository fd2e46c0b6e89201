// The download worker that the resource downloader (ResDownLoadManager) and the book downloader
// (BookResDownLoadManager) share: a map of prepared downloads (modules or books) by id, a queue of
// ids, one background thread that works through the queue one download at a time and one file at a
// time, the retry and pause rules, and the notifications it queues for the main thread.
//
// What tells the two downloaders apart is given by the owner: where a file goes and its address
// (two hooks it implements), and the Rules (resumption, the progress value, the stop rule).
//
// The worker never touches the event bus or the settings store: it queues ResQueueItem records in
// NotifyQueue, which the main thread drains.
//
// Files are written beside their final place as "<path>.download" and renamed into place only once
// complete and verified (size, and the MD5 when the file's entry carries one), so a file under its
// own name is always whole. With resumption, a partial file gets a version mark
// "<path>.download.md5" once it holds 256 KiB, and a later process continues it with a range
// request. The MD5 is computed while the bytes arrive (on a helper thread). While one file's MD5 is
// being finished, the next file of the download is already fetched; its notifications are held back
// until the file before it is settled, so the main thread sees them in file order, and they are
// dropped (with the bytes they counted) when that file fails its check and is tried again. A failed
// attempt drops its connection, so nothing a bad answer left on it reaches the next one.
//
// Locks: lock_ guards the download map, the queue, the items and the save folder; the notification
// queue has its own lock, always taken after lock_ when both are held. The worker also calls
// LoadConfigFiles::MoudleUpdateFinish under lock_ (that lock comes second).
//
// An owner must call Abort() in its own destructor: the worker thread calls the owner's hooks.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "content/FileItem.h"
#include "content/GameQueue.h"
#include "content/ResDownLoadItem.h"
#include "content/ResQueueItem.h"
#include "engine/value.h"
#include "web/BlockingHttp.h"

namespace content {

class Md5Pipeline;

// The worker's time-outs: connecting, the response headers, the longest gap in the body.
using DownloadTimeouts = web::BlockingHttp::Timeouts;

class DownloadWorker {
 public:
  struct Rules {
    // A partial file left by an earlier attempt is continued with a range request, and a whole
    // copy already in place is checked instead of fetched. Without it every file is fetched whole.
    bool resume = true;
    // 7001 carries the download's fraction as a 32-bit float; otherwise 0.8 + 0.1 x fraction as a
    // double (the loading screen's range for the update flow).
    bool rawProgress = false;
    // Abort clears the initialised flag, so that a later start makes a fresh worker; otherwise an
    // aborted worker stays stopped.
    bool restartable = false;
  };

  virtual ~DownloadWorker();
  DownloadWorker(const DownloadWorker&) = delete;
  DownloadWorker& operator=(const DownloadWorker&) = delete;

  // The address the owner's files are fetched from (what it means is the owner's: see FileUrl).
  std::string BaseAddress();
  void SetBaseAddress(std::string address);

  // Prepares and queues a module of the game list (LoadConfigFiles.CheckUpdateList) that has files
  // to download and is not prepared yet.
  void AddDownLoadModule(int32_t moduleId);
  // The download is prepared or in progress.
  bool IsDownLoading(int32_t id);
  // Clears PauseDownLoad (the worker goes on).
  void ResumeDownload();
  // Stops the worker (a running transfer is cut) and joins it.
  void Abort();

  GameQueue& NotifyQueue() { return notifyQueue_; }
  void AddNotify(int32_t type, eng::ValueArray param = {});
  std::string DownLoadSavePath();
  void SetDownLoadSavePath(std::string path);

  // Settings (any thread).
  std::atomic<int32_t> waitSleepTime{1000};  // ms: idle poll and retry delay unit
  std::atomic<int32_t> MaxRetryCount{3};
  std::atomic<int32_t> RetryTimeSpace{1};
  std::atomic<bool> PauseDownLoad{false};
  void SetTimeouts(DownloadTimeouts t);
  DownloadTimeouts Timeouts();

  // Worker state.
  bool isDownLoadInit() const { return initialised_.load(); }
  int32_t curDownLoadId() const { return currentId_.load(); }
  int32_t CurRetryCount() const { return retryCount_.load(); }
  void SetCurRetryCount(int32_t n) { retryCount_ = n; }
  // A copy of a prepared download's item (none when there is none under that id).
  std::shared_ptr<ResDownLoadItem> ItemSnapshot(int32_t id);
  // Copies of every prepared item by id, and the queue.
  std::map<int32_t, ResDownLoadItem> ItemsSnapshot();
  std::vector<int32_t> QueueSnapshot();
  // Connections the worker's transport opened so far.
  long ConnectionsOpened() const { return connections_.load(); }

 protected:
  explicit DownloadWorker(Rules rules);

  // Sets the save folder when none is set yet, creates it, and starts the worker unless one runs
  // (or, without restartable, one was aborted). Once until Abort; later calls do nothing.
  void StartWorker(const std::string& defaultSavePath);
  // Enters `files` as the download `id` (nothing when one is prepared under that id already: false).
  // `queue` appends the id to the queue as well; `gameListModule` marks a module of the game list,
  // whose end is reported to LoadConfigFiles.
  bool Prepare(int32_t id, std::vector<FileItemPtr> files, bool queue, bool gameListModule);
  // Appends an id to the queue (a prepared one or not: the worker drops ids it has no item for).
  void Enqueue(int32_t id);
  // Forgets every prepared and queued download.
  void ClearDownloads();

  // Where a file goes below the save folder (`savePath`, as set); false with `why` when the file
  // must not be written anywhere. `gameListModule`: the file belongs to a module of the game list.
  virtual bool LocalPath(const FileItem& file, bool gameListModule, const std::string& savePath, std::string& path,
                         std::string& why) = 0;
  // The file's address.
  virtual std::string FileUrl(const FileItem& file, bool gameListModule) = 0;

  // Where a content file of the game list goes: flat in the save folder under its bare name (which
  // is checked), fetched from `base` (empty: GameConfig.webAddress + OsDir + "/") + its name.
  static bool ContentFilePath(const FileItem& file, const std::string& savePath, std::string& path, std::string& why);
  static std::string ContentFileUrl(const FileItem& file, const std::string& base);

 private:
  using ItemPtr = std::shared_ptr<ResDownLoadItem>;
  class Notes;
  class FileSink;
  class PartFile;
  // One attempt at one file, up to (not including) the MD5 check.
  struct Attempt {
    enum State { Failed, Cancelled, Done, Unverified } state = Failed;
    size_t index = 0;  // in the download's list
    FileItemPtr file;
    std::string path, partPath, md5Path;
    int32_t id = 0;
    bool gameListModule = false;
    int64_t total = 0;    // bytes of the whole download
    int64_t running = 0;  // bytes of the file counted in the download
    bool marked = false;  // the partial file has its version mark
    Md5Pipeline* hasher = nullptr;
  };

  // The worker: one download after the other.
  void DownloadThread();
  // The first queued download with its item (none when the queue is empty or its id was dropped);
  // announces it (7002).
  ItemPtr BeginModule(int32_t& id);
  // The file loop of one download, with the next file fetched while the last one's MD5 finishes.
  void DownloadModule(int32_t id, const ItemPtr& item, web::BlockingHttp& transport, Md5Pipeline (&hashers)[2]);
  // Bookkeeping of one attempt's outcome; true when the download is done. `retryWait` asks for the
  // pause before the next attempt. A failed attempt's connection is dropped.
  bool Settle(int32_t id, const ItemPtr& item, bool ok, bool& retryWait, web::BlockingHttp& transport);
  void RetryWait(bool wanted);

  // One attempt at the current file (or the one at `at`): Done when a checked copy was in place
  // already, Unverified when every byte is in and only the MD5 check is left (FinishFile).
  Attempt DownLoaingFile(web::BlockingHttp& transport, Md5Pipeline& hasher, const ItemPtr& item, Notes& notes,
                         std::optional<size_t> at = std::nullopt);
  // Which file, where it goes; false when there is none or its place is refused.
  bool TakeFile(Attempt& a, const ItemPtr& item, std::optional<size_t> at);
  // A whole copy already in place (a module marked for download again) is checked, not fetched:
  // true when it passed. A shorter copy becomes the partial file.
  bool UseCopyInPlace(Attempt& a, const ItemPtr& item, Notes& notes);
  // The offset to go on from: a partial file of this very version (hashed so far), else 0.
  int64_t ResumeOffset(Attempt& a);
  // Fetches the rest of the file into `part`; the attempt ends Unverified, Failed or Cancelled.
  void Fetch(Attempt& a, web::BlockingHttp& transport, PartFile& part, const ItemPtr& item, Notes& notes);
  Attempt& Discard(Attempt& a, PartFile* part, const ItemPtr& item, const std::string& logLine);
  // The MD5 check; a good file is moved into place and announced (7005), a bad one discarded.
  bool FinishFile(Attempt& a, const ItemPtr& item, Notes& notes);
  // An attempt that is not going to be settled: its bytes leave the download's count.
  void Forget(Attempt& a, const ItemPtr& item);
  void AddModuleBytes(const ItemPtr& item, int64_t n);
  // Sleeps up to `ms`, waking early when stopped (and, with wakeOnWork, when work arrives).
  void Nap(int ms, bool wakeOnWork);
  void Wake();

  const Rules rules_;
  GameQueue notifyQueue_;
  std::mutex lock_;  // guards items_, queue_, gameListModules_, the items, savePath_, baseAddress_, timeouts_
  std::map<int32_t, ItemPtr> items_;
  std::deque<int32_t> queue_;
  std::set<int32_t> gameListModules_;
  std::string savePath_;
  std::string baseAddress_;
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
