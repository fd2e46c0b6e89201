// The publisher dialogs as the player sees them: the sample templates drawn on the UI manager's
// canvas for them, the SDK's texts in their Text components, and taps through the engine's event
// system giving the flows' outcomes. Also the device bridge's toast shown as the UI shell's prompt.
// With PUBLISHER_DIALOG_SHOTS set to a folder, the agreement and rating dialogs are written there
// as PNG pictures.
#include <cstdlib>
#include <thread>

#include "device/DesktopActivity.h"
#include "device/PemvoNativeUtils.h"
#include "engine/scene_document.h"
#include "engine/ui/event_system.h"
#include "engine/ui/renderer.h"
#include "engine/ui/screen.h"
#include "engine/ui/tween.h"
#include "publisher/AgreementSigningBehaviour.h"
#include "publisher/AppRatingBehaviour.h"
#include "publisher/PemvoDialogView.h"
#include "publisher_fixture.h"
#include "sdk/publisher/PemvoDialog.h"
#include "shell/MainGame.h"
#include "tests/support/ui_probe.h"
#include "ui/Multiple.h"

namespace pubtest {
namespace {

class DrawnDialogs : public PublisherTest {
 protected:
  void SetUp() override {
    app::RegisterAppComponents();  // the UI shell, the engine's UI and the dialogs' view
    eng::ui::Screen::ResetForTests();
    eng::ui::EventSystem::Input::Clear();
    eng::ui::DOTween::ResetForTests();
    ui::Multiple::ResetForTests();
    ui::Multiple::InitValueDic();
    ui::SysPrompt::sysObj.reset();
    scenes = eng::SceneDocumentLoader::Install(*engine);
    scenes->AddDocument("Roots", std::string(R"({"objects": [)") + uiprobe::kRootObjects + "]}");
    engine->scenes().LoadScene("Roots");
    Frame();
    StartHub();
    Frames(3);
    agreement = app::GameManager::Instance()->AgreementCompt();
    rating = app::GameManager::Instance()->AppRatingCompt();
    ASSERT_NE(agreement, nullptr);
    ASSERT_NE(rating, nullptr);
    app::PemvoSDKMgr::Instance()->GetTavrin()->QuickLogin(app::PemvoSDKListener::Instance());
    ASSERT_TRUE(Until([] { return pemvo::PemvoSession::Current() != nullptr; }));
    // The loading screen behind the dialogs, as at start-up.
    auto manager = ui::CSUIManager::Instance();
    ASSERT_NE(manager, nullptr);
    if (auto tmpl = script::ResouseManager::LoadFromRes("Prefab/LoadingUI")) manager->AddChild(manager->UI_Root->gameObject()->self(), tmpl, 0);
  }
  void TearDown() override {
    eng::ui::EventSystem::Input::Clear();
    eng::ui::DOTween::ResetForTests();
    ui::SysPrompt::sysObj.reset();
  }

  static std::string TextOf(const std::shared_ptr<eng::GameObject>& dialog, const char* child) {
    auto* t = dialog ? dialog->transform().Find(child) : nullptr;
    auto text = t && t->gameObject() ? t->gameObject()->GetComponent<eng::ui::Text>() : nullptr;
    return text ? text->text() : "<no text " + std::string(child) + ">";
  }
  static bool Showing(const std::shared_ptr<eng::GameObject>& go) {
    auto b = go ? go->GetComponent<pemvo::PemvoDialogBehaviour>() : nullptr;
    return go && go->activeInHierarchy() && b && b->isShowing();
  }
  // A tap on the centre of a dialog's child (found by its path), through the event system.
  void TapOn(const std::shared_ptr<eng::GameObject>& dialog, const std::string& path) {
    auto* t = dialog->transform().Find(path);
    ASSERT_NE(t, nullptr) << path;
    const eng::Vector3 w = t->position();
    const eng::Vector2 at{w.x, 1920 - w.y};
    eng::ui::EventSystem::Input::Press(at);
    eng::ui::EventSystem::Input::Release(at);
    Frame();
  }
  void Shot(const char* name) {
    const char* dir = std::getenv("PUBLISHER_DIALOG_SHOTS");
    if (!dir) return;
    eng::ui::UIRenderer renderer;
    renderer.Render();
    std::string error;
    EXPECT_TRUE(renderer.WritePng(std::string(dir) + "/" + name + ".png", &error)) << error;
  }

