#include "tools/devserver/sdk_endpoints.h"

#include <httplib.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>
#include <unordered_set>

#include "engine/json_reader.h"
#include "tools/devserver/http_server.h"

namespace devserver {
namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

std::string Dump(const rapidjson::Value& v) {
  rapidjson::StringBuffer sb;
  Writer w(sb);
  v.Accept(w);
  return std::string(sb.GetString(), sb.GetSize());
}

void Json(httplib::Response& res, int status, const std::string& body) {
  res.status = status;
  res.set_content(body, "application/json");
}

void ErrorAnswer(httplib::Response& res, int status, const std::string& code) {
  Json(res, status, "{\"error\":\"" + code + "\"}");
}

// A data file name is letters, digits, '_', '-' and at most one "configs/" folder: no way out of
// the data folder.
bool SafeName(std::string_view name) {
  if (name.rfind("configs/", 0) == 0) name.remove_prefix(8);
  if (name.empty() || name.size() > 64) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
  return true;
}

// Seconds from a number or a "yyyy-MM-dd HH:mm:ss" text in UTC-5; none for null or absent.
std::optional<int64_t> Seconds(const rapidjson::Value& obj, const char* key, bool* bad) {
  auto it = obj.FindMember(key);
  if (it == obj.MemberEnd() || it->value.IsNull()) return std::nullopt;
  if (it->value.IsInt64()) return it->value.GetInt64();
  if (it->value.IsString()) {
    std::tm tm{};
    std::istringstream in(it->value.GetString());
    in >> std::get_time(&tm, "%Y-%m-%d %H:%M:%S");
    if (!in.fail()) return static_cast<int64_t>(timegm(&tm)) + 5 * 3600;
  }
  *bad = true;
  return std::nullopt;
}

std::string RandomToken() {
  static std::mutex m;
  static std::mt19937_64 rng{std::random_device{}()};
  std::lock_guard lock(m);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(rng()),
                static_cast<unsigned long long>(rng()));
  return buf;
}

std::string Bearer(const httplib::Request& req) {
  const std::string h = req.get_header_value("Authorization");
  return h.rfind("Bearer ", 0) == 0 ? h.substr(7) : std::string();
}

}  // namespace

struct SdkEndpoints::Impl {
  std::string dir;
  mutable std::mutex mu;
  std::map<std::string, SdkSwitch> switches;
  std::map<std::string, std::string> documents;  // in-memory replacements
  std::map<std::string, std::string> tokens;     // token -> user id
  int guests = 0;
  std::map<std::string, std::map<std::string, int>> signedVersions;  // user -> agreement -> version
  std::set<std::string> withdrawn;
  std::set<std::string> supportSeen;
  std::unordered_set<std::string> eventIds, logIds;
  std::vector<std::string> eventNames;
  size_t duplicates = 0;
  std::vector<std::string> ratings;
  int panelOpens = 0;

  // The data file `name` (".json" added) as a parsed object; an object with no members when the
  // file is missing; none (with `error`) when it does not parse.
  std::optional<rapidjson::Document> Data(const std::string& name, std::string* error = nullptr) {
    std::string text;
    {
      std::lock_guard lock(mu);
      auto it = documents.find(name);
      if (it != documents.end()) text = it->second;
    }
    if (text.empty()) {
      std::ifstream in(dir + "/" + name + ".json", std::ios::binary);
      if (!in) {
        rapidjson::Document d;
        d.SetObject();
        if (error) *error = "missing";
        return d;
      }
      std::ostringstream s;
      s << in.rdbuf();
      text = s.str();
    }
    rapidjson::Document d;
    std::string why;
    if (!eng::ReadJson(text, d, why) || !d.IsObject()) {
      if (error) *error = "the data file " + name + ".json is not a JSON object";
      return std::nullopt;
    }
    return d;
  }

  bool Flag(const std::string& file, const char* key) {
    auto d = Data(file);
    if (!d || !d->HasMember(key)) return false;
    return (*d)[key].IsBool() && (*d)[key].GetBool();
  }

  SdkSwitch SwitchOf(const std::string& group) {
    std::lock_guard lock(mu);
    auto it = switches.find(group);
    return it == switches.end() ? SdkSwitch{} : it->second;
  }

