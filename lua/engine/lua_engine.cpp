#include "lua/engine/lua_engine.h"

#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/scene_document.h"
#include "engine/time.h"

namespace lua {

void OpenEngineMath(Binder& binder);  // lua_engine_math.cpp

namespace {

std::mutex gFactoryMutex;
std::map<std::string, ComponentFactory, std::less<>>& Factories() {
  static auto* factories = new std::map<std::string, ComponentFactory, std::less<>>();
  return *factories;
}

// By type name; then the first component that is an instance of the bound class of that name
// (so "Behaviour" or "Component" find subclasses too).
std::shared_ptr<eng::Component> FindComponent(lua_State* L, const eng::GameObject& go, std::string_view type) {
  if (auto c = go.GetComponentByTypeName(type)) return c;
  const ClassInfo* cls = Binder::From(L)->ClassNamed(type);
  if (cls && cls->engineObject) {
    for (const auto& c : go.components())
      if (c->IsAlive() && cls->isInstance(c.get())) return c;
  }
  return nullptr;
}

std::vector<std::shared_ptr<eng::Component>> FindComponents(lua_State* L, const eng::GameObject& go,
                                                            std::string_view type) {
  std::vector<std::shared_ptr<eng::Component>> out;
  const ClassInfo* cls = Binder::From(L)->ClassNamed(type);
  for (const auto& c : go.components()) {
    if (!c->IsAlive()) continue;
    if (c->TypeName() == type || (cls && cls->engineObject && cls->isInstance(c.get()))) out.push_back(c);
  }
  return out;
}

// Object.Instantiate / GameObject.Instantiate: a copy of a template (what LoadTemplate gives) or
// of a live object; the copy, or a Lua error saying why there is none.
std::shared_ptr<eng::GameObject> InstantiateUnder(const std::shared_ptr<eng::Object>& original, eng::Transform* parent) {
  if (eng::IsNull(original)) throw std::invalid_argument("The Object you want to instantiate is null.");
  std::string error;
  auto copy = eng::InstantiateObject(original, parent, &error);
  if (!copy) throw std::runtime_error(error);
  return copy;
}

std::shared_ptr<eng::GameObject> Instantiate1(std::shared_ptr<eng::Object> original) {
  return InstantiateUnder(original, nullptr);
}
std::shared_ptr<eng::GameObject> Instantiate2(std::shared_ptr<eng::Object> original, eng::Transform* parent) {
  return InstantiateUnder(original, parent);
}
// With worldPositionStays the copy keeps the world position it has at the scene's root.
std::shared_ptr<eng::GameObject> Instantiate3(std::shared_ptr<eng::Object> original, eng::Transform* parent,
                                              bool worldPositionStays) {
  if (!worldPositionStays || !parent) return InstantiateUnder(original, parent);
  auto copy = InstantiateUnder(original, nullptr);
  copy->transform().SetParent(parent, true);
  return copy;
}
std::shared_ptr<eng::GameObject> InstantiateAt(std::shared_ptr<eng::Object> original, eng::Vector3 position,
                                               eng::Quaternion rotation) {
  auto copy = InstantiateUnder(original, nullptr);
  copy->transform().SetPosition(position);
  copy->transform().SetRotation(rotation);
  return copy;
}
std::shared_ptr<eng::GameObject> InstantiateAtUnder(std::shared_ptr<eng::Object> original, eng::Vector3 position,
                                                    eng::Quaternion rotation, eng::Transform* parent) {
  auto copy = InstantiateUnder(original, parent);
  copy->transform().SetPosition(position);
  copy->transform().SetRotation(rotation);
  return copy;
}

eng::GameObject* OwnerOf(eng::Object& o) {
  if (auto* go = dynamic_cast<eng::GameObject*>(&o)) return go;
  if (auto* c = dynamic_cast<eng::Component*>(&o)) return c->gameObject();
  return nullptr;
}

// Debug.Log and friends: every argument through tostring, joined by spaces. Plain C style: the
// text is built on the Lua stack, and nothing with a destructor is alive while Lua may raise.
void WriteLog(eng::LogLevel level, const char* text, size_t size) noexcept {
  try {
    eng::Log::Write(level, std::string_view(text, size));
  } catch (...) {
  }
}

template <eng::LogLevel Level>
int DebugLog(lua_State* L) {
  const int n = lua_gettop(L);
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  for (int i = 1; i <= n; ++i) {
    if (i > 1) luaL_addchar(&b, ' ');
    luaL_tolstring(L, i, nullptr);
    luaL_addvalue(&b);
  }
  luaL_pushresult(&b);
  size_t size = 0;
  const char* text = lua_tolstring(L, -1, &size);
  WriteLog(Level, text, size);
  return 0;
}

}  // namespace

void RegisterComponentType(const std::string& typeName, ComponentFactory factory) {
  std::lock_guard lock(gFactoryMutex);
  Factories()[typeName] = std::move(factory);
}

std::shared_ptr<eng::Component> AddComponentByName(eng::GameObject& go, const std::string& type) {
  ComponentFactory factory;
  {
    std::lock_guard lock(gFactoryMutex);
    auto it = Factories().find(type);
    if (it != Factories().end()) factory = it->second;
  }
  if (!factory) throw std::runtime_error("no component type '" + type + "' can be added");
  auto c = factory();
  if (!c) throw std::runtime_error("the factory of '" + type + "' made nothing");
  go.Attach(c);
  return c;
}

std::vector<std::string> RegisteredComponentTypes() {
  std::lock_guard lock(gFactoryMutex);
  std::vector<std::string> out;
  for (const auto& [name, f] : Factories()) out.push_back(name);
  return out;
}

void OpenEngine(Binder& binder) {
  using eng::Component;
  using eng::GameObject;
  using eng::Object;
  using eng::Transform;

  binder.Class<Object>("Object")
      .Property<&Object::name, &Object::SetName>("name")
      .Method<&Object::GetInstanceID>("GetInstanceID")
      .Static<[](std::shared_ptr<Object> o, std::optional<double> delay) { Object::Destroy(o, delay.value_or(0)); }>(
          "Destroy")
      .Static<[](std::shared_ptr<Object> o) { Object::DestroyImmediate(o); }>("DestroyImmediate")
      .StaticOverloads<&Instantiate1, &Instantiate2, &Instantiate3, &InstantiateAt, &InstantiateAtUnder>("Instantiate")
      .Static<[](std::shared_ptr<Object> o) {
        GameObject* go = o ? OwnerOf(*o) : nullptr;
        if (go) GameObject::DontDestroyOnLoad(go->self());
      }>("DontDestroyOnLoad");

  binder.Class<GameObject>("GameObject")
      .Static<[](std::optional<std::string> name) {
        return GameObject::Create(name ? std::move(*name) : std::string("New Game Object"));
      }>("New")
      .Static<&GameObject::Find>("Find")
      .Property<&GameObject::activeSelf>("activeSelf")
      .Property<&GameObject::activeInHierarchy>("activeInHierarchy")
      .Method<&GameObject::SetActive>("SetActive")
      .Property<&GameObject::transformPtr>("transform")
      .Property<&GameObject::tag>("tag")
      .Property<&GameObject::layer>("layer")
      .Method<[](GameObject& go, std::string_view type, lua_State* L) { return FindComponent(L, go, type); }>(
          "GetComponent")
      .Method<[](GameObject& go, std::string_view type, lua_State* L) { return FindComponents(L, go, type); }>(
          "GetComponents")
      .Method<&AddComponentByName>("AddComponent")
      .Method<[](GameObject& go, std::string_view method, eng::Value arg) { return go.SendMessage(method, arg); }>(
          "SendMessage")
      .Method<[](GameObject& go, std::string_view method, eng::Value arg) { go.BroadcastMessage(method, arg); }>(
          "BroadcastMessage");

  binder.Class<Component>("Component")
      .Property<&Component::gameObjectPtr>("gameObject")
      .Property<[](Component& c) -> std::shared_ptr<Transform> {
        return c.gameObject() ? c.gameObject()->transformPtr() : nullptr;
      }>("transform")
      .Property<[](Component& c) { return c.gameObject() ? c.gameObject()->name() : c.name(); },
                [](Component& c, std::string n) {
                  if (c.gameObject()) c.gameObject()->SetName(std::move(n));
                }>("name")
      .Property<[](Component& c) { return c.gameObject() ? c.gameObject()->tag : std::string(); }>("tag")
      .Property<&Component::enabled>("enabled")
      .Property<&Component::isActiveAndEnabled>("isActiveAndEnabled")
      .Method<[](Component& c, std::string_view type, lua_State* L) -> std::shared_ptr<Component> {
        return c.gameObject() ? FindComponent(L, *c.gameObject(), type) : nullptr;
      }>("GetComponent")
      .Method<[](Component& c, std::string_view method, eng::Value arg) {
        return c.gameObject() && c.gameObject()->SendMessage(method, arg);
      }>("SendMessage");

  binder.Class<eng::Behaviour>("Behaviour")
      .Base<Component>()
      .Property<&eng::Behaviour::enabled, &eng::Behaviour::SetEnabled>("enabled");

  binder.Class<Transform>("Transform")
      .Base<Component>()
      .Property<&Transform::parent, [](Transform& t, Transform* p) { t.SetParent(p, true); }>("parent")
      .Method<[](Transform& t, Transform* p, std::optional<bool> stays) { t.SetParent(p, stays.value_or(true)); }>(
          "SetParent")
      .Property<&Transform::childCount>("childCount")
      .Method<&Transform::GetChild>("GetChild")
      .Method<&Transform::Find>("Find")
      .Property<[](Transform& t) { return t.root(); }>("root")
      .Property<&Transform::localPosition, &Transform::SetLocalPosition>("localPosition")
      .Property<&Transform::position, &Transform::SetPosition>("position")
      .Property<&Transform::localScale, &Transform::SetLocalScale>("localScale")
      .Property<&Transform::lossyScale>("lossyScale")
      .Property<&Transform::localEulerAngles, &Transform::SetLocalEulerAngles>("localEulerAngles")
      .Property<[](Transform& t) { return t.rotation().eulerAngles(); },
                [](Transform& t, eng::Vector3 e) { t.SetRotation(eng::Quaternion::Euler(e)); }>("eulerAngles")
      .Property<&Transform::localRotation, &Transform::SetLocalRotation>("localRotation")
      .Property<&Transform::rotation, &Transform::SetRotation>("rotation")
      .Method<&Transform::GetSiblingIndex>("GetSiblingIndex")
      .Method<&Transform::SetSiblingIndex>("SetSiblingIndex")
      .Method<&Transform::SetAsFirstSibling>("SetAsFirstSibling")
      .Method<&Transform::SetAsLastSibling>("SetAsLastSibling")
      .Method<&Transform::TransformPoint>("TransformPoint")
      .Method<&Transform::InverseTransformPoint>("InverseTransformPoint");

  binder.Module("Time")
      .Property<&eng::Time::deltaTime>("deltaTime")
      .Property<&eng::Time::unscaledDeltaTime>("unscaledDeltaTime")
      .Property<&eng::Time::fixedDeltaTime, &eng::Time::SetFixedDeltaTime>("fixedDeltaTime")
      .Property<&eng::Time::time>("time")
      .Property<&eng::Time::unscaledTime>("unscaledTime")
      .Property<&eng::Time::realtimeSinceStartup>("realtimeSinceStartup")
      .Property<&eng::Time::timeScale, &eng::Time::SetTimeScale>("timeScale")
      .Property<&eng::Time::frameCount>("frameCount")
      .Property<&eng::Time::maximumDeltaTime>("maximumDeltaTime")
      .Property<&eng::Time::inFixedTimeStep>("inFixedTimeStep");

  using eng::RuntimePlatform;
  auto platforms = binder.Module("RuntimePlatform");
  for (auto p : {RuntimePlatform::OSXEditor, RuntimePlatform::OSXPlayer, RuntimePlatform::WindowsPlayer,
                 RuntimePlatform::WindowsEditor, RuntimePlatform::IPhonePlayer, RuntimePlatform::Android,
                 RuntimePlatform::WebGLPlayer, RuntimePlatform::LinuxPlayer})
    platforms.Constant(eng::RuntimePlatformName(p), static_cast<int>(p));
  binder.Module("NetworkReachability")
      .Constant("NotReachable", static_cast<int>(eng::NetworkReachability::NotReachable))
      .Constant("ReachableViaCarrierDataNetwork",
                static_cast<int>(eng::NetworkReachability::ReachableViaCarrierDataNetwork))
      .Constant("ReachableViaLocalAreaNetwork", static_cast<int>(eng::NetworkReachability::ReachableViaLocalAreaNetwork));

  binder.Module("Application")
      .Property<&eng::Application::platform>("platform")
      .Property<&eng::Application::version>("version")
      .Property<&eng::Application::dataPath>("dataPath")
      .Property<&eng::Application::persistentDataPath>("persistentDataPath")
      .Property<&eng::Application::streamingAssetsPath>("streamingAssetsPath")
      .Property<&eng::Application::targetFrameRate, &eng::Application::SetTargetFrameRate>("targetFrameRate")
      .Property<&eng::Application::isEditor>("isEditor")
      .Property<&eng::Application::isMobilePlatform>("isMobilePlatform")
      .Property<[] { return true; }>("isPlaying")
      .Property<&eng::Application::internetReachability>("internetReachability")
      .Function<&eng::Application::OpenURL>("OpenURL")
      .Function<[](std::optional<int> code) { eng::Application::Quit(code.value_or(0)); }>("Quit");

  binder.Module("Debug")
      .Raw("Log", &DebugLog<eng::LogLevel::Info>)
      .Raw("LogWarning", &DebugLog<eng::LogLevel::Warning>)
      .Raw("LogError", &DebugLog<eng::LogLevel::Error>);

  OpenEngineMath(binder);
}

}  // namespace lua
