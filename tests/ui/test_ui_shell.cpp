// The UI manager, the dialogs and the built-in texts, with the sample app's templates.
#include <gtest/gtest.h>

#include "device/Util.h"
#include "engine/time.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "tests/ui/ui_shell_fixture.h"

namespace {

using ui::CSUIManager;
using ui::MessageDialog;
using ui::Multiple;
using uishelltest::UIShellTest;

TEST(Multiple, TheSecondVariantOfEachKey) {
  Multiple::ResetForTests();
  EXPECT_EQ(Multiple::GetTextByKey("confirm"), "");  // before the table is filled
  Multiple::InitValueDic();
  EXPECT_EQ(Multiple::GetTextByKey("confirm"), "Confirm");
  EXPECT_EQ(Multiple::GetTextByKey("notice"), "Infomation");
  EXPECT_EQ(Multiple::GetTextByKey("download_ask"),
            " New version detected, update size  <color=red>{0}</color>.It is recommended to update in Wi-Fi environment.");
  EXPECT_EQ(Multiple::GetTextByKey("Cancel"), "Cancel");
  EXPECT_EQ(Multiple::GetTextByKey("cancel"), "");  // keys are case-sensitive
  EXPECT_EQ(Multiple::GetTextByKey("nope"), "");
  EXPECT_EQ(Multiple::valueDic.size(), 34u);
  Multiple::valueDic["confirm"] = "changed|changed";
  Multiple::InitValueDic();  // a second call changes nothing
  EXPECT_EQ(Multiple::GetTextByKey("confirm"), "changed");
  EXPECT_NE(Multiple::GetTextByKey("weihu_defult").find("\n《KYN》 Team"), std::string::npos);
  Multiple::ResetForTests();
}

// ---- screens ----

class UIManager : public UIShellTest {
 protected:
  UIManager() {
    // A screen template in the resource folder: Prefab/Lobby.
    lobby = eng::ObjectTemplate::FromJson(R"({"objects": [{"name": "Lobby", "transform": {"type": "RectTransform",
        "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
        "components": [{"type": "Image", "fields": {"color": "#336699"}}]}]})",
                                          "Prefab/Lobby");
  }
  int Count(const std::string& name) {
    int n = 0;
    for (int i = 0; i < manager->UI_Root->childCount(); ++i)
      if (manager->UI_Root->GetChild(i)->gameObject()->name() == name) ++n;
    return n;
  }
  std::shared_ptr<eng::ObjectTemplate> lobby;
};

TEST_F(UIManager, FindsItsRootsAndKeepsThemAcrossScenes) {
  ASSERT_NE(manager->UI_Root, nullptr);
  EXPECT_EQ(manager->UI_Root->gameObject()->name(), "Canvas");
  EXPECT_EQ(manager->UI_RootUp->gameObject()->name(), "CanvasSys");
  EXPECT_EQ(manager->UI_RootPemvo->gameObject()->name(), "CanvasPemvoUI");
  ASSERT_NE(manager->UI_Cam, nullptr);
  EXPECT_EQ(manager->UI_Cam->TypeName(), "Camera");
  EXPECT_EQ(CSUIManager::Instance(), manager);
  scenes->AddDocument("Empty", R"({"objects": []})");
  engine.scenes().LoadScene("Empty");
  Step();
  EXPECT_TRUE(manager->UI_Root->IsAlive());
  EXPECT_NE(eng::GameObject::Find("EventSystem"), nullptr);
}

TEST_F(UIManager, ScreensOpenAtTheEndOfTheFrameOncePerName) {
  // Screens from the resource folder's templates (the message dialog's serves here).
  manager->OpenUI("Prefab/MessageDialog", "", {eng::Value(7)});
  manager->OpenUI("Prefab/MessageDialog", "", {});  // still pending: a second request
  EXPECT_EQ(Count("MessageDialog"), 0);
  Step();
  EXPECT_EQ(Count("MessageDialog"), 2);
  ASSERT_EQ(manager->ls_AllOpenUI.size(), 2u);
  EXPECT_TRUE(manager->ls_StackOpenUI.empty());
  // The most recent request is created first.
  EXPECT_TRUE(manager->ls_AllOpenUI[0].UIparams.empty());
  EXPECT_EQ(manager->ls_AllOpenUI[1].UIparams.at(0), eng::Value(7));
  manager->OpenUI("Prefab/MessageDialog", "", {});  // open already: nothing
  Step();
  EXPECT_EQ(Count("MessageDialog"), 2);

  manager->CloseUI("Prefab/Nothing");  // never opened: nothing
  manager->CloseUI("Prefab/MessageDialog");
  Step();
  EXPECT_EQ(Count("MessageDialog"), 1);
  EXPECT_EQ(manager->ls_AllOpenUI.size(), 1u);
  manager->OpenUI("Prefab/Missing", "", {});  // no template: nothing, no entry
  manager->OpenUI("", "", {});
  Step();
  EXPECT_EQ(manager->ls_AllOpenUI.size(), 1u);
}

