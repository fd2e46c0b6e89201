// Scene objects and components.
//
// Every engine object is held by shared_ptr. Destroying an object marks it dead: it stays in memory
// while anyone holds it, but IsAlive() is false and IsNull() is true everywhere (also from scripts).
// GameObject destruction is deferred to the end of the frame (Destroy) unless DestroyImmediate is used.
//
// Lifecycle of a component (as the engine calls it):
//   Awake       once, when the component exists on an object active in the hierarchy
//               (at AddComponent, or later when the object first becomes active)
//   OnEnable    each time it becomes enabled and active
//   Start       once, before its first Update / FixedUpdate (at the next start pass of a frame)
//   FixedUpdate each fixed step; Update each frame; LateUpdate after every Update of the frame
//   OnApplicationPause / OnApplicationFocus when the engine reports them
//   OnDisable   each time it stops being enabled and active (also before destruction)
//   OnDestroy   once, at destruction, if Awake ran
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/math.h"
#include "engine/routine.h"
#include "engine/value.h"

namespace eng {

class Component;
class GameObject;
class Scene;
class Transform;
class Engine;

class Object : public std::enable_shared_from_this<Object> {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const std::string& name() const { return name_; }
  virtual void SetName(std::string n) { name_ = std::move(n); }
  bool IsAlive() const { return alive_; }
  int64_t GetInstanceID() const { return id_; }
  // The registered type name ("GameObject", "Transform", "Texture2D", a component's type name...).
  virtual std::string_view TypeName() const = 0;

  // Destroys the object at the end of the current frame (GameObjects and components), or after
  // `delay` seconds of scaled time. Other objects (assets) die at once.
  static void Destroy(const std::shared_ptr<Object>& obj, double delay = 0);
  static void DestroyImmediate(const std::shared_ptr<Object>& obj);

 protected:
  friend class Engine;
  // Called once when the object dies. Subclasses release what they hold.
  virtual void OnKilled() {}
  void Kill();
  void MarkDead() { alive_ = false; }  // dies without OnKilled (the owner already cleaned up)

  // Per-frame state of components, kept here beside the vtable pointer so that the frame loop's
  // check and its virtual call touch one cache line. Only Component uses them.
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable delivered and OnDisable not yet

 private:
  int64_t id_;
  bool alive_ = true;
  std::string name_;
};

inline bool IsNull(const Object* o) { return o == nullptr || !o->IsAlive(); }
inline bool IsNull(const std::shared_ptr<Object>& o) { return IsNull(o.get()); }
template <class T>
bool IsNull(const std::shared_ptr<T>& o) { return o == nullptr || !o->IsAlive(); }

// Which per-frame calls a component wants; the engine only calls what is asked for.
enum FrameCallback : uint32_t {
  kCallUpdate = 1u << 0,
  kCallLateUpdate = 1u << 1,
  kCallFixedUpdate = 1u << 2,
  kCallAllFrame = kCallUpdate | kCallLateUpdate | kCallFixedUpdate,
};

class Component : public Object {
 public:
  Component();
  ~Component() override;

  GameObject* gameObject() const { return owner_; }
  std::shared_ptr<GameObject> gameObjectPtr() const;
  Transform& transform() const;

  std::string_view TypeName() const override { return "Component"; }

  // Lifecycle; see the top of this file.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void FixedUpdate() {}
  virtual void OnApplicationPause(bool paused) {}
  virtual void OnApplicationFocus(bool focused) {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  // A message sent by name (GameObject::SendMessage). Return true when this component handled it.
  virtual bool OnMessage(std::string_view method, const Value& arg) { return false; }

  // Behaviours can be switched off; plain components (Transform) are always enabled.
  virtual bool enabled() const { return true; }
  bool isActiveAndEnabled() const;
  uint32_t frameCallbacks() const { return callbacks_; }

  // Serialised fields for scene/template documents and the inspector-like tooling: a component
  // type registers its fields once (see ComponentRegistry); this is the generic access.
  bool awoken() const { return awoken_; }
  bool started() const { return started_; }

 protected:
  // Subclasses call this in their constructor to ask for fewer per-frame calls.
  void SetFrameCallbacks(uint32_t mask) { callbacks_ = mask; }

 private:
  friend class GameObject;
  friend class Engine;
  void OnKilled() override;

  GameObject* owner_ = nullptr;
  uint32_t callbacks_ = kCallAllFrame;
  bool awoken_ = false;
  bool destroyQueued_ = false;
  bool listed_ = false;  // in the engine's per-frame lists
};

class Behaviour : public Component {
 public:
  std::string_view TypeName() const override { return "Behaviour"; }
  bool enabled() const override { return enabled_; }
  void SetEnabled(bool on);

  // Routines owned by this behaviour (see engine/routine.h). Disabling the behaviour does not stop
  // them; deactivating its object or destroying it does.
  RoutineHandle StartCoroutine(Routine routine);
  void StopCoroutine(RoutineHandle handle);
  void StopAllCoroutines();

