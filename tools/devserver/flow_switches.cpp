#include "tools/devserver/flow_switches.h"

#include <httplib.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <charconv>
#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "engine/json_reader.h"
#include "tools/devserver/sdk_endpoints.h"

namespace devserver {
namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

bool ParseInt(std::string_view s, int& out) {
  const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

struct FlowSwitches::Impl {
  SdkEndpoints* sdk = nullptr;
  std::string sdkDir;
  mutable std::mutex mu;
  // The switches (guarded by mu).
  std::string answer = "ok";
  int delayMs = 0;
  std::string version = "1.0.0";
  std::string hotfix = "/hot/";
  int configVersion = 1;
  int hotfixVersion = -1;
  bool review = false;
  bool maintenance = false;
  int maintenanceSeconds = 3600;
  std::string forceVersion;
  std::string whiteUser;

  // The SDK's documents from the switches (called with mu held).
  void ApplyToSdk(const std::string& base) {
    if (!sdk) return;
    if (maintenance) {
      std::string doc = "{\"State\": \"1\", \"StartAt\": null, \"EndAt\": ";
      if (maintenanceSeconds > 0) {
        const auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
        doc = "{\"State\": \"1\", \"StartAt\": " + std::to_string(now - 1) + ", \"EndAt\": " + std::to_string(now + maintenanceSeconds);
      } else {
        doc += "null";
      }
      doc += ", \"Message\": \"The library is being tidied up (dev server switch).\"}";
      sdk->SetDocument("maintenance", doc);
    } else {
      sdk->SetDocument("maintenance", std::nullopt);
    }
    for (const char* name : {"server_config", "server_config_test"}) {
      const std::string key = std::string("configs/") + name;
      if (forceVersion.empty() && whiteUser.empty() && !review) {
        sdk->SetDocument(key, std::nullopt);
        continue;
      }
      rapidjson::Document doc;
      std::string error;
      if (!eng::ReadJson(ReadText(sdkDir + "/" + key + ".json"), doc, error) || !doc.IsObject()) doc.SetObject();
      auto& a = doc.GetAllocator();
      auto member = [&](rapidjson::Value& obj, const char* k) -> rapidjson::Value& {
        const rapidjson::Value& read = obj;
        const auto found = read.FindMember(k);
        if (found == read.MemberEnd() || !found->value.IsObject()) {
          obj.RemoveMember(k);
          obj.AddMember(rapidjson::Value(k, a), rapidjson::Value(rapidjson::kObjectType), a);
        }
        return obj[k];
      };
      auto set = [&](rapidjson::Value& obj, const char* k, rapidjson::Value v) {
        obj.RemoveMember(k);
        obj.AddMember(rapidjson::Value(k, a), v, a);
      };
      if (!forceVersion.empty()) set(member(doc, "LoginBox"), "forceVersion", rapidjson::Value(forceVersion.c_str(), a));
      if (!whiteUser.empty()) {
        rapidjson::Value list(rapidjson::kArrayType), entry(rapidjson::kObjectType);
        entry.AddMember("userList", rapidjson::Value(whiteUser.c_str(), a), a);
        list.PushBack(entry, a);
        set(member(doc, "LoginBox"), "whiteList", std::move(list));
      }
      if (review) {
        rapidjson::Value& check = member(doc, "ReviewCheck");
        set(check, "isOpen", rapidjson::Value("1", a));
        set(check, "version", rapidjson::Value(version.c_str(), a));
        const std::string host = base.substr(base.find("://") == std::string::npos ? 0 : base.find("://") + 3);
        set(check, "server", rapidjson::Value(host.c_str(), a));
      }
      rapidjson::StringBuffer sb;
      Writer w(sb);
      doc.Accept(w);
      sdk->SetDocument(key, std::string(sb.GetString(), sb.GetSize()));
    }
  }

  std::string Describe() const {
    std::lock_guard lock(mu);
    rapidjson::StringBuffer sb;
    Writer w(sb);
    w.StartObject();
    w.Key("answer");
    w.String(answer.c_str());
    w.Key("delay_ms");
    w.Int(delayMs);
    w.Key("version");
    w.String(version.c_str());
    w.Key("hotfix");
    w.String(hotfix.c_str());
    w.Key("config_version");
    w.Int(configVersion);
    w.Key("hotfix_version");
    w.Int(hotfixVersion);
    w.Key("review");
    w.Bool(review);
    w.Key("maintenance");
    w.Bool(maintenance);
    w.Key("maintenance_seconds");
    w.Int(maintenanceSeconds);
    w.Key("force_version");
    w.String(forceVersion.c_str());
    w.Key("white_user");
    w.String(whiteUser.c_str());
    w.EndObject();
    return sb.GetString();
  }
};

FlowSwitches::FlowSwitches(SdkEndpoints* sdk, std::string sdkDir) : impl_(std::make_unique<Impl>()) {
  impl_->sdk = sdk;
  impl_->sdkDir = std::move(sdkDir);
}

FlowSwitches::~FlowSwitches() = default;

bool FlowSwitches::Set(std::string_view spec, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  const size_t eq = spec.find('=');
  if (eq == std::string_view::npos) return fail("a switch is name=value: '" + std::string(spec) + "'");
  const std::string name(spec.substr(0, eq));
  const std::string value(spec.substr(eq + 1));
  Impl& m = *impl_;
  std::lock_guard lock(m.mu);
  int n = 0;
  if (name == "answer") {
    static const char* kModes[] = {"ok", "fail", "refused", "notjson", "wrongshape", "empty", "huge", "delay"};
    bool known = false;
    for (const char* k : kModes) known = known || value == k;
    if (!known) return fail("unknown answer '" + value + "'");
    m.answer = value;
  } else if (name == "delay_ms" || name == "config_version" || name == "hotfix_version" || name == "maintenance_seconds") {
    if (!ParseInt(value, n) || (name != "hotfix_version" && n < 0) || n > 100000000) return fail(name + " needs a number");
    (name == "delay_ms" ? m.delayMs : name == "config_version" ? m.configVersion : name == "hotfix_version" ? m.hotfixVersion
                                                                                                           : m.maintenanceSeconds) = n;
  } else if (name == "version" || name == "force_version" || name == "white_user") {
    for (char c : value)
      if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\') return fail(name + " has a character that is not allowed");
    (name == "version" ? m.version : name == "force_version" ? m.forceVersion : m.whiteUser) = value;
  } else if (name == "hotfix") {
    if (value.empty() || value.front() != '/' || value.find("..") != std::string::npos || value.find('"') != std::string::npos)
      return fail("hotfix is a path below the server");
    m.hotfix = value;
  } else if (name == "review" || name == "maintenance") {
    if (value != "0" && value != "1") return fail(name + " is 0 or 1");
    (name == "review" ? m.review : m.maintenance) = value == "1";
  } else {
    return fail("unknown switch '" + name + "'");
  }
  if ((name == "maintenance" || name == "force_version" || name == "white_user") && !m.sdk &&
      (m.maintenance || !m.forceVersion.empty() || !m.whiteUser.empty()))
    return fail(name + " changes the remote configuration, which needs the SDK's service (--sdk)");
  m.ApplyToSdk("http://127.0.0.1");
  return true;
}

void FlowSwitches::Reset() {
  Impl& m = *impl_;
  std::lock_guard lock(m.mu);
  SdkEndpoints* sdk = m.sdk;
  std::string dir = m.sdkDir;
  m.answer = "ok";
  m.delayMs = 0;
  m.version = "1.0.0";
  m.hotfix = "/hot/";
  m.configVersion = 1;
  m.hotfixVersion = -1;
  m.review = m.maintenance = false;
  m.maintenanceSeconds = 3600;
  m.forceVersion.clear();
  m.whiteUser.clear();
  m.sdk = sdk;
  m.sdkDir = dir;
  m.ApplyToSdk("http://127.0.0.1");
}

std::string FlowSwitches::Describe() const { return impl_->Describe(); }

bool FlowSwitches::ChangesTheAnswer() const {
  std::lock_guard lock(impl_->mu);
  return impl_->answer != "ok";
}

void FlowSwitches::Install(httplib::Server& server) {
  server.Get("/__flow", [this](const httplib::Request&, httplib::Response& res) {
    res.set_content(Describe(), "application/json");
  });
  server.Delete("/__flow", [this](const httplib::Request&, httplib::Response& res) {
    Reset();
    res.set_content(Describe(), "application/json");
  });
  server.Post("/__flow", [this](const httplib::Request& req, httplib::Response& res) {
    std::vector<std::string> specs;
    rapidjson::Document doc;
    std::string error;
    if (!req.body.empty() && req.body.front() == '{') {
      if (!eng::ReadJson(req.body, doc, error) || !doc.IsObject()) {
        res.status = 400;
        res.set_content("{\"error\":\"not a JSON object\"}", "application/json");
        return;
      }
      const rapidjson::Document& read = doc;
      for (auto it = read.MemberBegin(); it != read.MemberEnd(); ++it) {
        std::string value;
        if (it->value.IsString()) value = it->value.GetString();
        else if (it->value.IsBool()) value = it->value.GetBool() ? "1" : "0";
        else if (it->value.IsInt()) value = std::to_string(it->value.GetInt());
        specs.push_back(std::string(it->name.GetString()) + "=" + value);
      }
    } else {
      std::istringstream lines(req.body);
      for (std::string line; std::getline(lines, line);)
        if (!line.empty()) specs.push_back(line);
    }
    for (const auto& spec : specs) {
      if (!Set(spec, &error)) {
        res.status = 400;
        rapidjson::StringBuffer sb;
        Writer w(sb);
        w.StartObject();
        w.Key("error");
        w.String(error.c_str());
        w.EndObject();
        res.set_content(sb.GetString(), "application/json");
        return;
      }
    }
    res.set_content(Describe(), "application/json");
  });
}

void FlowSwitches::AnswerLoginAddress(const httplib::Request& req, httplib::Response& res) {
  Impl& m = *impl_;
  std::string answer, version, hotfix;
  int delayMs, configVersion, hotfixVersion;
  bool review;
  {
    std::lock_guard lock(m.mu);
    answer = m.answer;
    version = m.version;
    hotfix = m.hotfix;
    delayMs = m.delayMs;
    configVersion = m.configVersion;
    hotfixVersion = m.hotfixVersion;
    review = m.review;
  }
  const std::string host = req.get_header_value("Host");
  const std::string base = "http://" + (host.empty() ? std::string("127.0.0.1") : host);
  if (answer == "fail") {
    res.status = 500;
    res.set_content("{\"error\":\"server_error\"}", "application/json");
    return;
  }
  if (answer == "notjson") {
    res.set_content("<html><body>502 Bad Gateway</body></html>", "text/html");
    return;
  }
  if (answer == "empty") {
    res.set_content("", "application/json");
    return;
  }
  if (answer == "huge") {
    res.set_content(std::string(size_t{16} << 20, ' ') + "{}", "application/json");
    return;
  }
  if (answer == "delay") std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));

