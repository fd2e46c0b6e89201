#include "device/GameHelpUtil.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>

#include <openssl/rand.h>

#include "device/FileWalk.h"
#include "device/Util.h"
#include "engine/log.h"

namespace device {
namespace fs = std::filesystem;

namespace {

std::mutex gHookMutex;
GameHelpUtil::Hooks& TheHooks() {
  static GameHelpUtil::Hooks hooks;
  return hooks;
}

template <class F>
F Copy(F GameHelpUtil::Hooks::*member) {
  std::lock_guard l(gHookMutex);
  return TheHooks().*member;
}

int32_t FromLittleEndian(const uint8_t b[4]) {
  return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                              (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
}

// The extension as the platform's path helpers give it: from the last '.' of the file name,
// also for a name that starts with it.
std::string Extension(const std::string& fileName) {
  const size_t dot = fileName.rfind('.');
  return dot == std::string::npos || dot + 1 == fileName.size() ? std::string() : fileName.substr(dot);
}

void Collect(const fs::path& dir, const std::vector<std::string>& wanted, std::vector<std::string>& out) {
  WalkFiles(dir, [&](const fs::path& f) {
    const std::string ext = text::AsciiLower(Extension(f.filename().string()));
    if (std::find(wanted.begin(), wanted.end(), ext) != wanted.end())
      out.push_back(text::AsciiLower(text::ReplaceAll(f.string(), "\\", "/")));
  });
}

}  // namespace

std::vector<std::string> GameHelpUtil::GetAllExtFile(const std::string& folder, const std::vector<std::string>& extensions) {
  std::vector<std::string> wanted;
  for (auto& e : extensions) wanted.push_back("." + text::AsciiLower(e));
  std::vector<std::string> out;
  try {
    Collect(folder, wanted, out);
  } catch (const std::exception& e) {
    eng::Log::Info(std::string("GetAllExtFile Exception:") + e.what());
  }
  return out;
}

std::string GameHelpUtil::BundleBytes2String(const eng::Bytes& bytes) { return text::DecodeWithBom(bytes.data(), bytes.size()); }

std::optional<std::string> GameHelpUtil::Path2BundleName(std::string_view path) {
  if (path.empty()) return std::nullopt;
  if (path.back() == '/') path.remove_suffix(1);
  const size_t sep = path.find_last_of("/\\");
  std::string_view name = sep == std::string_view::npos ? path : path.substr(sep + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  return std::string(name);
}

bool GameHelpUtil::IsWebUrl(std::string_view path) {
  const std::string lower = text::AsciiLower(path);
  return lower.starts_with("http://") || lower.starts_with("https://");
}

std::string GameHelpUtil::GetMD5HashFromFile(const std::string& fileName) {
  std::string hex, error;
  if (!Md5FileHex(fileName, hex, error)) {
    eng::Log::Info("GetMD5HashFromFile() fail,error:" + error);
    return {};
  }
  return hex;
}

std::string GameHelpUtil::GetMD5HashFromString(std::string_view strvalue) {
  std::string hex, error;
  if (!Md5Hex(strvalue.data(), strvalue.size(), hex, error)) {
    eng::Log::Info("GetMD5HashFromString() fail,error:" + error);
    return {};
  }
  return hex;
}

int32_t GameHelpUtil::GetRandom() {
  // A newly created generator, seeded as the platform seeds a new one (from the system's entropy).
  std::mt19937 rng{std::random_device{}()};
  const uint32_t v = rng();
  const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 24)};
  return FromLittleEndian(b);
}

int32_t GameHelpUtil::GetRandom2() {
  uint8_t b[4] = {};
  if (RAND_bytes(b, sizeof b) != 1) {
    // The platform generator failing is not recoverable here; fall back to the system device.
    std::random_device rd;
    const uint32_t v = rd();
    std::memcpy(b, &v, sizeof b);
  }
  return FromLittleEndian(b);
}

std::string GameHelpUtil::RemoveCloneStr(std::string_view name) {
  if (name.empty()) return std::string(name);
  return text::ReplaceAll(name, "(Clone)", "");
}

std::string GameHelpUtil::ConvertHex(int32_t value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0X%X", static_cast<uint32_t>(value));
  return buf;
}

void GameHelpUtil::SetParent(const std::shared_ptr<eng::GameObject>& childObj,
                             const std::shared_ptr<eng::GameObject>& parentObj, bool initPosition) {
  if (eng::IsNull(childObj) || eng::IsNull(parentObj)) return;
  childObj->transform().SetParent(&parentObj->transform(), true);
  if (initPosition) childObj->transform().SetLocalPosition({0, 0, 0});
}

std::optional<eng::Bytes> GameHelpUtil::LoadPBFile(const std::string& path) {
  if (auto hook = Copy(&Hooks::loadPBFile)) return hook(path);
  eng::Log::Error("GameHelpUtil.LoadPBFile: no script file index to load " + path);
  return std::nullopt;
}

void GameHelpUtil::LoadSomeModule(int productId) {
  if (auto hook = Copy(&Hooks::loadIntoMoudle)) return hook(productId);
  eng::Log::Error("GameHelpUtil.LoadSomeModule: no module loader for " + std::to_string(productId));
}

void GameHelpUtil::BackToLobby() {
  if (auto hook = Copy(&Hooks::backToLobby)) return hook();
  eng::Log::Error("GameHelpUtil.BackToLobby: no module loader");
}

void GameHelpUtil::SetLoadPBFileHook(std::function<std::optional<eng::Bytes>(const std::string&)> hook) {
  std::lock_guard l(gHookMutex);
  TheHooks().loadPBFile = std::move(hook);
}
void GameHelpUtil::SetLoadSomeModuleHook(std::function<void(int)> hook) {
  std::lock_guard l(gHookMutex);
  TheHooks().loadIntoMoudle = std::move(hook);
}
void GameHelpUtil::SetBackToLobbyHook(std::function<void()> hook) {
  std::lock_guard l(gHookMutex);
  TheHooks().backToLobby = std::move(hook);
}

}  // namespace device
