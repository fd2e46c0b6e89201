// Downloads the content files of whole modules of the game list on the shared download worker
// (DownloadWorker): one module at a time, one file at a time, into DataPath + OsDir + "/". A file
// that an earlier process left half written is resumed with a range request, and a whole copy
// already in place is checked instead of fetched. Notifications go to NotifyQueue, which the
// resource update flow drains on the main thread once per frame.
#pragma once

#include <cstdint>
#include <string>

#include "core/Singleton.h"
#include "content/DownloadWorker.h"

namespace content {

class ResDownLoadManager : public DownloadWorker, public app::Singleton<ResDownLoadManager> {
 public:
  // The process-wide instance is ResDownLoadManager::Instance() (Singleton); tests may also make
  // their own.
  ResDownLoadManager();
  ~ResDownLoadManager() override;  // stops the worker

  // Once per process: the save folder (DataPath + OsDir + "/"), created if missing, and the worker.
  // After Abort the worker stays stopped.
  void Init();

  // Base address of the files (GameConfig.webAddress + OsDir + "/" when none is set); tests set it.
  void SetBaseUrl(std::string url) { SetBaseAddress(std::move(url)); }

 protected:
  // A content file lives flat in the save folder under its bare name.
  bool LocalPath(const FileItem& file, bool gameListModule, const std::string& savePath, std::string& path,
                 std::string& why) override;
  std::string FileUrl(const FileItem& file, bool gameListModule) override;

};

}  // namespace content
