// The UI shell's names as scripts reach them, through the shell's binding list: the UI manager's
// roots and dialogs, the prompt, MsgData and the built-in texts.
#include <gtest/gtest.h>

#include "lua/binder/binder.h"
#include "shell/lua/ShellBindings.h"
#include "tests/ui/ui_shell_fixture.h"

namespace {

class UILua : public uishelltest::UIShellTest {
 protected:
  UILua() { RegisterShellBindings(binder.state()); }
  eng::ValueArray Run(const std::string& code) {
    eng::ValueArray out;
    std::string err;
    EXPECT_TRUE(binder.Run(code, "test", &out, &err)) << err;
    return out;
  }
  lua::Binder binder;
};

TEST_F(UILua, ScriptsOpenDialogsAndPromptsByTheirNames) {
  Run(R"(
    assert(Multiple.GetTextByKey('confirm') == 'Confirm')
    assert(Multiple.GetTextByKey('nothing') == '')
    assert(Multiple.Inited == true)
    local ui = CSUIManager.Instance
    assert(ui.UI_Root.gameObject.name == 'Canvas')
    assert(ui.UI_RootUp.gameObject.name == 'CanvasSys')
    assert(ui.UI_RootPemvo.gameObject.name == 'CanvasPemvoUI')
    assert(ui.UI_Cam ~= nil)
    pressed = 0
    ui:OpenOKDialog('Saved.', function() pressed = pressed + 1 end, 'notice', 'confirm')
    local dialog = ui.UI_RootUp:GetChild(0).gameObject:GetComponent('MessageDialog')
    assert(dialog.text_msg.text == 'Saved.')
    assert(dialog.text_title.text == 'Infomation')
    assert(dialog.data.MsgType == 1)
    dialog:OKBtnClick()
    assert(pressed == 1)
    ui:OpenConfirCancleDialog('Quit?', nil, function() pressed = pressed + 10 end, 'notice', 'quit', 'Cancel')
    local two = ui.UI_RootUp:GetChild(0).gameObject:GetComponent('MessageDialog')
    assert(two.text_confire.text == 'Quit')
    two.btn_cancle:Press()
    assert(pressed == 11)
    local d = MsgData.New()
    d.titleKey = 'weihu_title'; d.msgKey = 'Body'; d.MsgType = 2
    assert(d.MsgType == 2 and d.titleKey == 'weihu_title')
    SysPrompt.ShowSysPrompt('Hello')
    ui:OpenUI('Prefab/MessageDialog', '', {1, 'two'})
  )");
  Step(2);
  Run(R"(
    local ui = CSUIManager.Instance
    assert(#ui.ls_AllOpenUI == 1)
    assert(ui.ls_AllOpenUI[1].UIname == 'Prefab/MessageDialog')
    assert(ui.ls_AllOpenUI[1].UIparams[2] == 'two')
    assert(SysPrompt.sysObj ~= nil)
    SysPrompt.HideSysPrompt()
    ui:CloseUI('Prefab/MessageDialog')
    local conf = AppConfiguration.New()
    conf.rawJson = '{}'
    local m = GameMaintenance.New()
    m.state = '1'
    m['end'] = MaintenanceTime.New(1000 + 120, 'soon')
    conf.gameMaintenance = m
    ui:RefreshWeiHu(conf, 1000)
    assert(ui.weihu ~= nil and ui.weihu.isWeiHu)
    assert(ui.weihu.text_cdTime.text:find('2m'))
    ui:CloseWeiHu()
    assert(ui.weihuObj == nil)
  )");
}

}  // namespace
