#include <mutex>
#include <random>
#include <stdexcept>

#include "core/GameEventBase.h"
#include "device/Util.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/scene_document.h"

namespace device {
namespace {

std::mt19937& Rng() {
  thread_local std::mt19937 rng{std::random_device{}()};
  return rng;
}

std::mutex gHookMutex;
Util::TryFunctionCatchHook& TryHook() {
  static Util::TryFunctionCatchHook hook;
  return hook;
}
Util::InstantiateHook& InstHook() {
  static Util::InstantiateHook hook;
  return hook;
}

template <class H>
H Read(H& h) {
  std::lock_guard l(gHookMutex);
  return h;
}

}  // namespace

// ---- byte order: each width from the narrower one ----

uint16_t Util::SwapUInt16(uint16_t n) { return static_cast<uint16_t>(((n & 0xFF) << 8) | ((n >> 8) & 0xFF)); }
int16_t Util::SwapInt16(int16_t n) { return static_cast<int16_t>(SwapUInt16(static_cast<uint16_t>(n))); }
uint32_t Util::SwapUInt32(uint32_t n) {
  return (static_cast<uint32_t>(SwapUInt16(static_cast<uint16_t>(n & 0xFFFF))) << 16) |
         SwapUInt16(static_cast<uint16_t>(n >> 16));
}
int32_t Util::SwapInt32(int32_t n) { return static_cast<int32_t>(SwapUInt32(static_cast<uint32_t>(n))); }
uint64_t Util::SwapUInt64(uint64_t n) {
  return (static_cast<uint64_t>(SwapUInt32(static_cast<uint32_t>(n & 0xFFFFFFFFu))) << 32) |
         SwapUInt32(static_cast<uint32_t>(n >> 32));
}
int64_t Util::SwapInt64(int64_t n) { return static_cast<int64_t>(SwapUInt64(static_cast<uint64_t>(n))); }

// ---- random ----

int Util::Random(int min, int max) {
  if (max <= min) return min;
  return std::uniform_int_distribution<int>(min, max - 1)(Rng());
}

float Util::Random(float min, float max) {
  auto& rng = Rng();
  const double u = static_cast<double>(rng() - rng.min()) / static_cast<double>(rng.max() - rng.min());  // [0, 1]
  return static_cast<float>(min + (static_cast<double>(max) - min) * u);
}

// ---- device state and logging ----

bool Util::NetAvailable() { return eng::Application::internetReachability() != eng::NetworkReachability::NotReachable; }
bool Util::IsWifi() {
  return eng::Application::internetReachability() == eng::NetworkReachability::ReachableViaLocalAreaNetwork;
}

void Util::Log(std::string_view str) { eng::Log::Info(str); }
void Util::LogWarning(std::string_view str) { eng::Log::Warning(str); }
void Util::LogError(std::string_view str) { eng::Log::Error(str); }

void Util::ThrowLuaException(std::string_view error, const eng::Value& /*exception*/, int /*skip*/) {
  if (eng::Application::isMobilePlatform())
    eng::Log::Warning(error);
  else
    eng::Log::Error(error);
}

void Util::SetTryFunctionCatchHook(TryFunctionCatchHook hook) {
  std::lock_guard l(gHookMutex);
  TryHook() = std::move(hook);
}

void Util::TryFunctionCatch(const LuaFunction& actionFun, const LuaFunction& errFun, const eng::ValueArray& actioParams) {
  if (auto hook = Read(TryHook())) {
    hook(actionFun, errFun, actioParams);
    return;
  }
  // Without the script host's own call: run through the bus's script invoker and hand the
  // error's message to errFun.
  std::string error;
  try {
    if (!actionFun) throw std::invalid_argument("actionFun is none");
    if (!app::GameEventBase::InvokeScript(*actionFun, actioParams)) throw std::runtime_error("no script host");
    return;
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "unknown error";
  }
  if (errFun) app::GameEventBase::InvokeScript(*errFun, {eng::Value(error)});
}

// ---- scene objects ----

std::shared_ptr<eng::GameObject> Util::Child(const std::shared_ptr<eng::Transform>& go, std::string_view subnode) {
  if (eng::IsNull(go)) return nullptr;
  eng::Transform* t = go->Find(subnode);
  return t && t->gameObject() ? t->gameObject()->self() : nullptr;
}

std::shared_ptr<eng::GameObject> Util::Child(const std::shared_ptr<eng::GameObject>& go, std::string_view subnode) {
  return eng::IsNull(go) ? nullptr : Child(go->transformPtr(), subnode);
}

std::shared_ptr<eng::GameObject> Util::Peer(const std::shared_ptr<eng::Transform>& go, std::string_view subnode) {
  if (eng::IsNull(go) || !go->parent()) return nullptr;
  eng::Transform* t = go->parent()->Find(subnode);
  return t && t->gameObject() ? t->gameObject()->self() : nullptr;
}

std::shared_ptr<eng::GameObject> Util::Peer(const std::shared_ptr<eng::GameObject>& go, std::string_view subnode) {
  return eng::IsNull(go) ? nullptr : Peer(go->transformPtr(), subnode);
}

void Util::ClearChild(const std::shared_ptr<eng::Transform>& go) {
  if (eng::IsNull(go)) return;
  const auto children = go->children();  // a copy: destruction may be immediate outside a frame
  for (auto it = children.rbegin(); it != children.rend(); ++it) eng::Object::Destroy(*it);
}

void Util::ClearChild(const std::shared_ptr<eng::GameObject>& go) {
  if (!eng::IsNull(go)) ClearChild(go->transformPtr());
}

void Util::DeleteObjsChildren(const std::shared_ptr<eng::Transform>& node, double time) {
  if (eng::IsNull(node)) return;
  const auto children = node->children();
  for (auto& child : children) eng::Object::Destroy(child, time);
}

void Util::SetInstantiateHook(InstantiateHook hook) {
  std::lock_guard l(gHookMutex);
  InstHook() = std::move(hook);
}

std::shared_ptr<eng::Object> Util::InstantiateObject(const std::shared_ptr<eng::Object>& prefab) {
  try {
    if (eng::IsNull(prefab)) throw std::invalid_argument("The Object you want to instantiate is null.");
    if (auto hook = Read(InstHook())) return hook(prefab);
    std::string error;
    auto copy = eng::InstantiateObject(prefab, nullptr, &error);
    if (!copy) throw std::runtime_error(error);
    return copy;
  } catch (const std::exception& e) {
    ThrowLuaException(e.what());
  } catch (...) {
    ThrowLuaException("InstantiateObject failed");
  }
  return nullptr;
}

int Util::FindMaterial(const std::vector<std::shared_ptr<eng::Object>>& materials, std::string_view materialName) {
  for (size_t i = 0; i < materials.size(); ++i)
    if (!eng::IsNull(materials[i]) && materials[i]->name().find(materialName) != std::string::npos)
      return static_cast<int>(i);
  return -1;
}

}  // namespace device