TEST_F(UIManager, AddChildNamesTheCopyAfterItsTemplateAndResetsItsPlacement) {
  auto parent = manager->UI_Root->gameObject()->self();
  auto copy = manager->AddChild(parent, lobby, 5);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name(), "Lobby");
  EXPECT_EQ(copy->transform().parent(), manager->UI_Root.get());
  EXPECT_EQ(copy->transform().localPosition(), (eng::Vector3{0, 0, 0}));
  EXPECT_TRUE(copy->activeSelf());
  auto loose = manager->AddChild(nullptr, lobby, 0);
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(loose->transform().parent(), nullptr);
  EXPECT_EQ(manager->AddChild(parent, nullptr, 0), nullptr);
}

TEST_F(UIManager, TheMaskDarkensWhatIsBehindAndCoversATallScreen) {
  auto parent = manager->UI_RootUp->gameObject()->self();
  auto plain = eng::ui::CreateUIObject("Plain", &parent->transform());
  int taps = 0;
  manager->SetUIToMessageMask(plain, 0.6f, [&] { ++taps; });
  auto* mask = plain->transform().GetChild(0);
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->gameObject()->name(), "mask");
  auto img = mask->gameObject()->GetComponent<eng::ui::Image>();
  EXPECT_EQ(img->color(), (eng::Color{0, 0, 0, 0.6f}));
  EXPECT_EQ(eng::ui::RectOf(*mask->gameObject())->sizeDelta(), (eng::Vector2{1080, 1920}));
  Step();
  Tap(30, 30);
  EXPECT_EQ(taps, 1);

  // An object with an image of its own is recoloured and resized instead.
  auto withImage = eng::ui::CreateUIObject("WithImage", &parent->transform());
  withImage->AddComponent<eng::ui::Image>()->SetColor({1, 0, 0, 1});
  manager->SetUIToMessageMask(withImage, 0.5f, nullptr);
  EXPECT_EQ(withImage->transform().childCount(), 0);
  EXPECT_EQ(withImage->GetComponent<eng::ui::Image>()->color(), (eng::Color{0, 0, 0, 0.5f}));
  EXPECT_NE(withImage->GetComponent<eng::ui::Button>(), nullptr);

  // On a long phone the canvas is taller than the reference: the dark area covers all of it.
  eng::ui::Screen::SetResolution(1080, 2400);
  Step();
  auto tall = eng::ui::CreateUIObject("Tall", &parent->transform());
  manager->SetUIToMessageMask(tall, 0.5f, nullptr);
  EXPECT_EQ(eng::ui::RectOf(*tall->transform().GetChild(0)->gameObject())->sizeDelta(), (eng::Vector2{1080, 2400}));
}

// ---- dialogs ----

class Dialogs : public UIShellTest {
 protected:
  std::shared_ptr<MessageDialog> OnlyDialog() {
    auto* sys = manager->UI_RootUp.get();
    for (int i = sys->childCount() - 1; i >= 0; --i)
      if (auto d = sys->GetChild(i)->gameObject()->GetComponent<MessageDialog>()) return d;
    return nullptr;
  }
  static bool Shown(const std::shared_ptr<eng::ui::Button>& b) { return b && b->gameObject()->activeSelf(); }
};

TEST_F(Dialogs, AnOKDialogShowsOneButtonLabelledFromTheTexts) {
  struct Case {
    const char* key;
    const char* label;
  };
  for (const Case& c : {Case{"", "Confirm"}, Case{"no_such_key", "Confirm"}, Case{"try", "Try again"}}) {
    manager->OpenOKDialog("Connection error, please check your local network.", nullptr, "Network_errorTitle", c.key, "quit");
    auto d = OnlyDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(Shown(d->btn_ok));
    EXPECT_FALSE(Shown(d->btn_confire));
    EXPECT_FALSE(Shown(d->btn_cancle));
    EXPECT_EQ(d->text_ok->text(), c.label) << c.key;
    EXPECT_EQ(d->text_title->text(), "Network error");
    EXPECT_EQ(d->text_msg->text(), "Connection error, please check your local network.");
    eng::Object::DestroyImmediate(d->gameObjectPtr());
  }
}

