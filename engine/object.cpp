#include "engine/object.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "engine/engine.h"
#include "engine/lifecycle.h"
#include "engine/log.h"

namespace eng {
using detail::SafeCall;

namespace {
std::atomic<int64_t> gNextId{1};

void NoteDisabled() {
  if (auto* e = Engine::Current()) e->ComponentDisabled();
}

Engine& RequireEngine() {
  auto* e = Engine::Current();
  if (!e) throw std::logic_error("no engine is running");
  return *e;
}

void SplitPath(std::string_view path, std::vector<std::string_view>& out) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    if (slash > start) out.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
}
}  // namespace

// ---- Object ----

Object::Object() : id_(gNextId++) {}
Object::~Object() = default;

void Object::Kill() {
  if (!alive_) return;
  alive_ = false;
  OnKilled();
}

void Object::Destroy(const std::shared_ptr<Object>& obj, double delay) {
  if (!obj || !obj->IsAlive()) return;
  auto* e = Engine::Current();
  const bool sceneObject = dynamic_cast<GameObject*>(obj.get()) || dynamic_cast<Component*>(obj.get());
  if (e && sceneObject) {
    e->QueueDestroy(obj, delay);
  } else {
    obj->Kill();
  }
}

void Object::DestroyImmediate(const std::shared_ptr<Object>& obj) {
  if (!obj || !obj->IsAlive()) return;
  obj->Kill();
}

// ---- Component ----

Component::Component() = default;
Component::~Component() = default;

std::shared_ptr<GameObject> Component::gameObjectPtr() const {
  return owner_ ? owner_->self() : nullptr;
}

Transform& Component::transform() const {
  if (!owner_) throw std::runtime_error("the component has been destroyed");
  return owner_->transform();
}

bool Component::isActiveAndEnabled() const { return enabledCalled_; }

void Component::OnKilled() {
  // Destroying a component on its own: disable, destroy, detach. (When the whole object dies the
  // object has already delivered OnDisable/OnDestroy and cleared owner_.)
  if (owner_) {
    if (dynamic_cast<Transform*>(this)) {
      // A transform dies only with its object.
      owner_->Kill();
      return;
    }
    if (enabledCalled_) {
      enabledCalled_ = false;
      NoteDisabled();
      SafeCall(this, "OnDisable", [&] { OnDisable(); });
    }
    if (auto* b = dynamic_cast<Behaviour*>(this); b && Engine::Current()) Engine::Current()->StopRoutinesOf(b);
    if (awoken_) SafeCall(this, "OnDestroy", [&] { OnDestroy(); });
    owner_->RemoveComponent(this);
    owner_ = nullptr;
  }
}

// ---- Behaviour ----

void Behaviour::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  GameObject* go = gameObject();
  if (!go || !IsAlive() || !awoken()) return;
  if (on && go->activeInHierarchy() && !isActiveAndEnabled()) {
    // GameObject grants access to the private flags through friendship.
    go->PropagateActive(true);
  } else if (!on && isActiveAndEnabled()) {
    go->PropagateActive(false);
  }
}

RoutineHandle Behaviour::StartCoroutine(Routine routine) {
  if (!IsAlive() || !gameObject() || !gameObject()->activeInHierarchy()) {
    Log::Error("Coroutine couldn't be started because the game object '" +
               (gameObject() ? gameObject()->name() : std::string("?")) + "' is inactive!");
    return {};
  }
  return RequireEngine().StartRoutine(this, std::move(routine));
}

void Behaviour::StopCoroutine(RoutineHandle handle) {
  if (handle && Engine::Current()) Engine::Current()->StopRoutine(handle.id);
}

void Behaviour::StopAllCoroutines() {
  if (Engine::Current()) Engine::Current()->StopRoutinesOf(this);
}

// ---- Transform ----

Transform::Transform() { SetFrameCallbacks(0); }

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return &children_[static_cast<size_t>(index)]->transform();
}

int Transform::GetSiblingIndex() const {
  const GameObject* go = gameObject();
  if (!go) return 0;
  if (parent_) {
    auto& sibs = parent_->children_;
    for (size_t i = 0; i < sibs.size(); ++i)
      if (sibs[i].get() == go) return static_cast<int>(i);
    return 0;
  }
  if (auto* sc = go->scene()) {
    auto& roots = sc->roots_;
    for (size_t i = 0; i < roots.size(); ++i)
      if (roots[i].get() == go) return static_cast<int>(i);
  }
  return 0;
}