  std::shared_ptr<eng::SceneDocumentLoader> scenes;
  std::shared_ptr<app::AgreementSigningBehaviour> agreement;
  std::shared_ptr<app::AppRatingBehaviour> rating;
};

TEST_F(DrawnDialogs, TheAgreementNoticeShowsItsTextsAndLinksAndItsButtonsAnswer) {
  agreement->InitView();
  const auto& dialog = agreement->agreementSigningEasyDialog;
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->transform().parent()->gameObject()->name(), "CanvasPemvoUI");
  // The sample agreements (two, never signed): Decline leaves them to renew, Agree signs them.
  struct Case {
    const char* button;
    pemvo::PemvoAgreementSigningStatusValue status;
  };
  for (const Case& c : {Case{"DisagreeButton", pemvo::PemvoAgreementSigningStatusValue::ShouldRenew},
                        Case{"AgreeButton", pemvo::PemvoAgreementSigningStatusValue::Signed}}) {
    SCOPED_TRACE(c.button);
    log.Clear();
    agreement->OnRequestStatusAsapClick();
    ASSERT_TRUE(Until([&] { return Showing(dialog); }));
    Frame();
    EXPECT_EQ(TextOf(dialog, "Header"), "AgreementSigning");
    EXPECT_EQ(TextOf(dialog, "Title"), "Please accept our updated agreements");
    EXPECT_EQ(TextOf(dialog, "Content"),
              "By reading on you accept the Terms of Service.\nWe keep your reading progress and nothing you did not give us.");
    auto view = dialog->GetComponent<app::PemvoDialogView>();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->rows().size(), 2u);
    EXPECT_EQ(TextOf(view->rows()[1], "Label"), "Privacy Policy");
    if (c.status == pemvo::PemvoAgreementSigningStatusValue::Signed) {
      Shot("agreement-dialog");
      // A link opens its agreement and leaves the notice up.
      TapOn(dialog, "List/Link1");
      EXPECT_EQ(eng::Application::OpenedUrls(), std::vector<std::string>{"https://stories.example.org/terms"});
      EXPECT_TRUE(Showing(dialog));
    }
    TapOn(dialog, c.button);
    EXPECT_FALSE(dialog->activeSelf());
    const std::string expect = std::string("status.Value:") + pemvo::StatusName(c.status);
    ASSERT_TRUE(Until([&] { return log.Contains(expect); })) << log.Joined();
  }
}

TEST_F(DrawnDialogs, WithdrawingThroughTheDrawnDialogsQuitsTheApp) {
  agreement->InitView();
  agreement->OnRequestAgreementSignedClick();
  ASSERT_TRUE(Until([&] { return Showing(agreement->agreementsDisagreeDialog); }));
  Frame();
  EXPECT_EQ(TextOf(agreement->agreementsDisagreeDialog, "Title"), "Withdraw from the agreements?");
  Shot("agreement-withdraw");
  TapOn(agreement->agreementsDisagreeDialog, "WithdrawButton");
  ASSERT_TRUE(Showing(agreement->agreementsDisagreeConfirmDialog));
  Frame();
  EXPECT_EQ(TextOf(agreement->agreementsDisagreeConfirmDialog, "Content"), "The app will close.");
  Shot("agreement-withdraw-confirm");
  TapOn(agreement->agreementsDisagreeConfirmDialog, "ConfirmButton");
  EXPECT_TRUE(Until([] { return eng::Application::quitRequested(); }));
}

