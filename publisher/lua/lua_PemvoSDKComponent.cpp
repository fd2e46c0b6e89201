// PemvoSDKComponent for scripts: the SDK's scene component (the hub's sdkCompt) and its hand-off
// to the main thread.
#include "publisher/PemvoSDKComponent.h"

#include <functional>

#include "lua/binder/binder.h"
#include "publisher/lua/PublisherBindings.h"

namespace shell_lua {

void OpenPemvoSDKComponent(lua::Binder& binder) {
  binder.Class<pemvo::PemvoComponentBase>("PemvoComponentBase").Base<eng::Behaviour>();
  binder.Class<app::PemvoSDKComponent>("PemvoSDKComponent")
      .Base<pemvo::PemvoComponentBase>()
      .Method<[](app::PemvoSDKComponent& c, std::function<void()> action) { c.RunInMainThread(std::move(action)); }>(
          "RunInMainThread");
}

}  // namespace shell_lua
