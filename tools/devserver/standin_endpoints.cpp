#include "tools/devserver/standin_endpoints.h"

#include <httplib.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <charconv>
#include <deque>
#include <map>
#include <mutex>
#include <optional>

#include "tools/devserver/http_server.h"

namespace devserver {
namespace {

constexpr size_t kKeptLines = 100000;

bool ValidService(std::string_view s) {
  if (s.empty() || s.size() > 32) return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
  return true;
}

struct AdsSwitches {
  std::optional<bool> failLoad, failShow, closeBeforeReward;
  std::optional<int64_t> loadDelayMs, showMs;
};

bool ParseMs(std::string_view v, std::optional<int64_t>& out) {
  int64_t n = 0;
  const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
  if (r.ec != std::errc() || r.ptr != v.data() + v.size() || n < 0 || n > 600000) return false;
  out = n;
  return true;
}

bool ParseSwitch(std::string_view key, std::string_view value, AdsSwitches& s, std::string& error) {
  auto flag = [&](std::optional<bool>& out, std::string_view yes, std::string_view no) {
    if (value == yes || value == "1" || value == "true") out = true;
    else if (value == no || value == "0" || value == "false") out = false;
    else return false;
    return true;
  };
  bool ok = false;
  if (key == "load") ok = flag(s.failLoad, "fail", "ok");
  else if (key == "show") ok = flag(s.failShow, "fail", "ok");
  else if (key == "close" || key == "close_before_reward") ok = flag(s.closeBeforeReward, "before_reward", "after_reward");
  else if (key == "delay" || key == "load_delay_ms") ok = ParseMs(value, s.loadDelayMs);
  else if (key == "show_ms") ok = ParseMs(value, s.showMs);
  else {
    error = "unknown switch '" + std::string(key) + "' (load, show, close, delay, show_ms)";
    return false;
  }
  if (!ok) error = "bad value '" + std::string(value) + "' for " + std::string(key);
  return ok;
}

}  // namespace

struct StandInEndpoints::Impl {
  mutable std::mutex mutex;
  std::map<std::string, std::deque<std::string>> lines;
  AdsSwitches ads;
  size_t configRequests = 0;

  std::string ConfigJson() const {
    rapidjson::StringBuffer b;
    rapidjson::Writer<rapidjson::StringBuffer> w(b);
    w.StartObject();
    if (ads.failLoad) {
      w.Key("load");
      w.String(*ads.failLoad ? "fail" : "ok");
    }
    if (ads.failShow) {
      w.Key("show");
      w.String(*ads.failShow ? "fail" : "ok");
    }
    if (ads.closeBeforeReward) {
      w.Key("close_before_reward");
      w.Bool(*ads.closeBeforeReward);
    }
    if (ads.loadDelayMs) {
      w.Key("load_delay_ms");
      w.Int64(*ads.loadDelayMs);
    }
    if (ads.showMs) {
      w.Key("show_ms");
      w.Int64(*ads.showMs);
    }
    w.EndObject();
    return {b.GetString(), b.GetSize()};
  }

  bool SetSpec(std::string_view spec, std::string& error) {
    AdsSwitches next;
    {
      std::lock_guard lock(mutex);
      next = ads;
    }
    while (!spec.empty()) {
      const size_t comma = spec.find(',');
      std::string_view item = spec.substr(0, comma);
      spec = comma == std::string_view::npos ? std::string_view() : spec.substr(comma + 1);
      if (item.empty()) continue;
      const size_t eq = item.find('=');
      if (eq == std::string_view::npos) {
        error = "'" + std::string(item) + "' is not key=value";
        return false;
      }
      if (!ParseSwitch(item.substr(0, eq), item.substr(eq + 1), next, error)) return false;
    }
    std::lock_guard lock(mutex);
    ads = next;
    return true;
  }

