// Scene and template documents create the start-up component and the loading screen's components
// by name.
#include "shell/MainGame.h"
#include "shell/Main_LoadingUI.h"
#include "engine/component_registry.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "publisher/PemvoDialogView.h"
#include "ui/RegisterShellUI.h"
#include "uikit/RegisterUIKit.h"

namespace app {

// The quoted names are the ones documents use, while the member pointers follow the C++ code. A
// member can be renamed freely, but changing its string cuts off documents that set it.
void RegisterAppComponents() {
  ui::RegisterShellUIComponents();  // the UI shell and the engine's UI
  uikit::RegisterUIKitComponents();  // the UI toolkit
  PemvoDialogView::Register();       // the publisher SDK's dialog templates
  eng::RegisterComponent<MainGame>("MainGame", [](eng::ComponentType<MainGame>& type) {
    type.Field("waitRequestTime", &MainGame::waitRequestTime);
    // Pairs each name with its number; "net_Official_PemvoSDK", for example, stands for 5. The
    // numbers must stay in step with the NetType enumeration.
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
  // Binds the parts the template supplies. The running state, sliderSequence and fake_, is left
  // out because the component creates it itself. The spelling "Laoding" has to stay as it is in
  // the string.
  eng::RegisterComponent<Main_LoadingUI>("Main_LoadingUI", [](eng::ComponentType<Main_LoadingUI>& type) {
    type.Field("Laoding", &Main_LoadingUI::Laoding);
    type.Field("version", &Main_LoadingUI::version);
    type.Field("message", &Main_LoadingUI::message);
    type.Field("sliderPro", &Main_LoadingUI::sliderPro);
    type.Field("slider", &Main_LoadingUI::slider);
    type.Field("rect_bg", &Main_LoadingUI::rect_bg);
    type.Field("progress", &Main_LoadingUI::progress);
    type.Field("particle", &Main_LoadingUI::particle);
    type.Field("rect_canvas", &Main_LoadingUI::rect_canvas);
    type.Field("Vusk", &Main_LoadingUI::Vusk);
  });
  // Without butConfirm, UpdateVersion::Start returns early and no tap is handled.
  eng::RegisterComponent<UpdateVersion>("UpdateVersion", [](eng::ComponentType<UpdateVersion>& type) {
    type.Field("butConfirm", &UpdateVersion::butConfirm);
  });
}

}  // namespace app
