// Downloads the resources of books (pictures, sounds, the story's scripts) on the shared download
// worker (DownloadWorker), driven by the scripts only. The scripts hand it a book's resource list
// (a JSON object whose member values are {"uri", "md5", "size", "sort_id"}); CheckNeedUpdate keeps
// the entries that are missing or out of date and prepares them in "sort_id" order, AddZipUpdate
// prepares every entry in list order; StartDownLoad queues the book. Each file is fetched whole
// from baseURL + "uri" into DownLoadSavePath + "uri" (no resumption), checked for its size and, when
// its entry carries one, its MD5, and only then moved into place. The scripts poll the
// notifications (GetQueueCnt / GetCurQueue); the book id stands where the resource downloader puts
// the module id, 7001 carries the raw fraction, and 7005 the file's "uri" and MD5. The downloader
// never stores an MD5: the scripts store a 7005's MD5 under its "uri".
//
// A "uri" is a path from the server's answer: one that is not a clean path below the save folder
// ("/" first, no "." or ".." part, no backslash, control character or drive prefix) is never
// written; its file fails like a file the server refused.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/Singleton.h"
#include "content/DownloadWorker.h"

namespace content {

class BookResDownLoadManager : public DownloadWorker, public app::Singleton<BookResDownLoadManager> {
 public:
  static constexpr const char* kDefaultBaseUrl = "https://res.amorvale.com";

  BookResDownLoadManager();
  ~BookResDownLoadManager() override;  // stops the worker

  // While no worker runs: the save folder (DataPath + OsDir), created if missing, and a worker.
  void Init();
  // No file at DownLoadSavePath + `file` (trimmed), or `md5` differs from the text stored under the
  // key `file` (a missing key reads as empty text).
  bool CheckResNeedUpdate(const std::string& file, const std::string& md5);
  // Whether any entry of the list needs downloading; with `addtodown` the book is also prepared
  // (when it is not yet), its entries in ascending "sort_id". False for a list it cannot read.
  bool CheckNeedUpdate(int32_t bookid, std::string_view jsonstr, bool addtodown);
  // Prepares every entry of the list, in list order, without checking (sizes only: no MD5).
  bool AddZipUpdate(int32_t bookid, std::string_view jsonstr);
  // Queues a book (a book never prepared is dropped by the worker when reached).
  void StartDownLoad(int32_t bookid);
  int32_t GetQueueCnt();
  // The oldest notification, removed; std::out_of_range when there is none.
  ResQueueItem GetCurQueue();
  // Stops the worker, forgets every prepared and queued book, clears PauseDownLoad and
  // CurRetryCount; waiting notifications stay. Init starts a fresh worker afterwards (so does it
  // after Abort).
  void StopDownLoad();

  std::string baseURL() { return BaseAddress(); }
  void SetBaseURL(std::string url) { SetBaseAddress(std::move(url)); }
  std::atomic<bool> CancleDownLoad{false};  // kept for the scripts; the downloader never reads it

 protected:
  // A book file goes to the save folder + its "uri" and comes from baseURL + its "uri"; a module of
  // the game list (AddDownLoadModule) is placed and fetched as the resource downloader does.
  bool LocalPath(const FileItem& file, bool gameListModule, const std::string& savePath, std::string& path,
                 std::string& why) override;
  std::string FileUrl(const FileItem& file, bool gameListModule) override;

 private:
  // The folder the checks look in: the save folder, or before Init the one Init will set.
  std::string CheckFolder();
};

}  // namespace content
