// Scene documents create the start-up component by name. The registry is part of the engine's
// document support; where an engine build does not have it yet, there is nothing to register.
#include "app/MainGame.h"

#if __has_include("engine/component_registry.h")
#include "engine/component_registry.h"
#define APP_HAVE_COMPONENT_REGISTRY 1
#endif

namespace app {

void RegisterAppComponents() {
#ifdef APP_HAVE_COMPONENT_REGISTRY
  eng::RegisterComponent<MainGame>("MainGame", [](eng::ComponentType<MainGame>& type) {
    type.Field("waitRequestTime", &MainGame::waitRequestTime);
    type.Field("netType", &MainGame::netType,
               {{"net_Test_In", 0},
                {"net_Test_Out", 1},
                {"net_Test_Anonymous", 2},
                {"net_Test_GooglePreLogin", 3},
                {"net_Test_PemvoSDK", 4},
                {"net_Official_PemvoSDK", 5},
                {"net_Test_JS", 6},
                {"net_Test_ZX", 7}});
    type.Field("useLuaABMode", &MainGame::useLuaABMode);
    type.Field("useResABMode", &MainGame::useResABMode);
    type.Field("PemvoSDK_USETESTCONF", &MainGame::PemvoSDK_USETESTCONF);
    type.Field("OpenPemvoLog", &MainGame::OpenPemvoLog);
  });
#endif
}

}  // namespace app
