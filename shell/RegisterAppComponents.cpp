// Scene documents create the start-up component by name.
#include "shell/MainGame.h"
#include "engine/component_registry.h"
#include "ui/RegisterShellUI.h"

namespace app {

void RegisterAppComponents() {
  ui::RegisterShellUIComponents();  // the UI shell and the engine's UI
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
}

}  // namespace app