namespace {
void MoveWithin(std::vector<std::shared_ptr<GameObject>>& list, const GameObject* go, int index) {
  auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == go; });
  if (it == list.end()) return;
  auto keep = *it;
  list.erase(it);
  index = std::clamp(index, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + index, keep);
}
}  // namespace

void Transform::SetSiblingIndex(int index) {
  GameObject* go = gameObject();
  if (!go) return;
  if (parent_) {
    MoveWithin(parent_->children_, go, index);
  } else if (auto* sc = go->scene()) {
    MoveWithin(sc->roots_, go, index);
  }
}

void Transform::SetAsLastSibling() {
  SetSiblingIndex(1 << 30);
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

Transform* Transform::Find(std::string_view path) const {
  std::vector<std::string_view> parts;
  SplitPath(path, parts);
  const Transform* t = this;
  for (auto part : parts) {
    const Transform* next = nullptr;
    for (auto& child : t->children_) {
      if (child->IsAlive() && child->name() == part) {
        next = &child->transform();
        break;
      }
    }
    if (!next) return nullptr;
    t = next;
  }
  return const_cast<Transform*>(t);
}

std::string Transform::GetPath() const {
  std::string path = gameObject() ? gameObject()->name() : "";
  for (Transform* p = parent_; p; p = p->parent_) path = p->gameObject()->name() + "/" + path;
  return path;
}

Quaternion Transform::rotation() const {
  return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

Vector3 Transform::lossyScale() const {
  return parent_ ? Scale(parent_->lossyScale(), localScale_) : localScale_;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
  Vector3 p = localPosition_ + localRotation_ * Scale(localScale_, local);
  return parent_ ? parent_->TransformPoint(p) : p;
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  Vector3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
  Vector3 q = localRotation_.Inverse() * (p - localPosition_);
  auto inv = [](float s) { return s == 0 ? 0.0f : 1.0f / s; };
  return {q.x * inv(localScale_.x), q.y * inv(localScale_.y), q.z * inv(localScale_.z)};
}

Vector3 Transform::position() const {
  return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vector3 world) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(world) : world;
}

void Transform::SetRotation(Quaternion world) {
  localRotation_ = parent_ ? parent_->rotation().Inverse() * world : world;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  GameObject* go = gameObject();
  if (!go || newParent == parent_) return;
  for (Transform* p = newParent; p; p = p->parent_) {
    if (p == this) {
      Log::Error("Cannot set the parent of '" + go->name() + "' to one of its own children");
      return;
    }
  }
  const bool wasActive = go->activeInHierarchy();
  const Vector3 worldPos = position();
  const Quaternion worldRot = rotation();
  const Vector3 worldScale = lossyScale();

  auto keep = go->self();
  if (parent_) {
    std::erase_if(parent_->children_, [&](auto& p) { return p.get() == go; });
  } else if (go->scene()) {
    go->scene()->RemoveRoot(go);
  }
  parent_ = newParent;
  if (newParent) {
    newParent->children_.push_back(keep);
    // Children live in their parent's scene.
    Scene* sc = newParent->gameObject()->scene();
    std::vector<GameObject*> stack{go};
    while (!stack.empty()) {
      GameObject* g = stack.back();
      stack.pop_back();
      g->scene_ = sc;
      for (auto& c : g->transform().children_) stack.push_back(c.get());
    }
  } else if (go->scene()) {
    go->scene()->AddRoot(keep);
  }
  if (worldPositionStays) {
    SetPosition(worldPos);
    SetRotation(worldRot);
    Vector3 ps = newParent ? newParent->lossyScale() : Vector3::one();
    auto div = [](float a, float b) { return b == 0 ? a : a / b; };
    localScale_ = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
  }
  OnParentChanged();
  const bool nowActive = go->activeInHierarchy();
  if (wasActive != nowActive) go->PropagateActive(nowActive);
}

// ---- GameObject ----

std::shared_ptr<GameObject> GameObject::Create(std::string name, std::shared_ptr<Transform> transform) {
  Engine& e = RequireEngine();
  std::shared_ptr<GameObject> go(new GameObject());
  go->SetName(std::move(name));
  go->transform_ = transform ? std::move(transform) : std::make_shared<Transform>();
  go->transform_->owner_ = go.get();
  go->transform_->awoken_ = true;
  go->components_.push_back(go->transform_);
  Scene& sc = e.scenes().creationScene();
  go->scene_ = &sc;
  sc.AddRoot(go);
  return go;
}

GameObject::~GameObject() {
  for (auto& c : components_) c->owner_ = nullptr;
}

bool GameObject::activeInHierarchy() const {
  if (!IsAlive() || !scene_ || !scene_->isLoaded()) return false;
  for (const GameObject* g = this; g;) {
    if (!g->activeSelf_) return false;
    Transform* p = g->transform_->parent();
    g = p ? p->gameObject() : nullptr;
  }
  return true;
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active || !IsAlive()) return;
  const bool was = activeInHierarchy();
  activeSelf_ = active;
  const bool now = activeInHierarchy();
  if (was != now) PropagateActive(now);
}

