// Facebook's client SDK on the desktop: initialisation (answered in a later frame, on the main
// thread), app activation, and the callback that reports Facebook's own screens covering the app.
// Activations are counted; tests and the player can make the start fail and raise the hide
// callback. Main thread.
#pragma once

#include <functional>

namespace facebook {

class FB {
 public:
  using InitDelegate = std::function<void()>;
  using HideDelegate = std::function<void(bool isGameShown)>;

  static bool IsInitialized();
  // Starts the SDK; onInitComplete runs in a later frame (after which IsInitialized tells the
  // outcome), onHide whenever Facebook's screens cover or uncover the app.
  static void Init(InitDelegate onInitComplete, HideDelegate onHide);
  static void ActivateApp();

  // ---- desktop controls ----
  static int activationCount();
  static void SetInitSucceeds(bool succeeds);
  // Facebook's screens cover (false) or uncover (true) the app: the hide callback runs now.
  static void SimulateHide(bool isGameShown);
  static void ResetForTests();
};

}  // namespace facebook
