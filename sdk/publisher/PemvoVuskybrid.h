// Customer support ("Vusk"): the unread-message count of the player's support conversation, asked
// for every SUPPORT_POLL_SECONDS while a callback is set and in-game notifications are on, and the
// support panel (on the desktop: the service records that it was opened, and the count drops to 0).
#pragma once

#include <functional>
#include <memory>

#include "sdk/publisher/PemvoTypes.h"

namespace pemvo {

class PemvoImageLoaderHelper {
 public:
  static void InitImageLoader();
  static bool IsInitialized();
  static void ResetForTests();
};

class PemvoVuskybrid final : public eng::Object {
 public:
  using UnreadDelegate = std::function<void(int32_t count)>;
  using PanelResult = std::function<void(PemvoErrorPtr error)>;
  std::string_view TypeName() const override { return "PemvoVuskybrid"; }
  ~PemvoVuskybrid() override;

  void SetUnreadMessageCountDelegate(UnreadDelegate d);
  void SetNotificationsEnabledInGame(bool on);
  bool NotificationsEnabledInGame() const { return notifications_; }
  void ShowPanel(PanelResult onResult);
  // Asks for the count now (also what the poll does).
  void RefreshUnread();
  void Stop() { ++generation_; }

 private:
  void Poll(int generation);
  UnreadDelegate unread_;
  bool notifications_ = false;
  bool polling_ = false;
  int generation_ = 0;
};

}  // namespace pemvo
