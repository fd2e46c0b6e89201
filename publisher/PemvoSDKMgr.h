// The publisher SDK manager.
//
// MINIMAL STAND-IN: the publisher SDK integration replaces this class with the one that owns the
// SDK facade. For now InitSDK and InitFaceBook only write their first log lines, so the start-up
// sequence runs end to end.
#pragma once

#include "core/Singleton.h"

namespace app {

class PemvoSDKMgr : public Singleton<PemvoSDKMgr> {
 public:
  void InitSDK();
  void InitFaceBook();

  static void ResetForTests() { DestroyInstance(); }

 private:
  friend class Singleton<PemvoSDKMgr>;
  PemvoSDKMgr() = default;
};

}  // namespace app