  bool SetJson(const std::string& body, std::string& error) {
    rapidjson::Document doc;
    doc.Parse(body.data(), body.size());
    const rapidjson::Value& d = doc;  // const iterators (C++20 compares them without ambiguity)
    if (doc.HasParseError() || !d.IsObject()) {
      error = "a JSON object or a spec text is expected";
      return false;
    }
    std::string spec;
    for (auto m = d.MemberBegin(); m != d.MemberEnd(); ++m) {
      std::string value;
      if (m->value.IsString()) value = m->value.GetString();
      else if (m->value.IsBool()) value = m->value.GetBool() ? "1" : "0";
      else if (m->value.IsInt64()) value = std::to_string(m->value.GetInt64());
      else {
        error = std::string("bad value for ") + m->name.GetString();
        return false;
      }
      spec += std::string(m->name.GetString()) + "=" + value + ",";
    }
    return SetSpec(spec, error);
  }
};

StandInEndpoints::StandInEndpoints() : impl_(std::make_unique<Impl>()) {}
StandInEndpoints::~StandInEndpoints() = default;

void StandInEndpoints::Install(httplib::Server& s, const Wrapper& wrap) {
  Impl& m = *impl_;
  s.Post("/sink/([^/]+)", wrap([&m](const httplib::Request& q, httplib::Response& r, const Fault&) {
    const std::string service = q.matches[1];
    if (!ValidService(service)) {
      r.status = 400;
      r.set_content("bad service name", "text/plain");
      return;
    }
    std::vector<std::string> received;
    std::string_view body = q.body;
    while (!body.empty()) {
      const size_t nl = body.find('\n');
      std::string_view line = body.substr(0, nl);
      body = nl == std::string_view::npos ? std::string_view() : body.substr(nl + 1);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (line.empty()) continue;
      rapidjson::Document d;
      d.Parse(line.data(), line.size());
      if (d.HasParseError() || !d.IsObject()) {
        r.status = 400;
        r.set_content("line " + std::to_string(received.size() + 1) + " is not a JSON object", "text/plain");
        return;
      }
      received.emplace_back(line);
    }
    {
      std::lock_guard lock(m.mutex);
      auto& kept = m.lines[service];
      for (auto& l : received) kept.push_back(std::move(l));
      while (kept.size() > kKeptLines) kept.pop_front();
    }
    r.set_content("{\"accepted\":" + std::to_string(received.size()) + "}", "application/json");
  }));
  s.Get("/__sink", [&m](const httplib::Request&, httplib::Response& r) {
    std::string out = "{";
    std::lock_guard lock(m.mutex);
    bool first = true;
    for (const auto& [service, lines] : m.lines) {
      if (!first) out += ",";
      first = false;
      out += "\"" + service + "\":[";
      for (size_t i = 0; i < lines.size(); ++i) out += (i ? "," : "") + lines[i];
      out += "]";
    }
    out += "}";
    r.set_content(out, "application/json");
  });
  s.Get("/__sink/([^/]+)", [&m](const httplib::Request& q, httplib::Response& r) {
    std::string out;
    std::lock_guard lock(m.mutex);
    if (auto it = m.lines.find(q.matches[1]); it != m.lines.end())
      for (const auto& l : it->second) out += l + "\n";
    r.set_content(out, "application/x-ndjson");
  });
  s.Delete("/__sink", [&m](const httplib::Request&, httplib::Response& r) {
    std::lock_guard lock(m.mutex);
    m.lines.clear();
    r.set_content("{}", "application/json");
  });
  s.Get("/ads/config", wrap([&m](const httplib::Request&, httplib::Response& r, const Fault&) {
    std::lock_guard lock(m.mutex);
    ++m.configRequests;
    r.set_content(m.ConfigJson(), "application/json");
  }));
  s.Post("/__ads", [&m](const httplib::Request& q, httplib::Response& r) {
    std::string error;
    const bool json = !q.body.empty() && q.body.front() == '{';
    if (!(json ? m.SetJson(q.body, error) : m.SetSpec(q.body, error))) {
      r.status = 400;
      r.set_content(error, "text/plain");
      return;
    }
    std::lock_guard lock(m.mutex);
    r.set_content(m.ConfigJson(), "application/json");
  });
  s.Delete("/__ads", [&m](const httplib::Request&, httplib::Response& r) {
    std::lock_guard lock(m.mutex);
    m.ads = AdsSwitches();
    r.set_content("{}", "application/json");
  });
}

std::vector<std::string> StandInEndpoints::Lines(const std::string& service) const {
  std::lock_guard lock(impl_->mutex);
  auto it = impl_->lines.find(service);
  if (it == impl_->lines.end()) return {};
  return {it->second.begin(), it->second.end()};
}

void StandInEndpoints::ClearLines() {
  std::lock_guard lock(impl_->mutex);
  impl_->lines.clear();
}

bool StandInEndpoints::SetAdsSpec(std::string_view spec, std::string* error) {
  std::string e;
  const bool ok = impl_->SetSpec(spec, e);
  if (!ok && error) *error = e;
  return ok;
}

std::string StandInEndpoints::AdsConfig() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->ConfigJson();
}

void StandInEndpoints::ClearAds() {
  std::lock_guard lock(impl_->mutex);
  impl_->ads = AdsSwitches();
}

size_t StandInEndpoints::adsConfigRequests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->configRequests;
}

}  // namespace devserver