  // Applies the group's switch; true when the answer was given here.
  bool Switched(const std::string& group, httplib::Response& res, const std::string& wrongBody) {
    const SdkSwitch s = SwitchOf(group);
    if (s.mode == "delay" && s.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(s.delayMs));
    if (s.mode == "fail") {
      ErrorAnswer(res, 500, "server_error");
      return true;
    }
    if (s.mode == "wrong") {
      Json(res, 200, wrongBody);
      return true;
    }
    return false;
  }

  std::string UserOf(const httplib::Request& req) {
    const std::string token = Bearer(req);
    std::lock_guard lock(mu);
    if (auto it = tokens.find(token); it != tokens.end()) return it->second;
    return req.get_param_value("userId");
  }

  // ---- endpoints ----

  void Config(const httplib::Request& req, httplib::Response& res) {
    if (Switched("config", res, "this is not the configuration {")) return;
    const std::string name = req.get_param_value("name");
    if (!SafeName(name)) return ErrorAnswer(res, 400, "bad_name");
    std::string error;
    auto conf = Data("configs/" + name, &error);
    if (!conf) return ErrorAnswer(res, 500, "bad_config_file");
    if (error == "missing") return ErrorAnswer(res, 404, "no_such_config");
    auto m = Data("maintenance");
    auto clock = Data("clock");
    int64_t now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    if (clock && clock->HasMember("serverTime") && (*clock)["serverTime"].IsInt64()) now = (*clock)["serverTime"].GetInt64();
    rapidjson::StringBuffer sb;
    Writer w(sb);
    w.StartObject();
    w.Key("name");
    w.String(name.c_str());
    w.Key("serverTime");
    w.Int64(now);
    w.Key("config");
    conf->Accept(w);
    if (m && m->MemberCount() > 0) {
      bool bad = false;
      auto start = Seconds(*m, "StartAt", &bad);
      auto end = Seconds(*m, "EndAt", &bad);
      if (bad) return ErrorAnswer(res, 500, "bad_maintenance_file");
      w.Key("maintenance");
      w.StartObject();
      w.Key("State");
      w.String(m->HasMember("State") && (*m)["State"].IsString() ? (*m)["State"].GetString() : "0");
      w.Key("StartAt");
      start ? w.Int64(*start) : w.Null();
      w.Key("EndAt");
      end ? w.Int64(*end) : w.Null();
      w.Key("Message");
      w.String(m->HasMember("Message") && (*m)["Message"].IsString() ? (*m)["Message"].GetString() : "");
      w.EndObject();
    }
    w.EndObject();
    Json(res, 200, sb.GetString());
  }

  void Session(httplib::Response& res, const std::string& user, const std::string& token) {
    Json(res, 200, "{\"session\":{\"userId\":\"" + user + "\",\"token\":\"" + token + "\",\"loginType\":1}}");
  }

  void Guest(const httplib::Request&, httplib::Response& res) {
    if (Switched("login", res, "{\"session\":42}")) return;
    if (Flag("account", "banned")) return ErrorAnswer(res, 403, "banned");
    std::string user, token = RandomToken();
    {
      std::lock_guard lock(mu);
      user = "guest-" + std::to_string(++guests) + "-" + token.substr(0, 6);
      tokens[token] = user;
    }
    Session(res, user, token);
  }

  void Resume(const httplib::Request& req, httplib::Response& res) {
    if (Switched("login", res, "{\"session\":42}")) return;
    if (Flag("account", "banned")) return ErrorAnswer(res, 403, "banned");
    const std::string token = Bearer(req);
    std::string user;
    {
      std::lock_guard lock(mu);
      if (auto it = tokens.find(token); it != tokens.end()) user = it->second;
    }
    if (user.empty() || Flag("account", "invalidateSessions")) return ErrorAnswer(res, 401, "session_invalid");
    Session(res, user, token);
  }

  void Candidate(const httplib::Request&, httplib::Response& res) {
    if (Switched("candidate", res, "{\"bound\":\"maybe\"}")) return;
    Json(res, 200, std::string("{\"bound\":") + (Flag("account", "bound") ? "true" : "false") + "}");
  }

  void Unread(const httplib::Request& req, httplib::Response& res) {
    if (Switched("support", res, "{\"unread\":\"many\"}")) return;
    const std::string user = UserOf(req);
    auto d = Data("support");
    int unread = d && d->HasMember("unread") && (*d)["unread"].IsInt() ? (*d)["unread"].GetInt() : 0;
    {
      std::lock_guard lock(mu);
      if (supportSeen.count(user)) unread = 0;
    }
    Json(res, 200, "{\"unread\":" + std::to_string(unread) + "}");
  }

