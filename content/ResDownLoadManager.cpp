#include "content/ResDownLoadManager.h"

#include "content/ContentEnv.h"


namespace content {

ResDownLoadManager::ResDownLoadManager() : DownloadWorker(Rules{.resume = true, .rawProgress = false, .restartable = false}) {}

ResDownLoadManager::~ResDownLoadManager() { Abort(); }

void ResDownLoadManager::Init() { StartWorker(env::DataPath() + env::OsDir() + "/"); }

bool ResDownLoadManager::LocalPath(const FileItem& file, bool, const std::string& savePath, std::string& path,
                                   std::string& why) {
  return ContentFilePath(file, savePath, path, why);
}

std::string ResDownLoadManager::FileUrl(const FileItem& file, bool) { return ContentFileUrl(file, BaseAddress()); }

}  // namespace content
