// The SDK's value objects. They are engine objects so that they travel in event arguments and
// reach the scripts as themselves.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/object.h"

namespace pemvo {

// An error of the SDK: a code text ("network", "timeout", "banned"...) and a message. The SDK hands
// callbacks a null error when nothing went wrong.
class PemvoError final : public eng::Object {
 public:
  PemvoError(std::string code, std::string message) : code_(std::move(code)), message_(std::move(message)) {}
  std::string_view TypeName() const override { return "PemvoError"; }
  static std::shared_ptr<PemvoError> Make(std::string code, std::string message) {
    return std::make_shared<PemvoError>(std::move(code), std::move(message));
  }
  bool IsNone() const { return code_.empty(); }
  bool IsOccurred() const { return !code_.empty(); }
  const std::string& GetCode() const { return code_; }
  const std::string& GetMessage() const { return message_; }
  // "PEMVO-<code>": the code a player reads to support.
  std::string GetReadableUniqueCode() const { return "PEMVO-" + code_; }
  std::string ToString() const { return code_ + ": " + message_; }

 private:
  std::string code_, message_;
};
using PemvoErrorPtr = std::shared_ptr<PemvoError>;
// True when `e` reports an error (null and IsNone are no error).
inline bool Failed(const PemvoErrorPtr& e) { return e && e->IsOccurred(); }

// A moment as the publisher's servers tell it: Unix seconds, shown in the fixed zone UTC-5.
class PemvoEasternStandardTime final : public eng::Object {
 public:
  explicit PemvoEasternStandardTime(int64_t timestamp) : Timestamp(timestamp) {}
  std::string_view TypeName() const override { return "PemvoEasternStandardTime"; }
  static std::shared_ptr<PemvoEasternStandardTime> Make(int64_t t) { return std::make_shared<PemvoEasternStandardTime>(t); }
  int64_t Timestamp;
  // "yyyy-MM-dd HH:mm:ss" in UTC-5.
  std::string ToString() const;
};
using TimePtr = std::shared_ptr<PemvoEasternStandardTime>;

class PemvoTimePeriod final : public eng::Object {
 public:
  std::string_view TypeName() const override { return "PemvoTimePeriod"; }
  TimePtr StartAt;  // none: open
  TimePtr EndAt;
};

class PemvoGameMaintenance final : public eng::Object {
 public:
  std::string_view TypeName() const override { return "PemvoGameMaintenance"; }
  std::string State;  // "1": maintenance
  std::shared_ptr<PemvoTimePeriod> TimePeriod = std::make_shared<PemvoTimePeriod>();
  std::string Message;  // the notice's text, may be empty
};

// One remote configuration document: its raw JSON text and its maintenance record.
class PemvoPrimaryAppConf final : public eng::Object {
 public:
  PemvoPrimaryAppConf(std::string name, std::string raw, std::shared_ptr<PemvoGameMaintenance> maintenance)
      : name_(std::move(name)), raw_(std::move(raw)), maintenance_(std::move(maintenance)) {}
  std::string_view TypeName() const override { return "PemvoPrimaryAppConf"; }
  const std::string& GetName() const { return name_; }
  const std::string& GetRawString() const { return raw_; }
  std::shared_ptr<PemvoGameMaintenance> GetMaintenance() const { return maintenance_; }

 private:
  std::string name_, raw_;
  std::shared_ptr<PemvoGameMaintenance> maintenance_;
};
using AppConfPtr = std::shared_ptr<PemvoPrimaryAppConf>;

// The cached copy handed out when the service could not be reached; appconf is none when there
// was no usable copy.
class PemvoPrimaryAppConfBackup final : public eng::Object {
 public:
  std::string_view TypeName() const override { return "PemvoPrimaryAppConfBackup"; }
  AppConfPtr appconf;
};
using BackupPtr = std::shared_ptr<PemvoPrimaryAppConfBackup>;

enum class PemvoLoginType : int32_t { Guest = 1, GooglePlus = 2, Facebook = 4, Apple = 9, PemvoAccount = 11 };

// The signed-in account. The access token and the user id are the player's secrets: ToString and
// the SDK's log lines show a masked user id only.
class PemvoSession final : public eng::Object {
 public:
  PemvoSession(std::string userId, std::string token, PemvoLoginType type)
      : userId_(std::move(userId)), token_(std::move(token)), type_(type) {}
  std::string_view TypeName() const override { return "PemvoSession"; }
  const std::string& GetUserId() const { return userId_; }
  const std::string& GetAccessToken() const { return token_; }
  PemvoLoginType GetLoginType() const { return type_; }
  // The authorisation profiles: the login types this account is bound to.
  std::vector<PemvoLoginType> GetAuthorizationProfiles() const { return {type_}; }
  std::string ToString() const;
  static std::string Mask(const std::string& userId);

  // The current session (none before a login).
  static std::shared_ptr<PemvoSession> Current();
  static void SetCurrent(std::shared_ptr<PemvoSession> s);

 private:
  std::string userId_, token_;
  PemvoLoginType type_;
};
using SessionPtr = std::shared_ptr<PemvoSession>;

class PemvoGameCharacter final : public eng::Object {
 public:
  PemvoGameCharacter(std::string id, std::string name, std::string level)
      : Id(std::move(id)), Name(std::move(name)), Level(std::move(level)) {}
  std::string_view TypeName() const override { return "PemvoGameCharacter"; }
  std::string Id, Name, Level;
};

class PemvoGameServer final : public eng::Object {
 public:
  PemvoGameServer(int32_t id, std::string lineId) : Id(id), LineId(std::move(lineId)) {}
  std::string_view TypeName() const override { return "PemvoGameServer"; }
  int32_t Id;
  std::string LineId;
};

}  // namespace pemvo
