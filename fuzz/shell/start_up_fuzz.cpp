// The login-address answer (shell_login_address_fuzz) or the remote configuration
// (shell_remote_config_fuzz) from a hostile server. Whatever the input: no crash; an answer that
// reads leaves GameConfig's package address ending in the platform folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/GameConfig.h"
#include "core/PemvoSDKConfig.h"
#include "shell/RemoteConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
#if FUZZ_LOGIN_ADDRESS
  std::string error;
  if (auto a = app::ReadLoginAddress(text, "Android", "1.0.0", &error)) {
    app::ApplyLoginAddress(*a, app::NetType::net_Test_In);
    const std::string& w = app::GameConfig::webAddress;
    if (w.size() < 8 || w.compare(w.size() - 8, 8, "Android/") != 0) std::abort();
  }
#else
  app::PemvoSDKConfig::ResetForTests();
  app::ApplyRemoteConfig(text, 1700000000, "reader-1");
  (void)app::ChooseLoginServer("1.0.0");
#endif
  return 0;
}
