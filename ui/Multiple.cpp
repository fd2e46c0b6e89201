#include "ui/Multiple.h"

#include <utility>

namespace ui {
namespace {

// The table, in the order it is filled. "\n" is a line break.
constexpr std::pair<const char*, const char*> kTexts[] = {
    {"connect", "Connecting...|Connecting..."},
    {"disconnect", "Connection Error|Connection Error"},
    {"disconnect_check",
     "Connection error, please check your local network.|Connection error, please check your local network."},
    {"loadfail", "Failed to download...|Failed to download..."},
    {"notice", "Infomation|Infomation"},
    {"confirm", "Confirm|Confirm"},
    {"continue", "Continue|Continue"},
    {"Cancel", "Cancel|Cancel"},
    {"try", "Try again|Try again"},
    {"quit", "Quit|Quit"},
    {"Network_try", "Try again.|Try again."},
    {"Network_error",
     "Network error. Check your connection and try again.|Network error. Check your connection and try again."},
    {"Network_errorTitle", "Network error|Network error"},
    {"loaded", "Loading|Loading"},
    {"loadedres", "Loading Resources|Loading Resources"},
    {"loadedcom", "Loading Complete|Loading Complete"},
    {"download", "Downloading|Downloading"},
    {"downloadres", "Download Resource|Download Resource"},
    {"downloadcom", "Download Complete|Download Complete"},
    {"download_ask",
     "New version detected, update size <color=red>{0}</color>. It is recommended to update in Wi-Fi environment.| New "
     "version detected, update size  <color=red>{0}</color>.It is recommended to update in Wi-Fi environment."},
    {"load_inside",
     "The game is loading and do not consume any data usage|The game is loading and do not consume any data usage"},
    {"forceUpdateMsg_android",
     "Your version is low. Please download the latest version from google play.|Your version is low. Please download "
     "the latest version from google play."},
    {"forceUpdateMsg_ios",
     "Your version is low. Please download the latest version from APP store.|Your version is low. Please download the "
     "latest version from APP store."},
    {"notonnet_before_into_game", "Please check your network connection|Please check your network connection"},
    {"waitLoad", "No load consumption...|No load consumption..."},
    {"Res_LoadFiles", "Now loading Config...|Now loading Config..."},
    {"Res_Check", "Now loading Config...|Now loading Config..."},
    {"Res_Loading", "Now loading Config...|Now loading Config..."},
    {"Res_DownLoadError", "DownLoading Error...|DownLoading Error..."},
    {"weihu_title", "Notification|Notification"},
    {"weihu_cancle", "FaceBook|FaceBook"},
    {"weihu_confire", "Refresh|Refresh"},
    {"UpdateNotice", "Update Notice|Update Notice"},
    {"weihu_defult",
     "To players: \n There will be a system Updates in our game. Our team will try our best to reboot the service "
     "timely.  Please pay attention when you'll be available to log in again. please check the mailbox to see if they "
     "come through. \n《KYN》 Team|To players: \n There will be a system Updates in our game. Our team will try our best "
     "to reboot the service timely.  Please pay attention when you'll be available to log in again. please check the "
     "mailbox to see if they come through. \n《KYN》 Team"},
};

}  // namespace

void Multiple::InitValueDic() {
  if (Inited) return;
  for (const auto& [key, value] : kTexts) valueDic.emplace(key, value);
  Inited = true;
}

std::string Multiple::GetTextByKey(std::string_view key) {
  auto it = valueDic.find(key);
  if (it == valueDic.end()) return {};
  const std::string& v = it->second;
  const size_t bar = v.find('|');
  // A value without a bar has one variant.
  return bar == std::string::npos ? v : v.substr(bar + 1);
}

void Multiple::ResetForTests() {
  valueDic.clear();
  Inited = false;
}

}  // namespace ui