void GameObject::PropagateActive(bool activating) {
  Engine* e = Engine::Current();
  auto keep = self();
  if (activating) {
    if (!activeInHierarchy()) return;
    // Copy: callbacks may add components (they get their own Awake through Attach).
    auto comps = components_;
    for (auto& c : comps) {
      if (!c->IsAlive() || c->owner_ != this) continue;
      if (!c->awoken_) {
        c->awoken_ = true;
        SafeCall(c.get(), "Awake", [&] { c->Awake(); });
        if (!c->IsAlive() || !activeInHierarchy()) continue;
      }
      if (c->enabled() && !c->enabledCalled_) {
        c->enabledCalled_ = true;
        if (e) e->ComponentEnabled(c);
        SafeCall(c.get(), "OnEnable", [&] { c->OnEnable(); });
      }
    }
    auto children = transform_->children_;
    for (auto& child : children)
      if (child->IsAlive() && child->activeSelf_) child->PropagateActive(true);
  } else {
    auto comps = components_;
    for (auto& c : comps) {
      if (!c->IsAlive()) continue;
      if (c->enabledCalled_ && !(c->enabled() && activeInHierarchy())) {
        c->enabledCalled_ = false;
        NoteDisabled();
        SafeCall(c.get(), "OnDisable", [&] { c->OnDisable(); });
      }
      if (!activeInHierarchy())
        if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && e) e->StopRoutinesOf(b);
    }
    if (!activeInHierarchy()) {
      auto children = transform_->children_;
      for (auto& child : children)
        if (child->IsAlive()) child->PropagateActive(false);
    }
  }
}

void GameObject::Attach(const std::shared_ptr<Component>& c) {
  if (!c || !IsAlive()) return;
  if (c->owner_) throw std::logic_error("component is already attached");
  c->owner_ = this;
  components_.push_back(c);
  if (activeInHierarchy()) {
    c->awoken_ = true;
    SafeCall(c.get(), "Awake", [&] { c->Awake(); });
    if (c->IsAlive() && c->enabled() && !c->enabledCalled_ && activeInHierarchy()) {
      c->enabledCalled_ = true;
      if (auto* e = Engine::Current()) e->ComponentEnabled(c);
      SafeCall(c.get(), "OnEnable", [&] { c->OnEnable(); });
    }
  }
}

void GameObject::RemoveComponent(Component* c) {
  std::erase_if(components_, [&](auto& p) { return p.get() == c; });
}

std::shared_ptr<Component> GameObject::GetComponentByTypeName(std::string_view typeName) const {
  for (auto& c : components_)
    if (c->IsAlive() && c->TypeName() == typeName) return c;
  return nullptr;
}

bool GameObject::SendMessage(std::string_view method, const Value& arg, bool requireReceiver) {
  bool handled = false;
  if (activeInHierarchy()) {
    auto comps = components_;
    for (auto& c : comps) {
      if (!c->IsAlive()) continue;
      bool h = false;
      SafeCall(c.get(), "SendMessage", [&] { h = c->OnMessage(method, arg); });
      handled = handled || h;
    }
  }
  if (!handled && requireReceiver)
    Log::Warning("SendMessage " + std::string(method) + " has no receiver on '" + name() + "'");
  return handled;
}

void GameObject::BroadcastMessage(std::string_view method, const Value& arg) {
  SendMessage(method, arg);
  auto children = transform_->children_;
  for (auto& child : children)
    if (child->IsAlive()) child->BroadcastMessage(method, arg);
}