 private:
  bool enabled_ = true;
};

class Transform : public Component {
 public:
  Transform();
  std::string_view TypeName() const override { return "Transform"; }

  Transform* parent() const { return parent_; }
  // Re-parents; with worldPositionStays the world position, rotation and scale are kept.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  const std::vector<std::shared_ptr<GameObject>>& children() const { return children_; }
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  Transform* root();
  // A child at a relative path "a/b/c" (names), or null.
  Transform* Find(std::string_view path) const;
  // Full path from the root: "Root/Child/Leaf".
  std::string GetPath() const;

  Vector3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vector3 p) { localPosition_ = p; }
  Quaternion localRotation() const { return localRotation_; }
  void SetLocalRotation(Quaternion q) { localRotation_ = q; }
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void SetLocalEulerAngles(Vector3 e) { localRotation_ = Quaternion::Euler(e); }
  Vector3 localScale() const { return localScale_; }
  void SetLocalScale(Vector3 s) { localScale_ = s; }

  Vector3 position() const;
  void SetPosition(Vector3 world);
  Quaternion rotation() const;
  void SetRotation(Quaternion world);
  Vector3 lossyScale() const;

  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;

 protected:
  virtual void OnParentChanged() {}

 private:
  friend class GameObject;
  Transform* parent_ = nullptr;
  std::vector<std::shared_ptr<GameObject>> children_;
  Vector3 localPosition_{};
  Quaternion localRotation_{};
  Vector3 localScale_ = Vector3::one();
};

class GameObject final : public Object {
 public:
  // Creates an object at the root of the active scene (or, with `transform`, of a custom transform
  // type such as RectTransform). The object is active.
  static std::shared_ptr<GameObject> Create(std::string name = "New Game Object",
                                            std::shared_ptr<Transform> transform = nullptr);
  ~GameObject() override;

  std::string_view TypeName() const override { return "GameObject"; }

  Transform& transform() const { return *transform_; }
  std::shared_ptr<Transform> transformPtr() const { return transform_; }
  std::shared_ptr<GameObject> self() { return std::static_pointer_cast<GameObject>(shared_from_this()); }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  void SetActive(bool active);

  Scene* scene() const { return scene_; }
  std::string tag = "Untagged";
  int layer = 0;

  // Components. AddComponent runs Awake/OnEnable at once when the object is active in the hierarchy.
  template <class T, class... Args>
  std::shared_ptr<T> AddComponent(Args&&... args) {
    auto c = std::make_shared<T>(std::forward<Args>(args)...);
    Attach(c);
    return c;
  }
  void Attach(const std::shared_ptr<Component>& component);

  template <class T>
  std::shared_ptr<T> GetComponent() const {
    for (auto& c : components_)
      if (c->IsAlive())
        if (auto t = std::dynamic_pointer_cast<T>(c)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<std::shared_ptr<T>> GetComponents() const {
    std::vector<std::shared_ptr<T>> out;
    for (auto& c : components_)
      if (c->IsAlive())
        if (auto t = std::dynamic_pointer_cast<T>(c)) out.push_back(t);
    return out;
  }
  template <class T>
  std::shared_ptr<T> GetComponentInChildren(bool includeInactive = false) const;
  std::shared_ptr<Component> GetComponentByTypeName(std::string_view typeName) const;
  const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

  // Calls OnMessage(method, arg) on every live component; logs a warning when nobody handled it
  // and requireReceiver is set. Returns whether anybody handled it.
  bool SendMessage(std::string_view method, const Value& arg = {}, bool requireReceiver = false);
  // The same on this object and every descendant.
  void BroadcastMessage(std::string_view method, const Value& arg = {});

  // Finds an active object by name, or by a path "Parent/Child" (a leading "/" anchors at a root).
  static std::shared_ptr<GameObject> Find(std::string_view nameOrPath);
  // Keeps the root object (and its tree) alive across scene loads.
  static void DontDestroyOnLoad(const std::shared_ptr<GameObject>& root);

 private:
  friend class Transform;
  friend class Engine;
  friend class Scene;
  friend class SceneManager;
  friend class Component;
  friend class Behaviour;
  GameObject() = default;
  void OnKilled() override;
  // Delivers Awake/OnEnable (activating) or OnDisable (deactivating) to this subtree.
  void PropagateActive(bool activating);
  void RemoveComponent(Component* c);

  std::shared_ptr<Transform> transform_;
  std::vector<std::shared_ptr<Component>> components_;
  Scene* scene_ = nullptr;
  bool activeSelf_ = true;
  bool destroyQueued_ = false;
};

template <class T>
std::shared_ptr<T> GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy()) return nullptr;
  if (auto c = GetComponent<T>()) return c;
  for (auto& child : transform_->children()) {
    if (auto c = child->GetComponentInChildren<T>(includeInactive)) return c;
  }
  return nullptr;
}

}  // namespace eng
