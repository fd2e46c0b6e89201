#include "host/LuaComponent.h"

#include <array>

#include "engine/component_registry.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/text.h"
#include "lua/binder/binder.h"
#include "host/LuaManager.h"
#include "host/ScriptCalls.h"

namespace script {

namespace {

// Messages forwarded with (obj, own object).
constexpr std::array<std::string_view, 17> kOwnObjectMessages = {
    "OnMouseDown", "OnClick",   "OnDoubleClick", "OnHover",   "OnPress",   "OnSelect",
    "OnScroll",    "OnDrag",    "OnDragStart",   "OnDragOver", "OnDragOut", "OnDragEnd",
    "OnKey",       "OnNavigate", "OnPan",        "OnTooltip", "FishSpecialAnimationEvent"};

bool IsOwnObjectMessage(std::string_view m) {
  for (auto n : kOwnObjectMessages)
    if (n == m) return true;
  return false;
}

// A message argument naming a scene object: the object itself, or a component's object.
eng::Value SceneObjectOf(const eng::Value& v) {
  auto o = v.AsObject();
  if (!o) return v;
  if (auto c = std::dynamic_pointer_cast<eng::Component>(o)) return c->gameObjectPtr() ? eng::Value(c->gameObjectPtr()) : v;
  return v;
}

bool EndsWithLuaIgnoringCase(std::string_view s) {
  return s.size() >= 4 && eng::EqualsIgnoreAsciiCase(s.substr(s.size() - 4), ".lua");
}

std::vector<std::shared_ptr<LuaComponent>> ComponentsOf(const std::shared_ptr<eng::GameObject>& go) {
  if (eng::IsNull(go)) return {};
  return go->GetComponents<LuaComponent>();
}

}  // namespace

LuaComponent::LuaComponent() { SetFrameCallbacks(0); }

LuaComponent::~LuaComponent() = default;

std::string LuaComponent::NormalizeName(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c == '/') c = '.';
  if (EndsWithLuaIgnoringCase(out)) out.resize(out.rfind('.'));
  return out;
}

eng::Value LuaComponent::OwnObject() const {
  if (auto go = m_gameObj.lock()) return eng::Value(go);
  return eng::Value();
}

void LuaComponent::Forward(std::string_view event) { Forward(event, OwnObject(), nullptr); }

void LuaComponent::Forward(std::string_view event, const eng::Value& about, const eng::Value* extra) {
  if (!luaModule_) return;
  eng::ValueArray elements;
  elements.reserve(3);
  elements.emplace_back(std::static_pointer_cast<eng::ScriptRef>(luaModule_));
  elements.push_back(about);
  if (extra) elements.push_back(*extra);
  CallObjectEvent(*luaModule_, event, elements);
}

void LuaComponent::Awake() {
  if (!luaModule_) {
    m_LuaScriptFileInner = NormalizeName(m_LuaScriptFile);
    LuaManager* host = LuaManager::Instance();
    if (!host || !host->GetLuaEnv()) {
      eng::Log::Error("LuaComponent: no script environment to build '" + m_LuaScriptFileInner + "'");
    } else {
      auto results = host->SafeDoString(
          "local tmp = require (" + QuoteLuaString(m_LuaScriptFileInner) + ").New() return tmp", "chunk");
      if (results && !results->empty())
        luaModule_ = std::dynamic_pointer_cast<lua::LuaRef>((*results)[0].AsScript());
      if (!luaModule_)
        eng::Log::Error("LuaComponent: the module '" + m_LuaScriptFileInner + "' gave no script object");
    }
  }
  if (gameObject()) m_gameObj = gameObject()->self();
  if (luaModule_) {
    try {
      auto go = m_gameObj.lock();
      luaModule_->Set("gameObject", go);
      luaModule_->Set("transform", go ? go->transformPtr() : nullptr);
      luaModule_->Set("cshap", std::static_pointer_cast<LuaComponent>(shared_from_this()));
    } catch (const std::exception& e) {
      eng::Log::Error("LuaComponent: setting up the script object of '" + m_LuaScriptFileInner + "' failed: " + e.what());
    }
    if (eng::Engine* engine = eng::Engine::Current(); engine && sceneLoadedHook_ == 0) {
      std::weak_ptr<LuaComponent> weak = std::static_pointer_cast<LuaComponent>(shared_from_this());
      sceneLoadedHook_ = engine->scenes().AddSceneLoaded([weak](eng::Scene&, eng::LoadSceneMode) {
        auto self = weak.lock();
        if (!self || !self->IsAlive() || !self->gameObject() || !self->gameObject()->activeInHierarchy()) return;
        try {
          self->Forward("OnLevelWasLoaded");
        } catch (const std::exception& e) {
          eng::Log::Error("LuaComponent.OnLevelWasLoaded failed on '" + self->gameObject()->name() + "': " + e.what());
        }
      });
    }
  }
  Forward("Awake");
}

