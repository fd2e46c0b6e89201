// The publisher SDK's small native services of its Android layer: a toast, opening an address in
// the browser, and a Google account token. Each is a static method of the layer's native-utilities
// class, called by name through the engine's Android bridge. The token comes back through a
// listener proxy that the Android side calls on a thread of its own; the proxy hands the result to
// the main thread through DeviceInteract's queue, so the callback runs there in a later frame.
// The token is the player's credential: it is handed to the callback only, never logged.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/android/android_bridge.h"

namespace device {

class PemvoNativeUtils {
 public:
  using Listener = std::function<void(bool succeed, std::string token)>;

  // The Android-side proxy of GoogleAccountTokenListener around a Listener.
  class TokenListener final : public eng::android::AndroidJavaProxy {
   public:
    explicit TokenListener(Listener callback);
    Listener m_callback;
    // Called by the Android side (any thread).
    void onComplete(bool succeed, std::string token);
  };

  static PemvoNativeUtils* ShareInstance();

  static void ShowToast(const std::string& message);
  static void ShowToast(const std::string& message, const std::string& comfirm);
  void OpenBrowser(const std::string& url);
  void FetchGooglePlayToken(Listener listener);
  void FetchGooglePlayTokenLegacy(Listener listener);

  static eng::android::AndroidJavaClass& mPemvoNativeUtilsClass();

 private:
  PemvoNativeUtils() = default;
};

}  // namespace device
