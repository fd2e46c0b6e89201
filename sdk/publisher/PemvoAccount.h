// Accounts: the quick login (a guest account that the service hands out and the SDK remembers), the
// account guideline with its login scenes, and the check whether the device's publisher account
// is bound.
//
// The remembered account lives in "<persistent>/pemvo/session.json", readable by the owner only
// (0600, written atomically); it holds the user id, the access token and the login type and is
// read back only by the SDK. Neither the token nor the user id is ever logged in the clear.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "sdk/publisher/PemvoListeners.h"

namespace pemvo {

class PemvoAccountLoginResult final : public eng::Object {
 public:
  explicit PemvoAccountLoginResult(bool bound) : bound_(bound) {}
  std::string_view TypeName() const override { return "PemvoAccountLoginResult"; }
  bool HasBound() const { return bound_; }

 private:
  bool bound_;
};

enum class PemvoAccountLoginBehavior : int32_t { Default = 0, Browser = 1 };

// One way of signing in (guest, another provider's account, the publisher's account, Apple).
class PemvoLoginScene final : public eng::Object {
 public:
  using CheckCandidateCallback = std::function<void(PemvoErrorPtr error, std::shared_ptr<PemvoAccountLoginResult> result)>;
  explicit PemvoLoginScene(PemvoLoginType type) : type_(type) {}
  std::string_view TypeName() const override { return "PemvoLoginScene"; }
  PemvoLoginType GetLoginType() const { return type_; }
  void SetBehavior(PemvoAccountLoginBehavior b) { behavior_ = b; }
  PemvoAccountLoginBehavior GetBehavior() const { return behavior_; }
  // Asks the service whether this device's account of this kind is bound (a later frame).
  void CheckCandidate(CheckCandidateCallback onResult);

 private:
  PemvoLoginType type_;
  PemvoAccountLoginBehavior behavior_ = PemvoAccountLoginBehavior::Default;
};

class PemvoAccountLoginScenes final : public eng::Object {
 public:
  std::string_view TypeName() const override { return "PemvoAccountLoginScenes"; }
  std::shared_ptr<PemvoLoginScene> GetGuestLoginScene() { return guest_; }
  std::shared_ptr<PemvoLoginScene> GetGoogleLoginScene() { return google_; }
  std::shared_ptr<PemvoLoginScene> GetFacebookLoginScene() { return facebook_; }
  std::shared_ptr<PemvoLoginScene> GetPemvoAccountLoginScene() { return pemvo_; }
  std::shared_ptr<PemvoLoginScene> GetAppleLoginScene() { return apple_; }

 private:
  std::shared_ptr<PemvoLoginScene> guest_ = std::make_shared<PemvoLoginScene>(PemvoLoginType::Guest);
  std::shared_ptr<PemvoLoginScene> google_ = std::make_shared<PemvoLoginScene>(PemvoLoginType::GooglePlus);
  std::shared_ptr<PemvoLoginScene> facebook_ = std::make_shared<PemvoLoginScene>(PemvoLoginType::Facebook);
  std::shared_ptr<PemvoLoginScene> pemvo_ = std::make_shared<PemvoLoginScene>(PemvoLoginType::PemvoAccount);
  std::shared_ptr<PemvoLoginScene> apple_ = std::make_shared<PemvoLoginScene>(PemvoLoginType::Apple);
};

class PemvoAccountManagementGuideline final : public eng::Object {
 public:
  std::string_view TypeName() const override { return "PemvoAccountManagementGuideline"; }
  std::shared_ptr<PemvoAccountLoginScenes> GetAccountLoginScene() { return scenes_; }
  void SetDelegate(std::shared_ptr<PemvoAccountManagementGuidelineDelegate> d) { delegate_ = std::move(d); }
  std::shared_ptr<PemvoAccountManagementGuidelineDelegate> GetDelegate() const { return delegate_; }
  void SetCompatProxy(std::shared_ptr<PemvoAccountManagerGuidelineCompatProxy> p) { proxy_ = std::move(p); }
  std::shared_ptr<PemvoAccountManagerGuidelineCompatProxy> GetCompatProxy() const { return proxy_; }
  // Tells the delegate that `expired` is no longer valid (the SDK does when the service says so).
  void NotifySessionExpired(SessionPtr expired);

 private:
  std::shared_ptr<PemvoAccountLoginScenes> scenes_ = std::make_shared<PemvoAccountLoginScenes>();
  std::shared_ptr<PemvoAccountManagementGuidelineDelegate> delegate_;
  std::shared_ptr<PemvoAccountManagerGuidelineCompatProxy> proxy_;
};

// The remembered account.
class SessionStore {
 public:
  static std::string Path();
  static SessionPtr Load();
  static bool Save(const PemvoSession& s);
  static void Clear();
};

}  // namespace pemvo