void LuaComponent::OnEnable() { Forward("OnEnable"); }

void LuaComponent::Start() { Forward("Start"); }

void LuaComponent::OnDestroy() {
  if (sceneLoadedHook_ != 0) {
    if (eng::Engine* engine = eng::Engine::Current()) engine->scenes().RemoveSceneLoaded(sceneLoadedHook_);
    sceneLoadedHook_ = 0;
  }
  struct Release {
    std::shared_ptr<lua::LuaRef>& module;
    ~Release() { module.reset(); }
  } release{luaModule_};
  Forward("OnDestroy");
}

void LuaComponent::OnApplicationPause(bool paused) {
  const eng::Value flag(paused);
  Forward("OnApplicationPause", OwnObject(), &flag);
}

void LuaComponent::OnApplicationFocus(bool focused) {
  const eng::Value flag(focused);
  Forward("OnApplicationFocus", OwnObject(), &flag);
}

bool LuaComponent::OnMessage(std::string_view method, const eng::Value& arg) {
  if (!luaModule_) return false;
  eng::ValueArray elements;
  elements.emplace_back(std::static_pointer_cast<eng::ScriptRef>(luaModule_));
  if (IsOwnObjectMessage(method)) {
    elements.push_back(OwnObject());
  } else if (method == "OnTriggerEnter" || method == "OnCollisionEnter") {
    elements.push_back(SceneObjectOf(arg));
  } else if (method == "OnDrop") {
    elements.push_back(OwnObject());
    elements.push_back(SceneObjectOf(arg));
  } else {
    return false;
  }
  return CallObjectEvent(*luaModule_, method, elements);
}

void LuaComponent::CallLuaFunction(std::string_view funcName, const eng::ValueArray& args) {
  if (luaModule_) CallObjectEvent(*luaModule_, funcName, args);
}

std::shared_ptr<lua::LuaRef> LuaComponent::AddLuaComponent(const std::shared_ptr<eng::GameObject>& go,
                                                           const std::string& luaFile) {
  if (eng::IsNull(go)) return nullptr;
  const bool wasActive = go->activeSelf();
  go->SetActive(false);
  auto component = go->AddComponent<LuaComponent>();
  component->m_LuaScriptFile = luaFile;
  go->SetActive(wasActive);
  return component->LuaModule();
}

std::shared_ptr<lua::LuaRef> LuaComponent::GetLuaComponent(const std::shared_ptr<eng::GameObject>& go) {
  for (auto& c : ComponentsOf(go)) return c->LuaModule();
  return nullptr;
}

std::shared_ptr<lua::LuaRef> LuaComponent::GetLuaComponent(const std::shared_ptr<eng::GameObject>& go,
                                                           std::string_view name) {
  const std::string wanted = NormalizeName(name);
  for (auto& c : ComponentsOf(go))
    if (c->m_LuaScriptFileInner == wanted) return c->LuaModule();
  return nullptr;
}

std::optional<std::vector<std::shared_ptr<lua::LuaRef>>> LuaComponent::GetLuaComponents(
    const std::shared_ptr<eng::GameObject>& go, std::string_view name) {
  const std::string wanted = NormalizeName(name);
  std::vector<std::shared_ptr<lua::LuaRef>> out;
  for (auto& c : ComponentsOf(go))
    if (c->m_LuaScriptFileInner == wanted) out.push_back(c->LuaModule());
  if (out.empty()) return std::nullopt;
  return out;
}

void LuaComponent::RemoveLuaComponent(const std::shared_ptr<eng::GameObject>& go, std::string_view name) {
  const std::string wanted = NormalizeName(name);
  for (auto& c : ComponentsOf(go)) {
    if (c->m_LuaScriptFileInner == wanted) {
      eng::Object::Destroy(c);
      return;
    }
  }
}

void RegisterLuaComponentType() {
  static const bool registered = [] {
    eng::RegisterComponent<LuaComponent>("LuaComponent", [](eng::ComponentType<LuaComponent>& type) {
      type.Field("m_LuaScriptFile", &LuaComponent::m_LuaScriptFile);
      type.Field("m_LuaScriptShadow", &LuaComponent::m_LuaScriptShadow);
    });
    return true;
  }();
  (void)registered;
}

}  // namespace script
