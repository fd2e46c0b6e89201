#include "core/GameEventType.h"

#include <array>

namespace app {
namespace {

#define APP_EVENT(name) GameEventTypeEntry{#name, static_cast<int32_t>(GameEventType::name)}
constexpr std::array kTable{
    APP_EVENT(G_Base),
    APP_EVENT(G_NetStatus),
    APP_EVENT(G_LowMem),
    APP_EVENT(G_AppPause),
    APP_EVENT(G_AppResume),
    APP_EVENT(G_GameLog),
    APP_EVENT(GameCenterLoginSussess),
    APP_EVENT(GameCenterLoginFail),
    APP_EVENT(Res_UpdateStatus),
    APP_EVENT(Res_UpdateProgress),
    APP_EVENT(Res_BeginUpdate),
    APP_EVENT(Res_EndUpdate),
    APP_EVENT(Res_OverUpdate),
    APP_EVENT(Res_ItemUpdateOver),
    APP_EVENT(Res_DownLoadError),
    APP_EVENT(Res_RecoverDownLoad),
    APP_EVENT(Res_ManualRecoverDownLoad),
    APP_EVENT(Weihu_finish),
    APP_EVENT(SDKInit_ConfigFailed),
    APP_EVENT(SDKInit_ConfigSucc),
    APP_EVENT(SDKInit_SessionExpired),
    APP_EVENT(SDKInit_AccountNotAllow),
    APP_EVENT(SDKLogin_AutoLoginSucc),
    APP_EVENT(SDKLogin_AutoLoginFailed),
    APP_EVENT(Loading_Refresh),
    APP_EVENT(Vusk_NewMessage),
    APP_EVENT(Vusk_LoadingShow),
    APP_EVENT(ADMOB_AdLoaded),
    APP_EVENT(ADMOB_AdLoadFail),
    APP_EVENT(ADMOB_AdOpening),
    APP_EVENT(ADMOB_AdOpenFail),
    APP_EVENT(ADMOB_AdReward),
    APP_EVENT(ADMOB_AdClose),
};
#undef APP_EVENT

}  // namespace

std::span<const GameEventTypeEntry> GameEventTypeTable() { return kTable; }

std::string_view GameEventTypeName(int32_t value) {
  for (auto& e : kTable)
    if (e.value == value) return e.name;
  return {};
}

}  // namespace app
