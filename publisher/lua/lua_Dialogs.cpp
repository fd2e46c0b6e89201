// AgreementSigningBehaviour and AppRatingBehaviour for scripts: their fields, requests and mode
// reactions.
#include "lua/binder/binder.h"
#include "lua/engine/lua_engine.h"
#include "publisher/AgreementSigningBehaviour.h"
#include "publisher/AppRatingBehaviour.h"
#include "publisher/PemvoSDKMgr.h"
#include "publisher/lua/PublisherBindings.h"

namespace shell_lua {

void OpenAgreementSigningBehaviour(lua::Binder& binder) {
  using A = app::AgreementSigningBehaviour;
  binder.Class<A>("AgreementSigningBehaviour")
      .Base<eng::Behaviour>()
      .Method<&A::CreateObj>("CreateObj")
      .Method<&A::DismissAllDialogAtLoad>("DismissAllDialogAtLoad")
      .Method<&A::OnBindUI>("OnBindUI")
      .Method<&A::InitView>("InitView")
      .Method<&A::OnRequestStatusCustomClick>("OnRequestStatusCustomClick")
      .Method<&A::OnRequestStatusAsapClick>("OnRequestStatusAsapClick")
      .Method<&A::OnRequestStatusKindlyClick>("OnRequestStatusKindlyClick")
      .Method<&A::OnRequestAgreementSettingClick>("OnRequestAgreementSettingClick")
      .Method<&A::OnRequestAgreements>("OnRequestAgreements")
      .Method<&A::OnRequestAgreementSignedClick>("OnRequestAgreementSignedClick")
      .Method<[](A& a) { return a.GetHeaderTitle(); }>("GetHeaderTitle")
      .Property<&A::agreementSigning>("agreementSigning")
      .Property<&A::agreementSigningEasyDialog>("agreementSigningEasyDialog")
      .Property<&A::agreementsDialog>("agreementsDialog")
      .Property<&A::agreementsDisagreeDialog>("agreementsDisagreeDialog")
      .Property<&A::agreementsDisagreeConfirmDialog>("agreementsDisagreeConfirmDialog")
      .Property<&A::isInit>("isInit")
      .Property<&A::isAgreeing>("isAgreeing");
  lua::RegisterComponentType("AgreementSigningBehaviour", [] { return std::make_shared<A>(); });
}

void OpenAppRatingBehaviour(lua::Binder& binder) {
  using R = app::AppRatingBehaviour;
  binder.Class<R>("AppRatingBehaviour")
      .Base<eng::Behaviour>()
      .Method<&R::CreateObj>("CreateObj")
      .Method<&R::OnBindUI>("OnBindUI")
      .Method<&R::InitView>("InitView")
      .Method<&R::InitI18N>("InitI18N")
      .Method<&R::InitI18NForAndroid>("InitI18NForAndroid")
      .Method<&R::InitI18NForEditor>("InitI18NForEditor")
      .Method<&R::InitI18NForIOS>("InitI18NForIOS")
      .Method<&R::OnStandardModeEnabledImpl>("OnStandardModeEnabledImpl")
      .Method<&R::OnMinimizedModeEnabledImpl>("OnMinimizedModeEnabledImpl")
      .Method<&R::OnDisabledImpl>("OnDisabledImpl")
      .Method<&R::OnErrorImpl>("OnErrorImpl")
      .Method<[](R& r) { return r.GetHeaderTitle(); }>("GetHeaderTitle")
      // Asks the SDK for the rating mode with a listener whose answers go to the mode reactions.
      .Method<[](R& r) {
        app::PemvoSDKMgr::Instance()->GetTavrin()->GetPreparedAppRating()->RequestReview(r.MakeRequestReviewListener());
      }>("RequestReview")
      .Property<&R::appRatingMinimizedDialog>("appRatingMinimizedDialog")
      .Property<&R::appRatingStandardDialog>("appRatingStandardDialog")
      .Property<&R::appRatingStandardPraiseDialog>("appRatingStandardPraiseDialog")
      .Property<&R::appRatingStandardNegativeDialog>("appRatingStandardNegativeDialog")
      .Property<&R::appRatingStandardNegativeSubmitDialog>("appRatingStandardNegativeSubmitDialog")
      .Property<&R::appRatingStandardNegativeSubmitSuccessDialog>("appRatingStandardNegativeSubmitSuccessDialog")
      .Property<&R::appRating>("appRating")
      .Property<&R::appRatingUI>("appRatingUI")
      .Property<&R::isInit>("isInit");
  lua::RegisterComponentType("AppRatingBehaviour", [] { return std::make_shared<R>(); });
}

}  // namespace shell_lua