TEST_F(Dialogs, AConfirmCancelDialogFallsBackToTheFixedKeys) {
  manager->OpenConfirCancleDialog("Download it now?", nullptr, nullptr, "", "", "");
  auto d = OnlyDialog();
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(Shown(d->btn_ok));
  EXPECT_TRUE(Shown(d->btn_confire));
  EXPECT_TRUE(Shown(d->btn_cancle));
  EXPECT_EQ(d->text_confire->text(), "Confirm");
  EXPECT_EQ(d->text_cancle->text(), "Cancel");
  EXPECT_EQ(d->text_title->text(), "Infomation");
  EXPECT_EQ(d->data.MsgType, 2);
}

TEST_F(Dialogs, ATapOnConfirmRunsItOnceAndTheDialogIsGoneInThatFrame) {
  int confirmed = 0, cancelled = 0;
  auto behind = eng::ui::CreateUIObject("Behind", &manager->UI_Root->transform());
  eng::ui::RectOf(*behind)->SetSizeDelta({1080, 1920});
  behind->AddComponent<eng::ui::Image>();
  int behindTaps = 0;
  behind->AddComponent<eng::ui::Button>()->onClick.AddListener([&] { ++behindTaps; });
  manager->OpenConfirCancleDialog("Update now?", [&] { ++confirmed; }, [&] { ++cancelled; }, "UpdateNotice", "confirm", "Cancel");
  auto d = OnlyDialog();
  ASSERT_NE(d, nullptr);
  Step();  // its first frame: the dark mask goes behind it
  ASSERT_EQ(d->gameObject()->transform().GetChild(0)->gameObject()->name(), "mask");
  Tap(60, 60);  // the dark area: nothing behind is reached
  EXPECT_EQ(behindTaps, 0);
  EXPECT_EQ(confirmed + cancelled, 0);
  auto go = d->gameObjectPtr();
  const eng::Vector2 at = CentreOf(*d->btn_confire->gameObject());
  eng::ui::EventSystem::Input::Press(at);
  eng::ui::EventSystem::Input::Release(at);
  Step();
  EXPECT_EQ(confirmed, 1);
  EXPECT_EQ(cancelled, 0);
  EXPECT_FALSE(go->IsAlive());
  EXPECT_EQ(OnlyDialog(), nullptr);
}

// ---- the maintenance notice ----

class Maintenance : public UIShellTest {
 protected:
  Maintenance() {
    CSUIManager::SetHooks({[this] { ++reloads; }, [this](const std::string& url) { opened.push_back(url); }});
    app::GameEvent::RegisterEvent("test", app::GameEventType::Weihu_finish, [this](const eng::ValueArray&) { ++finished; });
  }
  static ui::AppConfiguration Conf(std::string raw, std::string state, std::optional<int64_t> start, std::optional<int64_t> end) {
    ui::AppConfiguration c;
    c.rawJson = std::move(raw);
    c.gameMaintenance.state = std::move(state);
    if (start) c.gameMaintenance.start = ui::MaintenanceTime{*start, "2024-05-01 10:00"};
    if (end) c.gameMaintenance.end = ui::MaintenanceTime{*end, "2024-05-01 12:00"};
    return c;
  }
  int reloads = 0, finished = 0;
  std::vector<std::string> opened;
};

