#include "publisher/PemvoSDKMgr.h"

#include "engine/log.h"

namespace app {

void PemvoSDKMgr::InitSDK() { eng::Log::Info("1.初始化 PemvoSDK"); }

void PemvoSDKMgr::InitFaceBook() { eng::Log::Info("facebook Init"); }

}  // namespace app