  // The version entries, then the platform entries: each a JSON text inside the one above it.
  auto text = [](const rapidjson::Value& v) {
    rapidjson::StringBuffer sb;
    Writer w(sb);
    v.Accept(w);
    return std::string(sb.GetString(), sb.GetSize());
  };
  rapidjson::Document d;
  auto& a = d.GetAllocator();
  rapidjson::Value versions(rapidjson::kArrayType), entry(rapidjson::kObjectType);
  entry.AddMember("version", rapidjson::Value(version.c_str(), a), a);
  entry.AddMember("loginUrl", rapidjson::Value((base + "/login").c_str(), a), a);
  entry.AddMember("cdnUrl", rapidjson::Value((base + "/cdn/{0}").c_str(), a), a);
  entry.AddMember("hotFix", rapidjson::Value((base + hotfix).c_str(), a), a);
  entry.AddMember("review", rapidjson::Value(review ? "1" : "0", a), a);
  versions.PushBack(entry, a);
  rapidjson::Value platforms(rapidjson::kArrayType), platform(rapidjson::kObjectType);
  platform.AddMember("os", "Android", a);
  platform.AddMember("custom", rapidjson::Value(text(versions).c_str(), a), a);
  platforms.PushBack(platform, a);

  rapidjson::StringBuffer sb;
  Writer w(sb);
  w.StartObject();
  w.Key("msg");
  w.String(answer == "refused" ? "server busy" : "success");
  w.Key("loginUrl");
  w.String((base + "/login").c_str());
  w.Key("cdnUrl");
  w.String((base + "/cdn/{0}").c_str());
  w.Key("configVersion");
  w.Int(configVersion);
  w.Key("reviewConfigVersion");
  w.Int(configVersion + 100);
  w.Key("hotFixVersion");
  w.Int(hotfixVersion);
  w.Key("reviewHotFixVersion");
  w.Int(-1);
  w.Key("custom");
  const std::string custom = answer == "wrongshape" ? std::string("[{\"os\": \"Android\", \"custom\": ") : text(platforms);
  w.String(custom.c_str());
  w.EndObject();
  res.set_content(std::string(sb.GetString(), sb.GetSize()), "application/json");
}

}  // namespace devserver
