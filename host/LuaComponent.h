// A scene component driven by a Lua module. At creation it requires the module named by
// m_LuaScriptFile, calls its New() for the script object, sets the object's "gameObject",
// "transform" and "cshap" fields and forwards the engine's events to the object's functions of
// the same name, each called as obj:Event(args) with args an ObjectArray of (obj, scene object
// [, extra]):
//
//   Awake, OnEnable, Start, OnDestroy, OnLevelWasLoaded     (obj, own object)
//   OnApplicationPause / OnApplicationFocus                 (obj, own object, flag)
//   OnMouseDown                                             (obj, own object)
//   OnTriggerEnter / OnCollisionEnter                       (obj, the other object)
//   OnClick, OnDoubleClick, OnHover, OnPress, OnSelect, OnScroll, OnDrag, OnDragStart, OnDragOver,
//   OnDragOut, OnDragEnd, OnKey, OnNavigate, OnPan, OnTooltip, FishSpecialAnimationEvent
//                                                           (obj, own object)
//   OnDrop                                                  (obj, own object, the dropped object)
//
// Nothing is forwarded per frame or on disable. A component whose module fails to build stays
// inert (logged once). A failing event function raises into the engine's dispatch of that event
// only. Module names are compared normalised: "a/b/c.lua", "a.b.c" and "a/b/c" are the same.
// Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object.h"
#include "engine/value.h"

namespace lua {
class LuaRef;
}

namespace script {

class LuaComponent : public eng::Behaviour {
 public:
  LuaComponent();
  ~LuaComponent() override;
  std::string_view TypeName() const override { return "LuaComponent"; }

  std::string m_LuaScriptFile;
  std::string m_LuaScriptFileInner;
  std::string m_LuaScriptShadow;
  std::weak_ptr<eng::GameObject> m_gameObj;

  // The script object, or null until built (or when building failed, or after OnDestroy).
  const std::shared_ptr<lua::LuaRef>& LuaModule() const { return luaModule_; }

  static std::shared_ptr<lua::LuaRef> AddLuaComponent(const std::shared_ptr<eng::GameObject>& go, const std::string& luaFile);
  static std::shared_ptr<lua::LuaRef> GetLuaComponent(const std::shared_ptr<eng::GameObject>& go);
  static std::shared_ptr<lua::LuaRef> GetLuaComponent(const std::shared_ptr<eng::GameObject>& go, std::string_view name);
  // None (not an empty list) when nothing matches.
  static std::optional<std::vector<std::shared_ptr<lua::LuaRef>>> GetLuaComponents(
      const std::shared_ptr<eng::GameObject>& go, std::string_view name);
  static void RemoveLuaComponent(const std::shared_ptr<eng::GameObject>& go, std::string_view name);

  // Calls the script object's funcName(obj, ObjectArray(args)) when it is a function.
  void CallLuaFunction(std::string_view funcName, const eng::ValueArray& args);
  // Does nothing and answers none.
  std::optional<eng::Value> CallLuaMethod(std::string_view funcName, const eng::ValueArray& args) { return std::nullopt; }

  // "/" to "."; a trailing ".lua" (any case) cut at the last ".".
  static std::string NormalizeName(std::string_view name);

  // Engine callbacks.
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationFocus(bool focused) override;
  bool OnMessage(std::string_view method, const eng::Value& arg) override;

 private:
  void Forward(std::string_view event);
  void Forward(std::string_view event, const eng::Value& about, const eng::Value* extra);
  eng::Value OwnObject() const;

  std::shared_ptr<lua::LuaRef> luaModule_;
  int sceneLoadedHook_ = 0;
};

// Registers LuaComponent with the engine's component registry (field "m_LuaScriptFile" and
// "m_LuaScriptShadow") so documents create it by name. Idempotent.
void RegisterLuaComponentType();

}  // namespace script
