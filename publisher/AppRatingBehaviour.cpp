#include "publisher/AppRatingBehaviour.h"

#include "engine/log.h"
#include "publisher/PemvoDialogs.h"
#include "publisher/PemvoSDKMgr.h"

namespace app {
namespace {
constexpr const char* kAndroid[3][2] = {{"58230406675", "en"}, {"58230506675", "zh-Hant"}, {"58231706675", "zh-Hans"}};
constexpr const char* kIOS[3][2] = {{"58230408695", "en"}, {"58230508695", "zh-Hant"}, {"58231708695", "zh-Hans"}};
}  // namespace

void AppRatingBehaviour::CreateObj() {
  std::shared_ptr<eng::GameObject>* fields[6] = {
      &appRatingMinimizedDialog,        &appRatingStandardDialog,
      &appRatingStandardPraiseDialog,   &appRatingStandardNegativeDialog,
      &appRatingStandardNegativeSubmitDialog, &appRatingStandardNegativeSubmitSuccessDialog};
  for (int i = 0; i < 6; ++i) *fields[i] = PemvoDialogs::Build(kTemplates[i]);
}

void AppRatingBehaviour::OnBindUI() {
  for (auto* d : {&appRatingMinimizedDialog, &appRatingStandardDialog, &appRatingStandardPraiseDialog,
                  &appRatingStandardNegativeDialog, &appRatingStandardNegativeSubmitDialog,
                  &appRatingStandardNegativeSubmitSuccessDialog})
    if (!eng::IsNull(*d)) (*d)->SetActive(false);
}

void AppRatingBehaviour::AddI18N(const char* const (&entries)[3][2]) {
  auto i18n = PemvoSDKMgr::Instance()->GetTavrin()->GetPreparedI18N();
  for (const auto& e : entries) i18n->Add(e[0], e[1]);
}

void AppRatingBehaviour::InitI18NForAndroid() { AddI18N(kAndroid); }
void AppRatingBehaviour::InitI18NForEditor() { AddI18N(kAndroid); }
void AppRatingBehaviour::InitI18NForIOS() { AddI18N(kIOS); }

void AppRatingBehaviour::InitView() {
  if (isInit) return;
  isInit = true;
  eng::Log::Info("AppRatingBehaviour InitView");
  auto tavrin = PemvoSDKMgr::Instance()->GetTavrin();
  appRating = tavrin->GetPreparedAppRating();
  InitI18NForAndroid();
  auto self = std::static_pointer_cast<AppRatingBehaviour>(shared_from_this());
  tavrin->PrepareAppRatingUI(tavrin->GetPreparedI18N(), self, self, [](pemvo::PemvoErrorPtr) {});
  appRatingUI = tavrin->GetPreparedAppRatingUI();
}

void AppRatingBehaviour::OnMinimizedModeEnabledImpl(std::shared_ptr<pemvo::PemvoMinimizedAppRating> minimizedAppRating) {
  if (!minimizedAppRating) return;
  if (!minimizedResult_) {
    minimizedResult_ = [](pemvo::PemvoErrorPtr error) {
      if (!pemvo::Failed(error)) eng::Log::Info("简化模式 成功进入评分。");
      else eng::Log::Info("[QA AppRating] User Cancel。");
    };
  }
  minimizedAppRating->GoRating(minimizedResult_);
}

void AppRatingBehaviour::OnDisabledImpl(std::shared_ptr<pemvo::PemvoAppRatingStatus>) {
  eng::Log::Info("评分功能被关闭，研发不需要处理。");
}

void AppRatingBehaviour::OnErrorImpl(pemvo::PemvoErrorPtr error) {
  eng::Log::Info("请求评分失败:" + (error ? error->GetReadableUniqueCode() : std::string()));
}

std::shared_ptr<AppRatingBehaviour::AppRatingRequestReviewDemoListener> AppRatingBehaviour::MakeRequestReviewListener() {
  std::weak_ptr<AppRatingBehaviour> self = std::static_pointer_cast<AppRatingBehaviour>(shared_from_this());
  auto with = [self](auto fn) {
    return [self, fn](auto arg) {
      if (auto me = self.lock(); me && !eng::IsNull(me)) ((*me).*fn)(arg);
    };
  };
  return std::make_shared<AppRatingRequestReviewDemoListener>(
      with(&AppRatingBehaviour::OnStandardModeEnabledImpl), with(&AppRatingBehaviour::OnMinimizedModeEnabledImpl),
      with(&AppRatingBehaviour::OnDisabledImpl), with(&AppRatingBehaviour::OnErrorImpl));
}

}  // namespace app