void GameObject::OnKilled() {
  // Disable the whole subtree first, then destroy it. Every object of the subtree is held here until
  // the end, so callbacks that drop references cannot free anything we still walk.
  Engine* e = Engine::Current();
  std::vector<std::shared_ptr<GameObject>> order;
  std::vector<std::shared_ptr<GameObject>> stack{self()};
  while (!stack.empty()) {
    auto g = stack.back();
    stack.pop_back();
    order.push_back(g);
    for (auto& c : g->transform_->children_) stack.push_back(c);
  }
  for (auto& g : order) {
    auto comps = g->components_;
    for (auto& c : comps) {
      if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        NoteDisabled();
        SafeCall(c.get(), "OnDisable", [&] { c->OnDisable(); });
      }
      if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && e) e->StopRoutinesOf(b);
    }
  }
  for (auto& g : order) {
    auto comps = g->components_;
    for (auto& c : comps) {
      if (c->awoken_ && c->IsAlive() && !dynamic_cast<Transform*>(c.get()))
        SafeCall(c.get(), "OnDestroy", [&] { c->OnDestroy(); });
    }
  }
  // Detach from the parent or the scene.
  if (Transform* p = transform_->parent_) {
    std::erase_if(p->children_, [&](auto& c) { return c.get() == this; });
    transform_->parent_ = nullptr;
  } else if (scene_) {
    scene_->RemoveRoot(this);
  }
  for (auto& g : order) {
    for (auto& c : g->components_) {
      c->owner_ = nullptr;
      c->enabledCalled_ = false;
      c->MarkDead();
      NoteDisabled();
    }
    if (g.get() != this) g->MarkDead();
    g->scene_ = nullptr;
    g->components_.clear();
  }
  for (auto& g : order) {
    g->transform_->children_.clear();
    g->transform_->parent_ = nullptr;
  }
}

std::shared_ptr<GameObject> GameObject::Find(std::string_view nameOrPath) {
  Engine* e = Engine::Current();
  if (!e || nameOrPath.empty()) return nullptr;
  const bool anchored = nameOrPath.front() == '/';
  if (anchored) nameOrPath.remove_prefix(1);
  // The first live object, depth first in hierarchy order over both scenes, for which `match` is
  // true; only the roots when the name is anchored. `skipInactive` leaves out inactive objects
  // and what is below them.
  auto first = [&](bool skipInactive, auto&& match) -> GameObject* {
    for (Scene* sc : {&e->scenes().activeScene(), &e->scenes().dontDestroyScene()}) {
      std::vector<GameObject*> stack;
      for (auto it = sc->roots_.rbegin(); it != sc->roots_.rend(); ++it) stack.push_back(it->get());
      while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        if (!g->IsAlive() || (skipInactive && !g->activeSelf_)) continue;
        if (match(g)) return g;
        if (anchored) continue;
        auto& ch = g->transform_->children_;
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(it->get());
      }
    }
    return nullptr;
  };
  if (nameOrPath.find('/') != std::string_view::npos) {
    // "Parent/Child/...": an object named like the first part whose transform finds the rest.
    std::vector<std::string_view> parts;
    SplitPath(nameOrPath, parts);
    if (parts.empty()) return nullptr;
    const std::string rest(nameOrPath.substr(nameOrPath.find('/') + 1));
    Transform* found = nullptr;
    first(false, [&](GameObject* g) {
      if (g->name() != parts[0]) return false;
      Transform* t = g->transform().Find(rest);
      if (!t || !t->gameObject()->activeInHierarchy()) return false;
      found = t;
      return true;
    });
    return found ? found->gameObject()->self() : nullptr;
  }
  GameObject* g = first(true, [&](GameObject* o) { return o->name() == nameOrPath && o->activeInHierarchy(); });
  return g ? g->self() : nullptr;
}

void GameObject::DontDestroyOnLoad(const std::shared_ptr<GameObject>& root) {
  Engine* e = Engine::Current();
  if (!e || IsNull(root)) return;
  if (root->transform().parent()) {
    Log::Warning("DontDestroyOnLoad only works for root GameObjects");
    return;
  }
  Scene& target = e->scenes().dontDestroyScene();
  if (root->scene_ == &target) return;
  if (root->scene_) root->scene_->RemoveRoot(root.get());
  std::vector<GameObject*> stack{root.get()};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    g->scene_ = &target;
    for (auto& c : g->transform_->children_) stack.push_back(c.get());
  }
  target.AddRoot(root);
}

}  // namespace eng
