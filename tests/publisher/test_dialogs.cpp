// The agreement and rating flows: server settings → dialogs shown → outcome, through the real
// templates of the sample content and the dev server.
#include "publisher/AgreementSigningBehaviour.h"
#include "publisher/AppRatingBehaviour.h"
#include "publisher_fixture.h"
#include "sdk/publisher/PemvoDialog.h"

namespace pubtest {
namespace {

using V = pemvo::PemvoAgreementSigningStatusValue;

class Dialogs : public PublisherTest {
 protected:
  void SetUp() override {
    StartHub();
    Frames(3);
    agreement = app::GameManager::Instance()->AgreementCompt();
    rating = app::GameManager::Instance()->AppRatingCompt();
    ASSERT_NE(agreement, nullptr);
    ASSERT_NE(rating, nullptr);
    // A session, as after the quick login.
    app::PemvoSDKMgr::Instance()->GetTavrin()->QuickLogin(app::PemvoSDKListener::Instance());
    ASSERT_TRUE(Until([] { return pemvo::PemvoSession::Current() != nullptr; }));
  }
  std::shared_ptr<pemvo::PemvoDialogBehaviour> B(const std::shared_ptr<eng::GameObject>& go) {
    return go ? go->GetComponent<pemvo::PemvoDialogBehaviour>() : nullptr;
  }
  bool Showing(const std::shared_ptr<eng::GameObject>& go) { return go && go->activeSelf() && B(go) && B(go)->isShowing(); }
  std::shared_ptr<pemvo::PemvoAgreementSigningUI> UI() {
    return app::PemvoSDKMgr::Instance()->GetTavrin()->GetPreparedAgreementSigningUI();
  }

