// The engine's UI driven by real scripts: a template instantiated from the resource folder, its
// texts, images, buttons and scroll view set from Lua, and tweens made by scripts.
#include <fstream>

#include "engine/assets/resources.h"
#include "engine/engine.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/register_ui.h"
#include "engine/ui/screen.h"
#include "engine/ui/text.h"
#include "engine/ui/tween.h"
#include "lua/engine/lua_engine.h"
#include "lua/engine_ui/lua_engine_ui.h"
#include "tests/lua_binder/fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

const char* const kPanel = R"({"objects": [{"name": "Panel", "transform": {"type": "RectTransform", "fields": {"sizeDelta": [800, 600]}},
  "components": [{"type": "Image", "fields": {"color": "#ffffff"}}],
  "children": [
    {"name": "Title", "transform": {"type": "RectTransform", "fields": {"anchoredPosition": [0, 200], "sizeDelta": [700, 80]}},
     "components": [{"type": "Text", "fields": {"fontSize": 40}}]},
    {"name": "Btn", "transform": {"type": "RectTransform", "fields": {"anchoredPosition": [0, -200], "sizeDelta": [300, 120]}},
     "components": [{"type": "Image"}, {"type": "Button"}]}
  ]}]})";

class LuaUITest : public bindtest::BinderTest {
 protected:
  void SetUp() override {
    eng::ui::RegisterUIComponents();
    eng::ui::Screen::ResetForTests();
    eng::ui::DOTween::ResetForTests();
    eng::ui::EventSystem::Input::Clear();
    std::filesystem::create_directories(dir.path() / "Prefab");
    std::ofstream(dir.path() / "Prefab" / "Panel.prefab") << kPanel;
    eng::Resources::SetRoot(dir.str());
    lua::OpenEngine(binder);
    lua::OpenEngineExtras(binder);
    lua::OpenEngineUI(binder);
    Run(R"(
      canvas = GameObject.NewUI('Canvas')
      canvas:AddComponent('Canvas')
      canvas:AddComponent('GraphicRaycaster')
      GameObject.New('EventSystem'):AddComponent('EventSystem')
    )");
  }
  void TearDown() override {
    engine.DestroyAll();
    eng::ui::DOTween::ResetForTests();
    eng::Resources::ResetForTests();
  }
  testsupport::TempDir dir{"lua_ui"};
  eng::Engine engine;
  testsupport::LogCapture log;
};

TEST_F(LuaUITest, ScriptsBuildAScreenFromATemplateAndAnswerATap) {
  Run(R"(
    local panel = Object.Instantiate(Resources.Load('Prefab/Panel'), canvas.transform)
    assert(panel.name == 'Panel(Clone)')
    local title = panel.transform:Find('Title'):GetComponent('Text')
    title.text = 'Hello <color=red>world</color>'
    title.alignment = TextAnchor.MiddleCenter
    assert(title.fontSize == 40 and title.preferredWidth > 100)
    local img = panel:GetComponent('Image')
    img.type = Image.Type.Filled
    img.fillMethod = Image.FillMethod.Horizontal
    img.fillAmount = 0.25
    img.color = Color.New and Color.New(1, 0, 0, 1) or {r = 1, g = 0, b = 0, a = 1}
    local rt = panel.transform
    assert(rt.sizeDelta.x == 800)
    rt.anchoredPosition = {x = 10, y = 20}
    assert(rt.anchoredPosition.y == 20)
    clicks = 0
    local btn = panel.transform:Find('Btn'):GetComponent('Button')
    btn.onClick:AddListener(function() clicks = clicks + 1 end)
    assert(panel:GetComponent('Graphic') == img)
  )");
  engine.Step(1.0 / 60);
  // The button: 200 below the panel's centre, the panel 20 above the screen's centre.
  eng::ui::EventSystem::Input::Press({540 + 10, 960 - 20 + 200});
  eng::ui::EventSystem::Input::Release({540 + 10, 960 - 20 + 200});
  engine.Step(1.0 / 60);
  EXPECT_EQ(Eval("clicks").AsInt(), 1);
  auto img = eng::GameObject::Find("Panel(Clone)")->GetComponent<eng::ui::Image>();
  EXPECT_FLOAT_EQ(img->fillAmount(), 0.25f);
  EXPECT_EQ(img->type(), eng::ui::ImageType::Filled);
  Run("local btn = GameObject.Find('Panel(Clone)/Btn'):GetComponent('Button'); btn.onClick:RemoveAllListeners(); btn:Press()");
  EXPECT_EQ(Eval("clicks").AsInt(), 1);
}

TEST_F(LuaUITest, ScriptTweensAndSequencesRunOnTheFrameClock) {
  Run(R"(
    local go = GameObject.NewUI('Fader', canvas.transform)
    img = go:AddComponent('Image')
    done = {}
    img:DOFade(0, 1):SetEase(Ease.Linear):OnComplete(function() done[#done + 1] = 'fade' end)
    local s = DOTween.Sequence()
    s:Append(go.transform:DOScale(2, 0.5):SetEase(Ease.Linear)):AppendCallback(function() done[#done + 1] = 'scaled' end)
    s:Append(go.transform:DOAnchorPosX(100, 0.5))
    s:SetId('intro')
    value = 0
    DOTween.To(function() return value end, function(v) value = v end, 10, 2):SetEase(Ease.Linear):SetDelay(1)
  )");
  for (int i = 0; i < 30; ++i) engine.Step(1.0 / 60);
  EXPECT_NEAR(Eval("img.color.a").AsDouble(), 0.5, 0.02);
  EXPECT_NEAR(Eval("img.transform.localScale.x").AsDouble(), 2, 1e-4);
  EXPECT_EQ(Eval("done[1]").AsText(), "scaled");
  EXPECT_TRUE(Eval("DOTween.IsTweening('intro')").AsBool());
  for (int i = 0; i < 40; ++i) engine.Step(1.0 / 60);
  EXPECT_EQ(Eval("done[2]").AsText(), "fade");
  EXPECT_FALSE(Eval("DOTween.IsTweening('intro')").AsBool());
  EXPECT_NEAR(Eval("value").AsDouble(), 10 * (70 / 60.0 - 1) / 2, 0.1);
  EXPECT_EQ(Eval("DOTween.Kill(img.transform)").AsInt(), 0);
}

TEST_F(LuaUITest, AScrollViewIsMovedFromScripts) {
  Run(R"(
    local root = GameObject.NewUI('Scroll', canvas.transform)
    root.transform.sizeDelta = {x = 600, y = 400}
    scroll = root:AddComponent('ScrollRect')
    local content = GameObject.NewUI('Content', root.transform)
    local ct = content.transform
    ct.anchorMin = {x = 0, y = 1}; ct.anchorMax = {x = 1, y = 1}; ct.pivot = {x = 0.5, y = 1}
    ct.sizeDelta = {x = 0, y = 2400}
    scroll.content = ct
    scroll.viewport = root.transform
    scroll.horizontal = false
    moved = 0
    scroll.onValueChanged:AddListener(function(pos) moved = moved + 1; last = pos.y end)
    scroll.verticalNormalizedPosition = 0.5
    assert(math.abs(ct.anchoredPosition.y - 1000) < 0.01, ct.anchoredPosition.y)
  )");
  engine.Step(1.0 / 60);
  engine.Step(1.0 / 60);
  EXPECT_GE(Eval("moved").AsInt(), 1);
  EXPECT_NEAR(Eval("last").AsDouble(), 0.5, 1e-3);
}

}  // namespace
