// Event ids of the bus (GameEvent). The values are part of the script contract.
// Res_ManualRecoverDownLoad and Loading_Refresh share 7008: a handler registered under either name
// receives the sends of both.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace app {

enum class GameEventType : int32_t {
  G_Base = 0,
  G_NetStatus = 10,        // network manager: connection status (int32)
  G_LowMem = 20,           // device bridge: the platform's text
  G_AppPause = 30,         // device bridge: the platform's text
  G_AppResume = 40,        // device bridge: the platform's text
  G_GameLog = 50,          // log capture: no arguments
  GameCenterLoginSussess = 12,
  GameCenterLoginFail = 13,
  Res_UpdateStatus = 7000,     // update flow: the new state
  Res_UpdateProgress = 7001,   // progress (double), module id (int32), bytes so far (int64), total (int64)
  Res_BeginUpdate = 7002,      // module id (int32)
  Res_EndUpdate = 7003,        // module id (int32)
  Res_OverUpdate = 7004,       // no arguments
  Res_ItemUpdateOver = 7005,   // queued by the downloader only: file name, MD5 text
  Res_DownLoadError = 7006,    // queued by the downloader only
  Res_RecoverDownLoad = 7007,  // queued by the downloader only
  Res_ManualRecoverDownLoad = 7008,  // downloader paused after its retries: no arguments
  Weihu_finish = 8001,               // maintenance window over: no arguments
  SDKInit_ConfigFailed = 20001,      // cached configuration backup, client time
  SDKInit_ConfigSucc = 20002,        // configuration, server time
  SDKInit_SessionExpired = 20003,    // the previous session
  SDKInit_AccountNotAllow = 20004,   // the previous session
  SDKLogin_AutoLoginSucc = 20007,    // the session
  SDKLogin_AutoLoginFailed = 20008,  // the error
  Loading_Refresh = 7008,            // book catalogue: first loading-picture entry (JSON object with "uri")
  Vusk_NewMessage = 7009,            // unread count (int32)
  Vusk_LoadingShow = 7010,           // the session
  ADMOB_AdLoaded = 20014,
  ADMOB_AdLoadFail = 20015,
  ADMOB_AdOpening = 20016,
  ADMOB_AdOpenFail = 20017,
  ADMOB_AdReward = 20018,
  ADMOB_AdClose = 20019,
};

struct GameEventTypeEntry {
  std::string_view name;
  int32_t value;
};

// Every name with its value, in the enumeration's order (for the script side and for logs).
std::span<const GameEventTypeEntry> GameEventTypeTable();

// The first name with this value ("Res_ManualRecoverDownLoad" for 7008), or empty.
std::string_view GameEventTypeName(int32_t value);

constexpr int32_t ToId(GameEventType t) { return static_cast<int32_t>(t); }

}  // namespace app
