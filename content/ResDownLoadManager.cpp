#include "content/ResDownLoadManager.h"

#include "content/ContentEnv.h"
#include "content/ContentFileName.h"

namespace content {

ResDownLoadManager::ResDownLoadManager() : DownloadWorker(Rules{.resume = true, .rawProgress = false, .restartable = false}) {}

ResDownLoadManager::~ResDownLoadManager() { Abort(); }

void ResDownLoadManager::Init() { StartWorker(env::DataPath() + env::OsDir() + "/"); }

void ResDownLoadManager::SetBaseUrl(std::string url) {
  std::lock_guard lock(baseUrlLock_);
  baseUrl_ = std::move(url);
}

bool ResDownLoadManager::LocalPath(const FileItem& file, const std::string& savePath, std::string& path,
                                   std::string& why) {
  if (!IsSafeBareFileName(file.fileName, &why)) return false;
  path = savePath + file.fileName;
  return true;
}

std::string ResDownLoadManager::FileUrl(const FileItem& file) {
  std::string base;
  {
    std::lock_guard lock(baseUrlLock_);
    base = baseUrl_;
  }
  if (base.empty()) base = env::WebAddress() + env::OsDir() + "/";
  return base + UrlEscape(file.fileName, false);
}

}  // namespace content
