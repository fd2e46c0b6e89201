// The start-up component: the entry component of the start scene.
//
// At creation (Awake) it applies the process-wide settings, copies its scene-set fields into the
// static configuration, initialises the manager hub and registers its configuration handlers on
// the bus under the owner "MainGame". Before its first frame it starts the SDK start routine. At
// destruction it removes every registration of "MainGame".
//
// The remote configuration (20002 fresh, 20001 the cached copy) is applied to PemvoSDKConfig, the
// login server is chosen, and either the maintenance notice is shown (until Weihu_finish, 8001) or
// the login address is requested from GameConfig.requstUrl, again every waitRequestTime seconds
// until an answer says "success". That answer fills GameConfig, points the book downloader at the
// content server, starts event collection and the SDK's quick login, and hands over to the update
// flow (ResUpdateManager.Init).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "core/NetType.h"
#include "engine/object.h"
#include "engine/value.h"

namespace eng {
class WebRequest;
}

namespace app {

class MainGame : public eng::Behaviour {
 public:
  using NetType = app::NetType;
  static constexpr std::string_view kBusOwner = "MainGame";

  MainGame() { SetFrameCallbacks(0); }
  std::string_view TypeName() const override { return "MainGame"; }

  // Scene-set fields, with the defaults of the component's own construction.
  int32_t waitRequestTime = 3;  // seconds before a failed login-address request is repeated
  NetType netType = NetType::net_Test_In;
  bool useLuaABMode = false;
  bool useResABMode = false;
  bool PemvoSDK_USETESTCONF = true;
  bool OpenPemvoLog = true;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // Bus handlers: the remote configuration (20002 / 20001) and the end of maintenance (8001).
  void ConfigFailed(const eng::ValueArray& args);
  void ConfigSucc(const eng::ValueArray& args);
  void Weihufinish(const eng::ValueArray& args);
  // The completion of the login-address request.
  void HttpPostRequest(const std::shared_ptr<eng::WebRequest>& uwr);
  eng::Routine Itor_RequestAddress();

  // The largest login-address answer read (a bigger one is a failed request).
  static inline size_t maxAnswerBytes = 1u << 20;

 private:
  eng::Routine SDKStartRoutine();
  // The shared steps of ConfigSucc and ConfigFailed.
  void HandleConfig(const eng::ValueArray& args, bool fresh);
  void RequestAddress();
  void FailedAddress(const std::string& why);
  void InitSdkViews();
  bool requestInFlight_ = false;
};

// Registers MainGame (and its scene fields) with the engine's component registry, so scene
// documents can create it by name. Idempotent.
void RegisterAppComponents();

}  // namespace app
