#include "sdk/publisher/PemvoVuskybrid.h"

#include "sdk/publisher/PemvoRuntime.h"
#include "sdk/publisher/PemvoSDKRunningTimeConfig.h"
#include "sdk/publisher/Tavrin.h"

namespace pemvo {
namespace {
bool gImageLoader = false;

std::string Query() {
  Tavrin* t = Tavrin::Active();
  auto s = PemvoSession::Current();
  return "?gameId=" + UrlEncode(t ? t->GameId() : std::string()) + "&userId=" + UrlEncode(s ? s->GetUserId() : "");
}
std::string Token() {
  auto s = PemvoSession::Current();
  return s ? s->GetAccessToken() : std::string();
}
}  // namespace

void PemvoImageLoaderHelper::InitImageLoader() { gImageLoader = true; }
bool PemvoImageLoaderHelper::IsInitialized() { return gImageLoader; }
void PemvoImageLoaderHelper::ResetForTests() { gImageLoader = false; }

PemvoVuskybrid::~PemvoVuskybrid() = default;

void PemvoVuskybrid::SetUnreadMessageCountDelegate(UnreadDelegate d) {
  unread_ = std::move(d);
  if (unread_ && notifications_) RefreshUnread();
}

void PemvoVuskybrid::SetNotificationsEnabledInGame(bool on) {
  notifications_ = on;
  if (on && unread_) RefreshUnread();
}

void PemvoVuskybrid::RefreshUnread() {
  if (polling_) return;
  polling_ = true;
  Poll(generation_);
}

void PemvoVuskybrid::Poll(int generation) {
  auto self = std::static_pointer_cast<PemvoVuskybrid>(shared_from_this());
  Runtime::Get().Get(
      "/sdk/support/unread" + Query(),
      [self, generation](const HttpAnswer& a) {
        if (generation != self->generation_) {
          self->polling_ = false;
          return;
        }
        if (a.ok && a.json.HasMember("unread") && a.json["unread"].IsInt()) {
          if (self->unread_ && self->notifications_) self->unread_(a.json["unread"].GetInt());
        } else {
          Runtime::Info("support: the unread count is not available (" + a.error + ")");
        }
        if (!self->unread_ || !self->notifications_) {
          self->polling_ = false;
          return;
        }
        Runtime::Get().After(PemvoSDKRunningTimeConfig::SUPPORT_POLL_SECONDS, [self, generation] {
          if (generation != self->generation_) {
            self->polling_ = false;
            return;
          }
          self->Poll(generation);
        });
      },
      Token());
}

void PemvoVuskybrid::ShowPanel(PanelResult onResult) {
  auto self = std::static_pointer_cast<PemvoVuskybrid>(shared_from_this());
  Runtime::Get().Post(
      "/sdk/support/panel" + Query(), "{}",
      [self, onResult = std::move(onResult)](const HttpAnswer& a) {
        if (!a.ok) {
          if (onResult) onResult(a.ToError());
          return;
        }
        Runtime::Info("support panel opened");
        if (self->unread_ && self->notifications_) self->unread_(0);
        if (onResult) onResult(nullptr);
      },
      Token());
}

}  // namespace pemvo