  void Panel(const httplib::Request& req, httplib::Response& res) {
    if (Switched("support", res, "[]")) return;
    const std::string user = UserOf(req);
    {
      std::lock_guard lock(mu);
      supportSeen.insert(user);
      ++panelOpens;
    }
    Json(res, 200, "{\"ok\":true}");
  }

  // The player's agreement status and the agreements of agreements.json.
  std::string AgreementState(const std::string& user) {
    auto d = Data("agreements");
    if (!d) return "{\"error\":\"bad_agreements_file\"}";
    std::string status = "Signed";
    rapidjson::Value empty(rapidjson::kArrayType);
    const rapidjson::Value& list = d->HasMember("agreements") && (*d)["agreements"].IsArray() ? (*d)["agreements"] : empty;
    {
      std::lock_guard lock(mu);
      if (list.Empty()) {
        status = "NoConfiguration";
      } else if (withdrawn.count(user)) {
        status = "HasDisagreed";
      } else {
        const auto& mine = signedVersions[user];
        for (const auto& a : list.GetArray()) {
          if (!a.IsObject() || !a.HasMember("id") || !a["id"].IsString()) continue;
          const int version = a.HasMember("version") && a["version"].IsInt() ? a["version"].GetInt() : 1;
          auto it = mine.find(a["id"].GetString());
          if (it == mine.end() || it->second < version) status = "ShouldRenew";
        }
      }
    }
    const std::string inform = d->HasMember("inform") && (*d)["inform"].IsString() ? (*d)["inform"].GetString() : "asap";
    const bool postponed = d->HasMember("postponed") && (*d)["postponed"].IsBool() && (*d)["postponed"].GetBool();
    return "{\"status\":\"" + status + "\",\"inform\":\"" + inform + "\",\"postponed\":" + (postponed ? "true" : "false") +
           ",\"agreements\":" + Dump(list) + "}";
  }

  void Agreements(const httplib::Request& req, httplib::Response& res) {
    if (Switched("agreements", res, "{\"status\":17}")) return;
    Json(res, 200, AgreementState(UserOf(req)));
  }

  void Sign(const httplib::Request& req, httplib::Response& res) {
    if (Switched("agreements", res, "{\"status\":17}")) return;
    const std::string user = UserOf(req);
    rapidjson::Document body;
    std::string why;
    if (!eng::ReadJson(req.body, body, why) || !body.IsObject() || !body.HasMember("agreements") || !body["agreements"].IsArray())
      return ErrorAnswer(res, 400, "bad_request");
    {
      std::lock_guard lock(mu);
      for (const auto& a : body["agreements"].GetArray())
        if (a.IsObject() && a.HasMember("id") && a["id"].IsString() && a.HasMember("version") && a["version"].IsInt())
          signedVersions[user][a["id"].GetString()] = a["version"].GetInt();
      withdrawn.erase(user);
    }
    Json(res, 200, AgreementState(user));
  }

  void Terminate(const httplib::Request& req, httplib::Response& res) {
    if (Switched("agreements", res, "{\"status\":17}")) return;
    const std::string user = UserOf(req);
    {
      std::lock_guard lock(mu);
      withdrawn.insert(user);
      signedVersions.erase(user);
    }
    Json(res, 200, AgreementState(user));
  }

  void Rating(const httplib::Request&, httplib::Response& res) {
    if (Switched("rating", res, "{\"mode\":3}")) return;
    auto d = Data("rating");
    if (!d) return ErrorAnswer(res, 500, "bad_rating_file");
    Json(res, 200, Dump(*d));
  }

  void RatingSubmit(const httplib::Request& req, httplib::Response& res) {
    if (Switched("rating", res, "[]")) return;
    rapidjson::Document body;
    std::string why;
    if (!eng::ReadJson(req.body, body, why) || !body.IsObject() || !body.HasMember("stars") || !body["stars"].IsInt())
      return ErrorAnswer(res, 400, "bad_request");
    const std::string feedback = body.HasMember("feedback") && body["feedback"].IsString() ? body["feedback"].GetString() : "";
    {
      std::lock_guard lock(mu);
      ratings.push_back(std::to_string(body["stars"].GetInt()) + ":" + feedback);
    }
    Json(res, 200, "{\"ok\":true}");
  }

