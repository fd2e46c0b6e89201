/*
 * Reads two JSON documents through the same small helpers and turns them into static
 * configuration. ApplyRemoteConfig writes PemvoSDKConfig member by member, skipping what it can't
 * use, and ChooseLoginServer then reads those fields, so it must run afterwards. ReadLoginAddress
 * is stricter: it changes no configuration and returns either a complete LoginAddress or none.
 * ApplyLoginAddress copies such a result into GameConfig. InMaintenance and FormatTemplate depend
 * on their arguments alone.
 */
#include "shell/RemoteConfig.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <charconv>

#include "core/AppConfig.h"
#include "core/GameConfig.h"
#include "core/PemvoSDKConfig.h"
#include "device/Util.h"
#include "engine/log.h"
#include "engine/text.h"

namespace app {
namespace {

using Value = rapidjson::Value;

// Numbers are kept as strings, so a version written as 1.10 stays "1.10" and doesn't become 1.1.
// The iterative flag keeps deep nesting off the call stack. The error is written only on failure,
// and whether the root is an object is left to the caller.
bool Parse(std::string_view text, rapidjson::Document& doc, std::string& error) {
  doc.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag>(text.data(), text.size());
  if (doc.HasParseError()) {
    error = "does not parse at offset " + std::to_string(doc.GetErrorOffset()) + ": " +
            rapidjson::GetParseError_En(doc.GetParseError());
    return false;
  }
  return true;
}

// The text form of a value: a string's content (numbers are kept as strings), true/false, and
// compact JSON for an object or array; null is the empty text.
std::string TextOf(const Value& v) {
  if (v.IsString()) return std::string(v.GetString(), v.GetStringLength());
  if (v.IsBool()) return v.GetBool() ? "true" : "false";
  if (v.IsNull()) return std::string();
  // Numbers inside were stored as strings, so they come out quoted: {"a":1} becomes {"a":"1"}.
  // Code that parses this text again gets the same string values.
  rapidjson::StringBuffer sb;
  rapidjson::Writer<rapidjson::StringBuffer> w(sb);
  v.Accept(w);
  return sb.GetString();
}

// Gives null both for a missing key and for a value that isn't an object, so lists with odd
// entries can be walked without a check. The pointer is valid only while its document lives.
const Value* Member(const Value& obj, const char* key) {
  if (!obj.IsObject()) return nullptr;
  auto it = obj.FindMember(key);
  return it == obj.MemberEnd() ? nullptr : &it->value;
}

// A scalar member's text; none when absent (or an object/array, which is logged).
std::optional<std::string> Text(const Value& obj, const char* key, const char* where) {
  const Value* v = Member(obj, key);
  if (!v) return std::nullopt;
  if (v->IsObject() || v->IsArray()) {
    eng::Log::Error(std::string(where) + ": \"" + key + "\" is not a value; ignored");
    return std::nullopt;
  }
  // A JSON null gets here and gives an empty text, so it clears the target, whereas an absent key
  // leaves it alone.
  return TextOf(*v);
}

// A 1 anywhere counts: "1" and "10" are on, "0" is off, and so is "true", which holds no 1.
bool HasOne(const std::string& s) { return s.find('1') != std::string::npos; }

// An object member; none when absent, logged when it is of another form.
const Value* Object(const Value& obj, const char* key, const char* where) {
  const Value* v = Member(obj, key);
  if (v && !v->IsObject()) {
    eng::Log::Error(std::string(where) + ": \"" + key + "\" is not an object; ignored");
    return nullptr;
  }
  return v;
}
// Works like Object: an absent key is silent, any other form, null included, is logged, and both
// give null.
const Value* Array(const Value& obj, const char* key, const char* where) {
  const Value* v = Member(obj, key);
  if (v && !v->IsArray()) {
    eng::Log::Error(std::string(where) + ": \"" + key + "\" is not an array; ignored");
    return nullptr;
  }
  return v;
}

// A text that can't be read as a time becomes none here, so the exception doesn't stop the rest of
// the configuration.
std::optional<int64_t> Seconds(const std::string& text) {
  try {
    return device::Util::InitFromStringToLocal(text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// An absent or null member gives the fallback; a present but unusable one is an error. As numbers
// are kept as strings, 12 and "12" read alike.
std::optional<int32_t> Int(const Value& obj, const char* key, int32_t fallback, std::string* error) {
  const Value* v = Member(obj, key);
  if (!v || v->IsNull()) return fallback;
  if (!v->IsString()) {
    if (error) *error = std::string("\"") + key + "\" is not an integer";
    return std::nullopt;
  }
  std::string_view s(v->GetString(), v->GetStringLength());
  int32_t out = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  // The whole text must be used up, so "12a", "1.5" and an empty text fail, as does 2147483648,
  // which is out of range.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) {
    if (error) *error = std::string("\"") + key + "\" is not a 32-bit integer";
    return std::nullopt;
  }
  return out;
}

}  // namespace

bool ApplyRemoteConfig(std::string_view rawJson, int64_t now, std::string_view lastLoginId) {
  constexpr const char* kWhere = "remote configuration";
  rapidjson::Document doc;
  std::string error;
  // A text that parses but isn't an object leaves the error empty, which selects the other wording
  // of the log line.
  if (!Parse(rawJson, doc, error) || !doc.IsObject()) {
    eng::Log::Error(std::string(kWhere) + (error.empty() ? " is not a JSON object" : " " + error) + "; nothing of it is applied");
    return false;
  }
  const Value& root = doc;

  // The white list: the first entry whose non-empty "userList" is the stored id.
  bool whiteListed = false;
  const Value* loginBox = Object(root, "LoginBox", kWhere);
  if (loginBox) {
    if (const Value* list = Array(*loginBox, "whiteList", kWhere)) {
      for (const Value& entry : list->GetArray()) {
        const auto user = Member(entry, "userList") ? Text(entry, "userList", kWhere) : std::nullopt;
        if (!user) {
          eng::Log::Error(std::string(kWhere) + ": a \"whiteList\" entry has no \"userList\"; skipped");
          continue;
        }
        // Both sides must be non-empty; otherwise an empty entry would match a user with no stored
        // id.
        if (!user->empty() && !lastLoginId.empty() && *user == lastLoginId) {
          whiteListed = true;
          break;
        }
      }
    }
  }

  if (const Value* ad = Object(root, "Ad", kWhere))
    if (auto open = Text(*ad, "isOpen", kWhere)) PemvoSDKConfig::ADOpen = HasOne(*open);

  if (loginBox) {
    // ShowLoginNotice is touched only when the switch holds a 1 and both times can be read.
    if (auto pop = Text(*loginBox, "showLoginPop", kWhere); pop && HasOne(*pop)) {
      const auto start = Text(*loginBox, "startTime", kWhere);
      const auto end = Text(*loginBox, "endTime", kWhere);
      const auto s = start ? Seconds(*start) : std::nullopt;
      const auto e = end ? Seconds(*end) : std::nullopt;
      // The end is exclusive: with a start of 100 and an end of 200, the notice shows at 100 and
      // 199 but not at 200.
      if (s && e) PemvoSDKConfig::ShowLoginNotice = *s <= now && now < *e;
      else eng::Log::Error(std::string(kWhere) + ": the login notice's \"startTime\" and \"endTime\" are not both times; the notice is left as it was");
    }
  }

  if (const Value* messages = Object(root, "Messages", kWhere)) {
    if (const Value* content = Object(*messages, "content", kWhere)) {
      if (auto login = Text(*content, "login", kWhere)) PemvoSDKConfig::LoginNotice = *login;
      if (auto force = Text(*content, "forceUpdate", kWhere)) PemvoSDKConfig::ForceVersionNotice = *force;
    }
  }
  if (loginBox)
    if (auto force = Text(*loginBox, "forceVersion", kWhere)) PemvoSDKConfig::ForceVersion = *force;

  if (const Value* update = Object(root, "Update", kWhere)) {
    if (auto google = Text(*update, "googleUrl", kWhere)) PemvoSDKConfig::ForceGoogleUrl = *google;
    if (auto apple = Text(*update, "appleUrl", kWhere)) PemvoSDKConfig::ForceAppleUrl = *apple;
  }

  if (const Value* servers = Array(root, "LoginServer", kWhere)) {
    for (const Value& entry : servers->GetArray()) {
      const auto host = Member(entry, "host") ? Text(entry, "host", kWhere) : std::nullopt;
      if (!host) {
        eng::Log::Error(std::string(kWhere) + ": a \"LoginServer\" entry has no \"host\"; skipped");
        continue;
      }
      // Each non-empty host overwrites the one before, so the last in the list is used. An empty
      // host leaves the address as it was.
      if (!host->empty()) PemvoSDKConfig::officalServerUrl = "https://" + *host;
    }
  }

  if (const Value* review = Object(root, "ReviewCheck", kWhere)) {
    if (auto open = Text(*review, "isOpen", kWhere)) PemvoSDKConfig::openReview = HasOne(*open);
    if (auto version = Text(*review, "version", kWhere)) PemvoSDKConfig::openReviewVersion = *version;
    if (auto server = Text(*review, "server", kWhere)) PemvoSDKConfig::reviewServerUrl = "https://" + *server;
  }
  return whiteListed;
}

std::string ChooseLoginServer(std::string_view appVersion) {
  // The versions are compared as text, so "1.2" and "1.2.0" are different.
  if (PemvoSDKConfig::openReview && PemvoSDKConfig::openReviewVersion == appVersion) return PemvoSDKConfig::reviewServerUrl;
  return PemvoSDKConfig::officalServerUrl;
}

bool InMaintenance(std::string_view state, const std::optional<int64_t>& startAt, const std::optional<int64_t>& endAt,
                   bool whiteListed, int64_t now) {
  if (state != "1" || whiteListed) return false;
  // If either time is missing the period counts as open, and maintenance lasts for as long as the
  // state is "1".
  if (!startAt || !endAt) return true;
  return *startAt <= now && now < *endAt;
}

std::string FormatTemplate(std::string_view templ, int32_t value) {
  // Every "{0}" is replaced: "a/{0}/" with 12 gives "a/12/". A template without one comes back
  // unchanged.
  return eng::ReplaceAll(std::string(templ), "{0}", std::to_string(value));
}

// Works in three steps: the top-level keys give the defaults, a matching version entry under
// "custom" replaces the addresses and the review flag, and that flag then picks which pair of
// versions is used.
std::optional<LoginAddress> ReadLoginAddress(std::string_view text, std::string_view osDir, std::string_view appVersion,
                                             std::string* error) {
  auto fail = [&](std::string why) -> std::optional<LoginAddress> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  rapidjson::Document doc;
  std::string why;
  if (!Parse(text, doc, why)) return fail("the answer " + why);
  if (!doc.IsObject()) return fail("the answer is not a JSON object");
  const Value& root = doc;
  LoginAddress a;
  // An absent "msg" stays empty and so counts as a refusal; on refusal the caller gets the
  // server's own message as the error.
  if (const Value* msg = Member(root, "msg")) a.msg = TextOf(*msg);
  if (a.msg != "success") {
    if (error) *error = a.msg;
    return std::nullopt;
  }
  if (const Value* v = Member(root, "loginUrl")) a.loginUrl = TextOf(*v);
  if (const Value* v = Member(root, "cdnUrl")) a.cdnTemplate = TextOf(*v);
  // Each read runs only if the one before succeeded, so testing the last result covers all four
  // and why still describes the first failure. The fallback of -1 marks a hot-fix version that
  // wasn't given.
  const auto configVersion = Int(root, "configVersion", 0, &why);
  const auto reviewConfigVersion = configVersion ? Int(root, "reviewConfigVersion", 0, &why) : std::nullopt;
  const auto hotFixVersion = reviewConfigVersion ? Int(root, "hotFixVersion", -1, &why) : std::nullopt;
  const auto reviewHotFixVersion = hotFixVersion ? Int(root, "reviewHotFixVersion", -1, &why) : std::nullopt;
  if (!reviewHotFixVersion) return fail("the answer's " + why);

  // Platform entries, then their version entries: the first version entry of a platform entry
  // that matches; a later matching platform entry wins.
  if (const Value* custom = Member(root, "custom"); custom && !custom->IsNull()) {
    rapidjson::Document platforms;
    // "custom" may be JSON packed in a string or a plain array. TextOf turns both into text, so
    // one parse serves for either; the inner "custom" is handled the same way.
    const std::string platformsText = TextOf(*custom);
    const bool none = eng::TrimAsciiSpace(platformsText).empty();  // an empty text: no overrides
    if (!none && !Parse(platformsText, platforms, why)) return fail("the answer's \"custom\" " + why);
    if (!none && platforms.IsArray()) {
      for (const Value& p : platforms.GetArray()) {
        const Value* os = Member(p, "os");
        if (!os || TextOf(*os) != osDir) continue;
        const Value* versionsText = Member(p, "custom");
        if (!versionsText) return fail("a \"custom\" entry of " + std::string(osDir) + " has no \"custom\" versions");
        rapidjson::Document versions;
        if (!Parse(TextOf(*versionsText), versions, why))
          return fail("the \"custom\" versions of " + std::string(osDir) + " " + why);
        if (!versions.IsArray()) continue;
        for (const Value& v : versions.GetArray()) {
          const Value* version = Member(v, "version");
          // The app version only has to occur within the entry's text: "1.2.0,1.2.1" matches
          // 1.2.1, and an app version of "1.2" would match it as well.
          if (!version || TextOf(*version).find(appVersion) == std::string::npos) continue;
          // All four keys are checked before any is copied, so an entry is never half applied. A
          // null value passes and counts as empty text.
          const Value* keys[4] = {Member(v, "loginUrl"), Member(v, "cdnUrl"), Member(v, "hotFix"), Member(v, "review")};
          for (const Value* k : keys)
            if (!k) return fail("the version entry " + TextOf(*version) + " of " + std::string(osDir) + " lacks a key");
          a.loginUrl = TextOf(*keys[0]);
          a.cdnTemplate = TextOf(*keys[1]);
          a.hotfixTemplate = TextOf(*keys[2]);
          a.review = TextOf(*keys[3]);
          break;
        }
      }
    }
  }

  if (HasOne(a.review)) {
    a.configVersion = *reviewConfigVersion;
    // Without a hot-fix version the configuration version stands in: 12 and -1 give 12 for both,
    // while 12 and 15 stay apart.
    a.hotfixVersion = *reviewHotFixVersion == -1 ? *reviewConfigVersion : *reviewHotFixVersion;
  } else {
    a.configVersion = *configVersion;
    a.hotfixVersion = *hotFixVersion == -1 ? *configVersion : *hotFixVersion;
  }
  return a;
}

void ApplyLoginAddress(const LoginAddress& a, NetType netType) {
  GameConfig::configVersion = a.configVersion;
  GameConfig::HotfixVersion = a.hotfixVersion;
  eng::Log::Info("configVersion: " + std::to_string(a.configVersion) + "  HotfixVersion: " + std::to_string(a.hotfixVersion));
  // An address already in LoginURL is kept only for net_Official_PemvoSDK; with any other netType
  // the answer's address replaces it.
  if (GameConfig::LoginURL.empty() || netType != NetType::net_Official_PemvoSDK) {
    GameConfig::LoginURL = a.loginUrl;
    eng::Log::Info("________________________________________________________conf loginserver null        user defualt  ");
  }
  // The two templates take different numbers, the hot-fix version here and the configuration
  // version for the content address.
  GameConfig::HotfixURL = FormatTemplate(a.hotfixTemplate, a.hotfixVersion);
  GameConfig::CdnResUrl = FormatTemplate(a.cdnTemplate, a.configVersion);
  // No slash is put before the platform directory, so the template must end with one: "h/{0}/"
  // with 15 and a directory "x" gives "h/15/x/".
  GameConfig::webAddress = GameConfig::HotfixURL + AppConfig::OsDir() + "/";
}

}  // namespace app