TEST_F(DrawnDialogs, TheRatingDialogsTakeStarsAndButtonsByTaps) {
  rating->InitView();
  Frames(2);
  auto listener = rating->MakeRequestReviewListener();
  auto request = [&] { app::PemvoSDKMgr::Instance()->GetTavrin()->GetPreparedAppRating()->RequestReview(listener); };
  sdk->SetDocument("rating", R"({"mode":"standard","praiseFrom":4,"storeUrl":"https://store.example.org/app"})");

  // Two stars, then the feedback entry and its thanks.
  request();
  ASSERT_TRUE(Until([&] { return Showing(rating->appRatingStandardDialog); }));
  Frame();
  EXPECT_EQ(TextOf(rating->appRatingStandardDialog, "Title"), "Enjoying the stories? Rate us!");
  EXPECT_EQ(TextOf(rating->appRatingStandardDialog, "Header"), "游戏评分");
  Shot("rating-dialog");
  TapOn(rating->appRatingStandardDialog, "Star2");
  ASSERT_TRUE(Showing(rating->appRatingStandardNegativeDialog));
  TapOn(rating->appRatingStandardNegativeDialog, "TellUsButton");
  ASSERT_TRUE(Showing(rating->appRatingStandardNegativeSubmitDialog));
  EXPECT_EQ(TextOf(rating->appRatingStandardNegativeSubmitDialog, "Input/Text"), "What should we do better?");
  Frame();
  Shot("rating-feedback");
  TapOn(rating->appRatingStandardNegativeSubmitDialog, "SendButton");
  ASSERT_TRUE(Until([&] { return Showing(rating->appRatingStandardNegativeSubmitSuccessDialog); }));
  EXPECT_EQ(sdk->ratings(), std::vector<std::string>{"2:"});
  TapOn(rating->appRatingStandardNegativeSubmitSuccessDialog, "OkButton");
  EXPECT_FALSE(Showing(rating->appRatingStandardNegativeSubmitSuccessDialog));

  // Five stars, then the store.
  request();
  ASSERT_TRUE(Until([&] { return Showing(rating->appRatingStandardDialog); }));
  TapOn(rating->appRatingStandardDialog, "Star5");
  ASSERT_TRUE(Showing(rating->appRatingStandardPraiseDialog));
  Frame();
  Shot("rating-praise");
  TapOn(rating->appRatingStandardPraiseDialog, "StoreButton");
  EXPECT_EQ(eng::Application::OpenedUrls(), std::vector<std::string>{"https://store.example.org/app"});
  ASSERT_TRUE(Until([&] { return sdk->ratings().size() == 2; }));
  EXPECT_EQ(sdk->ratings().back(), "5:");

  // The short request: Later is the player's cancel; nothing is rated.
  sdk->SetDocument("rating", R"({"mode":"minimized"})");
  log.Clear();
  request();
  ASSERT_TRUE(Until([&] { return Showing(rating->appRatingMinimizedDialog); }));
  TapOn(rating->appRatingMinimizedDialog, "LaterButton");
  ASSERT_TRUE(Until([&] { return log.Contains("[QA AppRating] User Cancel。"); }));
  EXPECT_EQ(sdk->ratings().size(), 2u);
}

// A toast of the device bridge is a log line and, with the UI shell present, its prompt; a toast
// asked for on another thread shows in the next frame.
TEST_F(DrawnDialogs, AToastIsTheUIShellsPrompt) {
  device::PemvoNativeUtils::ShowToast("Saved to your library");
  EXPECT_TRUE(log.Contains("[toast] Saved to your library"));
  Frame();  // the prompt's first frame
  EXPECT_EQ(uiprobe::Prompt(), "Saved to your library");
  std::thread([] { device::PemvoNativeUtils::ShowToast("From the background"); }).join();
  EXPECT_EQ(uiprobe::Prompt(), "Saved to your library");
  Frame();
  EXPECT_EQ(uiprobe::Prompt(), "From the background");
  // Without the hub's hook the toast is only the log line.
  device::DesktopNativeUtils::toastShown = nullptr;
  ui::SysPrompt::HideSysPrompt();
  device::PemvoNativeUtils::ShowToast("Only logged");
  Frame();
  EXPECT_TRUE(log.Contains("[toast] Only logged"));
  EXPECT_EQ(uiprobe::Prompt(), "");
}

}  // namespace
}  // namespace pubtest