  void Records(const std::string& group, const httplib::Request& req, httplib::Response& res) {
    if (Switched(group, res, "{\"ok\":true}")) return;
    rapidjson::Document body;
    std::string why;
    if (!eng::ReadJson(req.body, body, why) || !body.IsObject() || !body.HasMember("records") || !body["records"].IsArray())
      return ErrorAnswer(res, 400, "bad_request");
    const auto& records = body["records"].GetArray();
    const size_t accepted = records.Size();
    std::vector<std::pair<std::string, std::string>> got;  // id, name
    got.reserve(records.Size());
    for (const auto& r : records) {
      if (!r.IsObject() || !r.HasMember("id") || !r["id"].IsString()) continue;
      got.emplace_back(std::string(r["id"].GetString(), r["id"].GetStringLength()),
                       r.HasMember("name") && r["name"].IsString() ? r["name"].GetString() : "");
    }
    {
      std::lock_guard lock(mu);
      auto& ids = group == "events" ? eventIds : logIds;
      for (auto& [id, name] : got) {
        if (!ids.insert(std::move(id)).second) {
          ++duplicates;
          continue;
        }
        if (group == "events") eventNames.push_back(std::move(name));
      }
    }
    Json(res, 200, "{\"accepted\":" + std::to_string(accepted) + "}");
  }

  std::string StateJson() {
    std::lock_guard lock(mu);
    rapidjson::StringBuffer sb;
    Writer w(sb);
    w.StartObject();
    w.Key("switches");
    w.StartObject();
    for (const char* g : kGroups) {
      auto it = switches.find(g);
      const SdkSwitch s = it == switches.end() ? SdkSwitch{} : it->second;
      w.Key(g);
      w.StartObject();
      w.Key("mode");
      w.String(s.mode.c_str());
      w.Key("delay_ms");
      w.Int(s.delayMs);
      w.EndObject();
    }
    w.EndObject();
    w.Key("events");
    w.Uint64(eventIds.size());
    w.Key("logs");
    w.Uint64(logIds.size());
    w.Key("duplicates");
    w.Uint64(duplicates);
    w.Key("guests");
    w.Int(guests);
    w.Key("ratings");
    w.StartArray();
    for (const auto& r : ratings) w.String(r.c_str());
    w.EndArray();
    w.Key("supportPanelOpens");
    w.Int(panelOpens);
    w.EndObject();
    return sb.GetString();
  }
};

SdkEndpoints::SdkEndpoints(std::string dataDir) : impl_(std::make_unique<Impl>()) { impl_->dir = std::move(dataDir); }
SdkEndpoints::~SdkEndpoints() = default;

bool SdkEndpoints::SetSwitch(const std::string& group, SdkSwitch s) {
  bool known = false;
  for (const char* g : kGroups) known = known || group == g;
  if (!known || (s.mode != "ok" && s.mode != "fail" && s.mode != "delay" && s.mode != "wrong") || s.delayMs < 0)
    return false;
  std::lock_guard lock(impl_->mu);
  impl_->switches[group] = s;
  return true;
}

bool SdkEndpoints::SetSwitchSpec(std::string_view spec, std::string* error) {
  const size_t eq = spec.find('=');
  if (eq == std::string_view::npos) {
    if (error) *error = "a switch is group=mode[:delay_ms]";
    return false;
  }
  SdkSwitch s;
  std::string_view mode = spec.substr(eq + 1);
  if (const size_t colon = mode.find(':'); colon != std::string_view::npos) {
    s.delayMs = std::atoi(std::string(mode.substr(colon + 1)).c_str());
    mode = mode.substr(0, colon);
  }
  s.mode = std::string(mode);
  if (!SetSwitch(std::string(spec.substr(0, eq)), s)) {
    if (error) *error = "unknown group or mode in '" + std::string(spec) + "'";
    return false;
  }
  return true;
}

void SdkEndpoints::ClearSwitches() {
  std::lock_guard lock(impl_->mu);
  impl_->switches.clear();
}

void SdkEndpoints::SetDocument(const std::string& name, std::optional<std::string> json) {
  std::lock_guard lock(impl_->mu);
  if (json && !json->empty()) impl_->documents[name] = *json;
  else impl_->documents.erase(name);
}

