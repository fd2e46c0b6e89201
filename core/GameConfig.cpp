#include "core/GameConfig.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/PemvoSDKConfig.h"
#include "engine/log.h"
#include "engine/text.h"

namespace app {
namespace {

constexpr int kEnvCount = 8;

// Built-in hosts of the fixed endpoints (deployment values).
constexpr std::array<std::string_view, kEnvCount> kDefaultHosts{
    "http://login-test-in.amorvale.net:8084",      // net_Test_In: internal test server
    "https://login-test.amorvale.net",             // net_Test_Out: external test server
    "http://login-test-hosted.amorvale.net:8084",  // net_Test_Anonymous: hosted test server
    "http://login-test-hosted.amorvale.net:8084",  // net_Test_GooglePreLogin: hosted test server
    "https://login-test.amorvale.net",             // net_Test_PemvoSDK: external test server
    "",                                            // net_Official_PemvoSDK: from the remote configuration
    "http://192.168.1.106:8084",                   // net_Test_JS: developer machine
    "http://192.168.1.107:8084",                   // net_Test_ZX: second developer machine
};

std::array<std::string, kEnvCount>& Hosts() {
  static std::array<std::string, kEnvCount> hosts = [] {
    std::array<std::string, kEnvCount> h;
    for (int i = 0; i < kEnvCount; ++i) h[i] = std::string(kDefaultHosts[i]);
    return h;
  }();
  return hosts;
}

int Index(NetType env) {
  const auto i = static_cast<int32_t>(env);
  return i >= 0 && i < kEnvCount ? i : -1;
}

bool ValidHost(std::string_view host) {
  std::string_view rest;
  if (host.starts_with("http://"))
    rest = host.substr(7);
  else if (host.starts_with("https://"))
    rest = host.substr(8);
  else
    return false;
  if (rest.empty() || rest.front() == ':') return false;
  for (char c : rest) {
    const auto u = static_cast<unsigned char>(c);
    if (!(std::isalnum(u) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']')) return false;
  }
  return true;
}

}  // namespace

std::string GameConfig::requstUrl() {
  if (serverNetType == NetType::net_Official_PemvoSDK) return PemvoSDKConfig::officalServerUrl + std::string(LoginUrlPath);
  const int i = Index(serverNetType);
  if (i < 0) return {};
  return Hosts()[i] + std::string(LoginUrlPath);
}

std::string GameConfig::DataKey() {
  switch (serverNetType) {
    case NetType::net_Test_In:
    case NetType::net_Test_Out:
    case NetType::net_Test_Anonymous:
    case NetType::net_Test_JS:
    case NetType::net_Test_ZX:
      return "Android";
    case NetType::net_Test_GooglePreLogin: return "GooglePreLogin";
    case NetType::net_Test_PemvoSDK: return "PemvoSDKOutApp";
    case NetType::net_Official_PemvoSDK: return "OBOffical";
  }
  return {};
}

std::string GameConfig::EndpointHost(NetType env) {
  const int i = Index(env);
  return i < 0 ? std::string() : Hosts()[i];
}

bool GameConfig::SetEndpointHost(NetType env, std::string_view host) {
  const int i = Index(env);
  if (i < 0 || env == NetType::net_Official_PemvoSDK || !ValidHost(host)) return false;
  Hosts()[i] = std::string(host);
  return true;
}

int GameConfig::ApplyEndpointOverrides(std::string_view text) {
  int applied = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of(";\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view entry = eng::TrimAsciiSpace(text.substr(start, end - start));
    start = end + 1;
    if (entry.empty() || entry.front() == '#') continue;
    const size_t eq = entry.find('=');
    const auto env = eq == std::string_view::npos ? std::nullopt : ParseNetType(eng::TrimAsciiSpace(entry.substr(0, eq)));
    if (!env || !SetEndpointHost(*env, eng::TrimAsciiSpace(entry.substr(eq + 1)))) {
      eng::Log::Warning("login endpoint override ignored: \"" + std::string(entry) + "\"");
      continue;
    }
    ++applied;
  }
  return applied;
}

bool GameConfig::LoadEndpointOverridesFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    eng::Log::Warning("login endpoint overrides: cannot read " + path);
    return false;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  ApplyEndpointOverrides(ss.str());
  return true;
}

int GameConfig::ApplyEndpointOverridesFromEnvironment() {
  const char* v = std::getenv("AMORVALE_LOGIN_ENDPOINTS");
  return v && *v ? ApplyEndpointOverrides(v) : 0;
}

void GameConfig::ResetEndpointHosts() {
  for (int i = 0; i < kEnvCount; ++i) Hosts()[i] = std::string(kDefaultHosts[i]);
}

void GameConfig::ResetForTests() {
  LoginURL.clear();
  HotfixURL.clear();
  HotfixVersion = 0;
  updateUrl.clear();
  CdnResUrl.clear();
  configVersion = 0;
  webAddress.clear();
  serverStatus = 0;
  serverNetType = NetType::net_Test_In;
  ResetEndpointHosts();
}

}  // namespace app
