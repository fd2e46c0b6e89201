#include "device/PemvoNativeUtils.h"

#include "device/DesktopActivity.h"
#include "device/DeviceInteract.h"
#include "engine/log.h"

namespace device {

eng::android::AndroidJavaClass& PemvoNativeUtils::mPemvoNativeUtilsClass() {
  static eng::android::AndroidJavaClass* cls =
      new eng::android::AndroidJavaClass(std::string(DesktopNativeUtils::kClassName));
  DesktopNativeUtils::InstallIfMissing();  // the desktop's stand-in of the Android layer
  return *cls;
}

PemvoNativeUtils::TokenListener::TokenListener(Listener callback)
    : AndroidJavaProxy(DesktopNativeUtils::kTokenListener), m_callback(std::move(callback)) {
  DefineMethod("onComplete", [this](const eng::ValueArray& args) {
    onComplete(!args.empty() && args[0].AsBool(), args.size() > 1 ? args[1].AsText() : std::string());
    return eng::Value();
  });
}

void PemvoNativeUtils::TokenListener::onComplete(bool succeed, std::string token) {
  if (!m_callback) return;  // nobody to tell: dropped
  auto interact = DeviceInteract::Instance();
  if (!interact) {
    eng::Log::Warning("PemvoNativeUtils: a token result arrived with no DeviceInteract; dropped");
    return;
  }
  interact->RunInMainThread([cb = m_callback, succeed, token = std::move(token)] { cb(succeed, token); });
}

PemvoNativeUtils* PemvoNativeUtils::ShareInstance() {
  static PemvoNativeUtils* instance = new PemvoNativeUtils();
  return instance;
}

void PemvoNativeUtils::ShowToast(const std::string& message) {
  eng::Log::Info("ShowToast:" + message);
  mPemvoNativeUtilsClass().CallStatic("showToast", message);
}

void PemvoNativeUtils::ShowToast(const std::string& message, const std::string&) { ShowToast(message); }

void PemvoNativeUtils::OpenBrowser(const std::string& url) { mPemvoNativeUtilsClass().CallStatic("openBrowser", url); }

void PemvoNativeUtils::FetchGooglePlayToken(Listener listener) {
  mPemvoNativeUtilsClass().CallStatic("fetchGoogleToken", std::make_shared<TokenListener>(std::move(listener)));
}

void PemvoNativeUtils::FetchGooglePlayTokenLegacy(Listener listener) {
  mPemvoNativeUtilsClass().CallStatic("fetchGoogleTokenLegacy", std::make_shared<TokenListener>(std::move(listener)));
}

}  // namespace device