  std::shared_ptr<app::AgreementSigningBehaviour> agreement;
  std::shared_ptr<app::AppRatingBehaviour> rating;
};

TEST_F(Dialogs, TheDialogsComeFromTheTemplatesAndStartHidden) {
  for (auto d : {agreement->agreementSigningEasyDialog, agreement->agreementsDialog, agreement->agreementsDisagreeDialog,
                 agreement->agreementsDisagreeConfirmDialog, rating->appRatingMinimizedDialog, rating->appRatingStandardDialog,
                 rating->appRatingStandardPraiseDialog, rating->appRatingStandardNegativeDialog,
                 rating->appRatingStandardNegativeSubmitDialog, rating->appRatingStandardNegativeSubmitSuccessDialog}) {
    ASSERT_NE(d, nullptr) << log.Joined();
    EXPECT_FALSE(d->activeSelf()) << d->name();
    EXPECT_EQ(d->transform().parent()->gameObject()->name(), "UI_RootPemvo");
  }
  EXPECT_EQ(agreement->agreementSigningEasyDialog->name(), "AgreementSigningDialogYellowG(Clone)");
  EXPECT_NE(agreement->agreementSigningEasyDialog->transform().Find("AgreeButton"), nullptr);
}

// With the UI manager's canvas for them in the scene, the dialogs are built on it.
class DialogsOnTheCanvas : public PublisherTest {};
TEST_F(DialogsOnTheCanvas, TheDialogsGoUnderTheUIManagersRootForThem) {
  auto canvas = eng::GameObject::Create("CanvasPemvoUI");
  StartHub();
  Frames(3);
  auto agreement = app::GameManager::Instance()->AgreementCompt();
  auto rating = app::GameManager::Instance()->AppRatingCompt();
  ASSERT_NE(agreement, nullptr);
  ASSERT_NE(rating, nullptr);
  for (auto d : {agreement->agreementSigningEasyDialog, rating->appRatingStandardDialog}) {
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->transform().parent()->gameObject(), canvas.get()) << d->name();
  }
  EXPECT_EQ(eng::GameObject::Find("UI_RootPemvo"), nullptr);
}

TEST_F(Dialogs, InitViewPreparesOnce) {
  agreement->InitView();
  auto module = agreement->agreementSigning;
  ASSERT_NE(module, nullptr);
  agreement->InitView();
  EXPECT_EQ(agreement->preparedCount(), 1);
  EXPECT_EQ(agreement->agreementSigning, module);
  for (const char* label : {"CustomAgreementSigningAgreeDialog OnPrepared", "CustomAgreementSigningListDialog OnPrepared",
                            "CustomAgreementSignedDisagreeDialog OnPrepared", "CustomAgreementSignedDisagreeConfirmDialog OnPrepared"})
    EXPECT_EQ(log.Count(label), 1) << label;
  EXPECT_EQ(UI()->headerTitle, "AgreementSigning");

  rating->InitView();
  rating->InitView();
  auto i18n = app::PemvoSDKMgr::Instance()->GetTavrin()->GetPreparedI18N();
  EXPECT_EQ(i18n->entries().size(), 3u);
  EXPECT_EQ(rating->appRatingUI->headerTitle, "游戏评分");
  EXPECT_EQ(rating->appRatingUI->language, "en");
  EXPECT_NE(rating->appRatingUI->standard, nullptr);
  rating->InitI18NForIOS();
  EXPECT_EQ(i18n->entries().size(), 6u);
  EXPECT_EQ(i18n->entries()[3], (std::pair<std::string, std::string>{"58230408695", "en"}));
}

// Server settings → dialog shown → the player's answer → outcome.
TEST_F(Dialogs, AgreementFlows) {
  agreement->InitView();
  Frames(2);
  struct Case {
    const char* name;
    const char* agreements;       // agreements.json
    int request;                  // 0 asap, 1 kindly, 2 custom (InformIfMatch "asap")
    bool dialog;                  // the informing dialog is shown
    int answer;                   // 1 agree, -1 close, 0 none
    V status;                     // what the callback logs (after the answer)
  };
  const char* twoNew = R"({"inform":"asap","agreements":[{"id":"terms","version":3,"title":"Terms"},{"id":"privacy","version":2}]})";
  const char* kindlyPostponed = R"({"inform":"kindly","postponed":true,"agreements":[{"id":"terms","version":7}]})";
  const Case cases[] = {
      {"asap, agreed", twoNew, 0, true, 1, V::Signed},
      {"asap again: already signed", twoNew, 0, false, 0, V::Signed},
      {"a new version: closed without agreeing", R"({"agreements":[{"id":"terms","version":4}]})", 0, true, -1, V::ShouldRenew},
      {"no agreements", R"({"agreements":[]})", 0, false, 0, V::NoConfiguration},
      {"custom request, the service wants kindly", R"({"inform":"kindly","agreements":[{"id":"terms","version":5}]})", 2, false, 0,
       V::NotNeedRequest},
      {"kindly, postponed", kindlyPostponed, 1, false, 0, V::ShouldRenewButPostponed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sdk->SetDocument("agreements", c.agreements);
    log.Clear();
    if (c.request == 0) agreement->OnRequestStatusAsapClick();
    else if (c.request == 1) agreement->OnRequestStatusKindlyClick();
    else agreement->OnRequestStatusCustomClick();
    const std::string expect = std::string("status.Value:") + pemvo::StatusName(c.status);
    if (c.dialog) {
      ASSERT_TRUE(Until([&] { return Showing(agreement->agreementSigningEasyDialog); }));
      EXPECT_TRUE(log.Contains("CustomAgreementSigningAgreeDialog OnShow"));
      EXPECT_FALSE(B(agreement->agreementSigningEasyDialog)->items.empty());
      if (c.answer > 0) B(agreement->agreementSigningEasyDialog)->Confirm();
      else agreement->agreementSigningEasyDialog->SendMessage("OnCancel");
      EXPECT_FALSE(agreement->agreementSigningEasyDialog->activeSelf());
      EXPECT_TRUE(log.Contains("CustomAgreementSigningAgreeDialog OnDismiss"));
    }
    ASSERT_TRUE(Until([&] { return log.Contains(expect); })) << log.Joined();
    EXPECT_FALSE(Showing(agreement->agreementSigningEasyDialog));
  }
}

TEST_F(Dialogs, KindlyRenewalSetsIsAgreeingEachTime) {
  agreement->InitView();
  sdk->SetDocument("agreements", R"({"inform":"kindly","agreements":[{"id":"terms","version":9}]})");
  for (int round = 0; round < 2; ++round) {
    agreement->OnRequestStatusKindlyClick();
    EXPECT_FALSE(agreement->isAgreeing);  // reset at the start of each request
    ASSERT_TRUE(Until([&] { return agreement->isAgreeing; }));
    EXPECT_TRUE(Showing(agreement->agreementSigningEasyDialog));
    B(agreement->agreementSigningEasyDialog)->Cancel();
  }
  // Nothing to renew: "进游戏".
  sdk->SetDocument("agreements", R"({"agreements":[]})");
  agreement->OnRequestStatusKindlyClick();
  ASSERT_TRUE(Until([&] { return log.Contains("进游戏"); }));
  EXPECT_FALSE(agreement->isAgreeing);
}

TEST_F(Dialogs, WithdrawingQuitsTheAppOnlyWhenConfirmed) {
  agreement->InitView();
  sdk->SetDocument("agreements", R"({"agreements":[{"id":"terms","version":1}]})");
  struct Case {
    const char* name;
    int steps;  // 0: keep at the first dialog, 1: withdraw then cancel, 2: withdraw and confirm
    bool quits;
  };
  for (const Case& c : {Case{"kept", 0, false}, Case{"cancelled at the confirmation", 1, false}, Case{"confirmed", 2, true}}) {
    SCOPED_TRACE(c.name);
    eng::Application::ResetForTests();
    eng::Application::SetPersistentDataPath(dir.str() + "/data");
    agreement->OnRequestAgreementSignedClick();
    ASSERT_TRUE(Until([&] { return Showing(agreement->agreementsDisagreeDialog); }));
    if (c.steps == 0) {
      B(agreement->agreementsDisagreeDialog)->Cancel();
    } else {
      B(agreement->agreementsDisagreeDialog)->Confirm();
      ASSERT_TRUE(Showing(agreement->agreementsDisagreeConfirmDialog));
      if (c.steps == 1) B(agreement->agreementsDisagreeConfirmDialog)->Cancel();
      else B(agreement->agreementsDisagreeConfirmDialog)->Confirm();
    }
    Until([&] { return eng::Application::quitRequested(); }, c.quits ? 10 : 0.3);
    EXPECT_EQ(eng::Application::quitRequested(), c.quits);
  }
  // After the withdrawal the service reports HasDisagreed; an error never quits.
  sdk->SetSwitchSpec("agreements=fail", nullptr);
  eng::Application::ResetForTests();
  agreement->OnRequestAgreementSignedClick();
  Until([] { return false; }, 0.3);
  EXPECT_FALSE(eng::Application::quitRequested());
}

TEST_F(Dialogs, TheListAndTheAssignedAgreements) {
  agreement->InitView();
  agreement->OnRequestAgreementSettingClick();
  ASSERT_TRUE(Until([&] { return Showing(agreement->agreementsDialog); }));
  EXPECT_EQ(B(agreement->agreementsDialog)->items, (std::vector<std::string>{"Terms of Service", "Privacy Policy"}));
  B(agreement->agreementsDialog)->Cancel();
  pemvo::AgreementList got;
  UI()->RequestAssignedAgreements([&](pemvo::PemvoErrorPtr, pemvo::AgreementList l) { got = std::move(l); });
  ASSERT_TRUE(Until([&] { return got.size() == 2; }));
  EXPECT_EQ(got[0]->Id, "terms");
  EXPECT_EQ(got[0]->Version, 3);
}

// Server rating mode → dialogs → outcome.
TEST_F(Dialogs, RatingFlows) {
  rating->InitView();
  Frames(2);
  auto listener = rating->MakeRequestReviewListener();
  auto request = [&] { app::PemvoSDKMgr::Instance()->GetTavrin()->GetPreparedAppRating()->RequestReview(listener); };
  auto& ui = rating->appRatingUI;

  // Minimized: rated, then left.
  sdk->SetDocument("rating", R"({"mode":"minimized"})");
  request();
  ASSERT_TRUE(Until([&] { return Showing(rating->appRatingMinimizedDialog); }));
  EXPECT_EQ(ui->minimized->title, "Enjoying the stories? Rate us!");
  ui->minimized->Confirm(5);
  ASSERT_TRUE(Until([&] { return log.Contains("简化模式 成功进入评分。"); }));
  EXPECT_EQ(sdk->ratings(), std::vector<std::string>{"5:"});
  log.Clear();
  request();
  ASSERT_TRUE(Until([&] { return Showing(rating->appRatingMinimizedDialog); }));
  ui->minimized->Cancel();
  ASSERT_TRUE(Until([&] { return log.Contains("[QA AppRating] User Cancel。"); }));
  EXPECT_EQ(sdk->ratings().size(), 1u);

  // Standard, praise: the store page opens.
  sdk->SetDocument("rating", R"({"mode":"standard","praiseFrom":4,"storeUrl":"https://store.example.org/app"})");
  request();
  ASSERT_TRUE(Until([&] { return Showing(rating->appRatingStandardDialog); }));
  ui->standard->Confirm(4);
  ASSERT_TRUE(Showing(rating->appRatingStandardPraiseDialog));
  ui->praise->Confirm();
  EXPECT_EQ(eng::Application::OpenedUrls(), std::vector<std::string>{"https://store.example.org/app"});

  // Standard, negative with feedback.
  request();
  ASSERT_TRUE(Until([&] { return Showing(rating->appRatingStandardDialog); }));
  ui->standard->Confirm(2);
  ASSERT_TRUE(Showing(rating->appRatingStandardNegativeDialog));
  ui->negative->Confirm();
  ASSERT_TRUE(Showing(rating->appRatingStandardNegativeSubmitDialog));
  ui->negativeSubmit->input = "more dragons, please";
  ui->negativeSubmit->Confirm();
  ASSERT_TRUE(Until([&] { return Showing(rating->appRatingStandardNegativeSubmitSuccessDialog); }));
  ui->negativeSubmitSuccess->Confirm();
  EXPECT_EQ(sdk->ratings().back(), "2:more dragons, please");

  // Disabled, and an error.
  sdk->SetDocument("rating", R"({"mode":"disable"})");
  request();
  ASSERT_TRUE(Until([&] { return log.Contains("评分功能被关闭，研发不需要处理。"); }));
  sdk->SetSwitchSpec("rating=wrong", nullptr);
  request();
  ASSERT_TRUE(Until([&] { return log.Contains("请求评分失败:PEMVO-bad_answer"); }));
}

TEST_F(Dialogs, AMissingTemplateLeavesItsDialogUnbuilt) {
  script::ResouseManager::ResetForTests();
  eng::Resources::ResetForTests();
  eng::Resources::SetRoot(dir.str() + "/empty-resources");
  auto go = eng::GameObject::Create("other");
  auto a = go->AddComponent<app::AgreementSigningBehaviour>();
  EXPECT_EQ(a->agreementSigningEasyDialog, nullptr);
  EXPECT_TRUE(log.Contains("publisher dialog template Export/AgreementSigning/AgreementSigningDialogYellowG is missing"));
  a->InitView();
  sdk->SetDocument("agreements", R"({"agreements":[{"id":"terms","version":11}]})");
  a->OnRequestStatusAsapClick();
  // The SDK cannot inform without its dialog: the request reports the error, nothing crashes.
  EXPECT_TRUE(Until([&] { return log.Contains("status.Value:"); }));
}

}  // namespace
}  // namespace pubtest