size_t SdkEndpoints::eventCount() const {
  std::lock_guard lock(impl_->mu);
  return impl_->eventIds.size();
}
size_t SdkEndpoints::logCount() const {
  std::lock_guard lock(impl_->mu);
  return impl_->logIds.size();
}
size_t SdkEndpoints::duplicateCount() const {
  std::lock_guard lock(impl_->mu);
  return impl_->duplicates;
}
std::set<std::string> SdkEndpoints::eventIds() const {
  std::lock_guard lock(impl_->mu);
  return std::set<std::string>(impl_->eventIds.begin(), impl_->eventIds.end());
}
std::vector<std::string> SdkEndpoints::eventNames() const {
  std::lock_guard lock(impl_->mu);
  return impl_->eventNames;
}
std::vector<std::string> SdkEndpoints::ratings() const {
  std::lock_guard lock(impl_->mu);
  return impl_->ratings;
}
int SdkEndpoints::supportPanelOpens() const {
  std::lock_guard lock(impl_->mu);
  return impl_->panelOpens;
}

void SdkEndpoints::Install(httplib::Server& s, const Wrapper& wrap) {
  Impl& m = *impl_;
  auto bind = [&m, &wrap](void (Impl::*fn)(const httplib::Request&, httplib::Response&)) {
    return wrap([&m, fn](const httplib::Request& q, httplib::Response& r, const Fault&) { (m.*fn)(q, r); });
  };
  s.Get("/sdk/config", bind(&Impl::Config));
  s.Post("/sdk/login/guest", bind(&Impl::Guest));
  s.Post("/sdk/login/session", bind(&Impl::Resume));
  s.Get("/sdk/account/candidate", bind(&Impl::Candidate));
  s.Get("/sdk/support/unread", bind(&Impl::Unread));
  s.Post("/sdk/support/panel", bind(&Impl::Panel));
  s.Get("/sdk/agreements", bind(&Impl::Agreements));
  s.Post("/sdk/agreements/sign", bind(&Impl::Sign));
  s.Post("/sdk/agreements/terminate", bind(&Impl::Terminate));
  s.Get("/sdk/rating", bind(&Impl::Rating));
  s.Post("/sdk/rating/submit", bind(&Impl::RatingSubmit));
  s.Post("/sdk/events", wrap([&m](const httplib::Request& q, httplib::Response& r, const Fault&) { m.Records("events", q, r); }));
  s.Post("/sdk/logs", wrap([&m](const httplib::Request& q, httplib::Response& r, const Fault&) { m.Records("logs", q, r); }));

  s.Get("/__sdk", [&m](const httplib::Request&, httplib::Response& r) { Json(r, 200, m.StateJson()); });
  s.Post("/__sdk/switch", [this](const httplib::Request& q, httplib::Response& r) {
    std::string error;
    rapidjson::Document d;
    std::string why;
    bool ok;
    if (eng::ReadJson(q.body, d, why) && d.IsObject()) {
      SdkSwitch sw;
      if (d.HasMember("mode") && d["mode"].IsString()) sw.mode = d["mode"].GetString();
      if (d.HasMember("delay_ms") && d["delay_ms"].IsInt()) sw.delayMs = d["delay_ms"].GetInt();
      ok = d.HasMember("endpoint") && d["endpoint"].IsString() && SetSwitch(d["endpoint"].GetString(), sw);
      if (!ok) error = "unknown endpoint group or mode";
    } else {
      ok = SetSwitchSpec(q.body, &error);
    }
    if (!ok) return Json(r, 400, "{\"error\":\"" + error + "\"}");
    Json(r, 200, "{\"ok\":true}");
  });
  s.Delete("/__sdk/switch", [this](const httplib::Request&, httplib::Response& r) {
    ClearSwitches();
    Json(r, 200, "{\"ok\":true}");
  });
  s.Put("/__sdk/data/(.+)", [this](const httplib::Request& q, httplib::Response& r) {
    const std::string name = q.matches[1];
    if (!SafeName(name)) return ErrorAnswer(r, 400, "bad_name");
    SetDocument(name, q.body);
    Json(r, 200, "{\"ok\":true}");
  });
  s.Delete("/__sdk/data/(.+)", [this](const httplib::Request& q, httplib::Response& r) {
    const std::string name = q.matches[1];
    if (!SafeName(name)) return ErrorAnswer(r, 400, "bad_name");
    SetDocument(name, std::nullopt);
    Json(r, 200, "{\"ok\":true}");
  });
}

}  // namespace devserver