TEST_F(Maintenance, TheNoticeCountsDownAndIsReusedByLaterRefreshes) {
  const int64_t now = 1'714'560'000;
  manager->RefreshWeiHu(Conf(R"({"Update": {"maintainItemNum": 3}})", "1", now - 100, now + 3725), now);
  auto notice = manager->weihu;
  ASSERT_NE(notice, nullptr);
  ASSERT_NE(manager->weihuObj, nullptr);
  EXPECT_TRUE(notice->isWeiHu);
  EXPECT_EQ(notice->text_title->text(), "Notification");
  EXPECT_EQ(notice->text_confire->text(), "Refresh");
  EXPECT_EQ(notice->text_cancle->text(), "FaceBook");
  // No "Messages" in the configuration: the default text.
  EXPECT_EQ(notice->text_msg->text(), Multiple::GetTextByKey("weihu_defult"));
  EXPECT_EQ(notice->text_cdTime->text(), "Maintenance countdown: <color=green>1H2m5s</color>");
  EXPECT_GT(app::PemvoSDKConfig::WeihuOpenDialogTime, -1);

  // A second refresh reuses the notice; a configured format is filled with the period.
  manager->RefreshWeiHu(Conf(R"({"Update": {"maintainItemNum": "3"}, "Messages": {"content": {"maintain": "From {0} to {1}, {2} fixes."}}})",
                             "1", now - 100, now + 60),
                        now);
  EXPECT_EQ(manager->weihu, notice);
  EXPECT_EQ(manager->UI_RootUp->childCount(), 1);
  EXPECT_EQ(notice->text_msg->text(), "From 2024-05-01 10:00 to 2024-05-01 12:00, 3 fixes.");

  // The buttons run their actions and leave the notice open.
  notice->ConfireBtnClick();
  notice->CancleBtnClick();
  EXPECT_EQ(reloads, 1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], CSUIManager::SocialPageUrl);
  EXPECT_TRUE(log.LineContains("open facebook"));
  EXPECT_TRUE(notice->IsAlive());

  // Time runs out: "--", and the configuration is asked for again, once.
  Step(62, 1.0);
  EXPECT_FALSE(notice->isWeiHu);
  EXPECT_EQ(notice->text_cdTime->text(), "Maintenance countdown: <color=green>--</color>");
  EXPECT_EQ(reloads, 2);
  Step(5);
  EXPECT_EQ(reloads, 2);
}

TEST_F(Maintenance, AWindowThatEndedClosesTheNoticeAndSaysSo) {
  const int64_t now = 1'714'560'000;
  manager->RefreshWeiHu(Conf("{}", "1", now - 7200, now - 10), now);
  EXPECT_EQ(manager->weihu, nullptr);
  EXPECT_EQ(manager->weihuObj, nullptr);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(manager->UI_RootUp->childCount(), 0);
  EXPECT_GT(app::PemvoSDKConfig::WeihuEndTime, -1);
  // No start time: counts down to the end.
  manager->RefreshWeiHu(Conf("{not json", "1", std::nullopt, now + 59), now);
  ASSERT_NE(manager->weihu, nullptr);
  EXPECT_EQ(manager->weihu->text_cdTime->text(), "Maintenance countdown: <color=green>59s</color>");
  // Maintenance off: closes.
  manager->RefreshWeiHu(Conf("{}", "0", now - 10, now + 10), now);
  EXPECT_EQ(manager->weihu, nullptr);
  EXPECT_EQ(finished, 2);
}

// ---- the prompt ----

TEST_F(UIShellTest, APromptIsReusedAndGoesFiveSecondsAfterItWasLastShown) {
  ui::SysPrompt::ShowSysPrompt("Saved");
  ui::SysPrompt::ShowSysPrompt("Twice in one frame");  // before the first one's first frame: a second prompt
  EXPECT_EQ(manager->UI_RootUp->childCount(), 2);
  for (int i = manager->UI_RootUp->childCount() - 1; i >= 1; --i)
    eng::Object::DestroyImmediate(manager->UI_RootUp->GetChild(i)->gameObject()->self());
  Step();
  auto prompt = ui::SysPrompt::sysObj.lock();
  ASSERT_NE(prompt, nullptr);
  Step(180);  // three seconds
  ui::SysPrompt::ShowSysPrompt("Shown again");
  EXPECT_EQ(manager->UI_RootUp->childCount(), 1);
  EXPECT_EQ(prompt->GetComponent<ui::SysPrompt>()->text->text(), "Shown again");
  Step(240);  // four more: still there, five since it was last shown are not over
  EXPECT_TRUE(prompt->IsAlive());
  Step(80);
  EXPECT_FALSE(prompt->IsAlive());
  EXPECT_EQ(ui::SysPrompt::sysObj.lock(), nullptr);
  ui::SysPrompt::ShowSysPrompt("Hide me");
  Step();
  ui::SysPrompt::HideSysPrompt();
  EXPECT_EQ(manager->UI_RootUp->childCount(), 0);
}

}  // namespace
