#include "engine/scene_document.h"

#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "engine/component_registry.h"
#include "engine/engine.h"
#include "engine/json_reader.h"
#include "engine/log.h"

namespace eng {
namespace {

using field_detail::DescribeJson;
using field_detail::IdText;

constexpr int kMaxDepth = 200;              // object nesting in a document
// JSON nesting: two levels per object ("children", then the object), and room for its fields.
constexpr unsigned kMaxJsonDepth = 2 * kMaxDepth + 32;
constexpr size_t kMaxDocumentBytes = 64u << 20;

using ExternalMap = std::unordered_map<std::string, std::shared_ptr<Object>>;

std::string PointerToken(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}

std::string Place(const std::string& source, const std::string& pointer, const std::string& message) {
  return source + ": " + (pointer.empty() ? std::string("/") : pointer) + ": " + message;
}

// ---- the plan: a checked document, nothing created yet ----

struct PlannedComponent {
  std::shared_ptr<const ComponentTypeInfo> type;
  const JsonValue* fields = nullptr;
  bool enabled = true;
  std::string id;
  std::string pointer;
};

struct PlannedObject {
  std::string pointer;
  int parent = -1;
  std::string id;
  std::string name = "GameObject";
  bool active = true;
  std::string tag = "Untagged";
  int layer = 0;
  Vector3 position{};
  Quaternion rotation{};
  Vector3 scale = Vector3::one();
  std::shared_ptr<const ComponentTypeInfo> transformType;
  const JsonValue* transformFields = nullptr;
  std::string transformPointer;
  std::vector<PlannedComponent> components;
};

struct DocumentPlan {
  std::vector<PlannedObject> objects;  // parents before their children
  std::unordered_set<std::string> ids;
};

class CheckRefs final : public FieldRefs {
 public:
  CheckRefs(const DocumentPlan& plan, const ExternalMap* ext) : plan_(plan), ext_(ext) {}
  bool validating() const override { return true; }
  bool Has(const JsonValue& id) const override {
    const std::string key = IdText(id);
    return plan_.ids.count(key) || (ext_ && ext_->count(key));
  }
  std::shared_ptr<Object> Find(const JsonValue&) const override { return nullptr; }

 private:
  const DocumentPlan& plan_;
  const ExternalMap* ext_;
};

class BuiltRefs final : public FieldRefs {
 public:
  explicit BuiltRefs(const ExternalMap* ext) : ext_(ext) {}
  bool validating() const override { return false; }
  bool Has(const JsonValue& id) const override {
    const std::string key = IdText(id);
    return made.count(key) || (ext_ && ext_->count(key));
  }
  std::shared_ptr<Object> Find(const JsonValue& id) const override {
    const std::string key = IdText(id);
    if (auto it = made.find(key); it != made.end()) return it->second;
    if (ext_)
      if (auto it = ext_->find(key); it != ext_->end()) return it->second;
    return nullptr;
  }
  std::unordered_map<std::string, std::shared_ptr<Object>> made;

 private:
  const ExternalMap* ext_;
};

class Planner {
 public:
  // lenientTypes: unknown component types are left out (logged when warnUnknown) instead of failing.
  Planner(const std::string& source, const ExternalMap* ext, DocumentPlan& plan, bool lenientTypes = false,
          bool warnUnknown = true)
      : source_(source), ext_(ext), plan_(plan), lenientTypes_(lenientTypes), warnUnknown_(warnUnknown) {}

  bool Run(const JsonValue& doc, bool isTemplate) {
    if (!doc.IsObject()) return Fail("", "a document is an object with \"objects\", got " + DescribeJson(doc));
    const JsonValue* objects = nullptr;
    for (auto& m : doc.GetObject()) {
      const std::string key(m.name.GetString(), m.name.GetStringLength());
      if (key == "objects") {
        objects = &m.value;
      } else if (key == "version") {
        if (!m.value.IsInt() || m.value.GetInt() != 1) return Fail("/version", "only version 1 is known, got " + DescribeJson(m.value));
      } else {
        return Fail("/" + PointerToken(key), "unknown key \"" + key + "\" (a document has \"objects\" and \"version\")");
      }
    }
    if (!objects) return Fail("", "the document has no \"objects\"");
    if (!objects->IsArray()) return Fail("/objects", "expected an array of objects, got " + DescribeJson(*objects));
    if (isTemplate && objects->Size() != 1)
      return Fail("/objects", "a template has exactly one root object, this one has " + std::to_string(objects->Size()));
    for (rapidjson::SizeType i = 0; i < objects->Size(); ++i)
      if (!PlanObject((*objects)[i], "/objects/" + std::to_string(i), -1, 1)) return false;
    return CheckAllFields();
  }

  std::string error;

 private:
  bool Fail(const std::string& pointer, const std::string& message) {
    error = Place(source_, pointer, message);
    return false;
  }

  bool TakeId(const JsonValue& v, const std::string& pointer, std::string& out) {
    if (!v.IsString() && !v.IsInt64() && !v.IsUint64())
      return Fail(pointer, "an id is a text or an integer, got " + DescribeJson(v));
    out = IdText(v);
    if (out.empty()) return Fail(pointer, "an id may not be empty");
    if (plan_.ids.count(out) || (ext_ && ext_->count(out))) return Fail(pointer, "the id '" + out + "' is used twice");
    plan_.ids.insert(out);
    return true;
  }

  bool ReadVector3(const JsonValue& v, const std::string& pointer, Vector3& out) {
    float f[3];
    FieldError e;
    if (!field_detail::ReadFloats(v, f, 3, e)) return Fail(pointer + e.path, e.message);
    out = {f[0], f[1], f[2]};
    return true;
  }

  bool PlanTransform(const JsonValue& v, const std::string& pointer, PlannedObject& o) {
    if (!v.IsObject()) return Fail(pointer, "expected an object, got " + DescribeJson(v));
    for (auto& m : v.GetObject()) {
      const std::string key(m.name.GetString(), m.name.GetStringLength());
      const std::string at = pointer + "/" + PointerToken(key);
      if (key == "position") {
        if (!ReadVector3(m.value, at, o.position)) return false;
      } else if (key == "scale") {
        if (!ReadVector3(m.value, at, o.scale)) return false;
      } else if (key == "rotation") {
        float f[4];
        FieldError e;
        if (m.value.IsArray() && m.value.Size() == 3) {
          if (!field_detail::ReadFloats(m.value, f, 3, e)) return Fail(at + e.path, e.message);
          o.rotation = Quaternion::Euler({f[0], f[1], f[2]});
        } else if (m.value.IsArray() && m.value.Size() == 4) {
          if (!field_detail::ReadFloats(m.value, f, 4, e)) return Fail(at + e.path, e.message);
          const float len = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2] + f[3] * f[3]);
          if (!(len > 1e-6f) || !std::isfinite(len)) return Fail(at, "a rotation quaternion may not be zero");
          o.rotation = {f[0] / len, f[1] / len, f[2] / len, f[3] / len};
        } else {
          return Fail(at, "expected Euler angles [x, y, z] or a quaternion [x, y, z, w], got " + DescribeJson(m.value));
        }
      } else if (key == "type") {
        if (!m.value.IsString()) return Fail(at, "expected a transform type name, got " + DescribeJson(m.value));
        const std::string name(m.value.GetString(), m.value.GetStringLength());
        if (name != "Transform") {
          auto type = ComponentRegistry::Instance().Find(name);
          if (!type) return Fail(at, "unknown transform type '" + name + "'");
          if (!type->isTransform) return Fail(at, "'" + name + "' is a component type, not a transform type");
          o.transformType = std::move(type);
        }
      } else if (key == "fields") {
        o.transformFields = &m.value;
      } else {
        return Fail(at, "unknown key \"" + key + "\" (a transform has position, rotation, scale, type, fields)");
      }
    }
    if (o.transformFields && !o.transformType)
      return Fail(pointer + "/fields", "fields need a registered transform \"type\"");
    o.transformPointer = pointer + "/fields";
    return true;
  }

  bool PlanComponent(const JsonValue& v, const std::string& pointer, PlannedObject& o) {
    if (!v.IsObject()) return Fail(pointer, "expected a component object, got " + DescribeJson(v));
    PlannedComponent c;
    c.pointer = pointer;
    const JsonValue* enabled = nullptr;
    for (auto& m : v.GetObject()) {
      const std::string key(m.name.GetString(), m.name.GetStringLength());
      const std::string at = pointer + "/" + PointerToken(key);
      if (key == "type") {
        if (!m.value.IsString()) return Fail(at, "expected a component type name, got " + DescribeJson(m.value));
        const std::string name(m.value.GetString(), m.value.GetStringLength());
        c.type = ComponentRegistry::Instance().Find(name);
        if (!c.type && lenientTypes_) {
          // A template keeps working without a component this build does not know (as the
          // platform builds an object whose script is missing); the rest of it is checked as usual.
          if (warnUnknown_)
            Log::Warning(Place(source_, pointer, "unknown component type '" + name + "' (on object '" + o.name +
                                                     "'); the object is built without it"));
          return true;
        }
        if (!c.type) return Fail(pointer, "unknown component type '" + name + "' (on object '" + o.name + "')");
        if (c.type->isTransform)
          return Fail(at, "'" + name + "' is a transform type; name it in the object's \"transform\"");
      } else if (key == "id") {
        if (!TakeId(m.value, at, c.id)) return false;
      } else if (key == "enabled") {
        if (!m.value.IsBool()) return Fail(at, "expected true or false, got " + DescribeJson(m.value));
        enabled = &m.value;
      } else if (key == "fields") {
        c.fields = &m.value;
      } else {
        return Fail(at, "unknown key \"" + key + "\" (a component has type, id, enabled, fields)");
      }
    }
    if (!c.type) return Fail(pointer, "the component has no \"type\"");
    if (enabled) {
      if (!c.type->isBehaviour) return Fail(pointer + "/enabled", "'" + c.type->name + "' cannot be disabled (not a Behaviour)");
      c.enabled = enabled->GetBool();
    }
    o.components.push_back(std::move(c));
    return true;
  }

  bool PlanObject(const JsonValue& v, const std::string& pointer, int parent, int depth) {
    if (depth > kMaxDepth) return Fail(pointer, "objects are nested deeper than " + std::to_string(kMaxDepth));
    if (!v.IsObject()) return Fail(pointer, "expected an object, got " + DescribeJson(v));
    const int index = static_cast<int>(plan_.objects.size());
    plan_.objects.emplace_back();
    {
      PlannedObject& o = plan_.objects.back();
      o.pointer = pointer;
      o.parent = parent;
      if (auto n = v.FindMember("name"); n != v.MemberEnd()) {
        if (!n->value.IsString()) return Fail(pointer + "/name", "expected a text, got " + DescribeJson(n->value));
        o.name.assign(n->value.GetString(), n->value.GetStringLength());
      }
    }
    const JsonValue* children = nullptr;
    for (auto& m : v.GetObject()) {
      PlannedObject& o = plan_.objects[static_cast<size_t>(index)];
      const std::string key(m.name.GetString(), m.name.GetStringLength());
      const std::string at = pointer + "/" + PointerToken(key);
      if (key == "name") {
        // read above, so that messages about the components can name the object
      } else if (key == "id") {
        if (!TakeId(m.value, at, o.id)) return false;
      } else if (key == "active") {
        if (!m.value.IsBool()) return Fail(at, "expected true or false, got " + DescribeJson(m.value));
        o.active = m.value.GetBool();
      } else if (key == "tag") {
        if (!m.value.IsString()) return Fail(at, "expected a text, got " + DescribeJson(m.value));
        o.tag.assign(m.value.GetString(), m.value.GetStringLength());
      } else if (key == "layer") {
        if (!m.value.IsInt() || m.value.GetInt() < 0 || m.value.GetInt() > 31)
          return Fail(at, "expected a layer number 0 to 31, got " + DescribeJson(m.value));
        o.layer = m.value.GetInt();
      } else if (key == "transform") {
        if (!PlanTransform(m.value, at, o)) return false;
      } else if (key == "components") {
        if (!m.value.IsArray()) return Fail(at, "expected an array of components, got " + DescribeJson(m.value));
        for (rapidjson::SizeType i = 0; i < m.value.Size(); ++i)
          if (!PlanComponent(m.value[i], at + "/" + std::to_string(i), o)) return false;
      } else if (key == "children") {
        if (!m.value.IsArray()) return Fail(at, "expected an array of objects, got " + DescribeJson(m.value));
        children = &m.value;
      } else {
        return Fail(at, "unknown key \"" + key +
                            "\" (an object has id, name, active, tag, layer, transform, components, children)");
      }
    }
    if (children)
      for (rapidjson::SizeType i = 0; i < children->Size(); ++i)
        if (!PlanObject((*children)[i], pointer + "/children/" + std::to_string(i), index, depth + 1)) return false;
    return true;
  }

  bool CheckFields(const ComponentTypeInfo& type, const JsonValue* fields, const std::string& pointer, const FieldRefs& refs) {
    if (!fields) return true;
    if (!fields->IsObject()) return Fail(pointer, "expected an object of fields, got " + DescribeJson(*fields));
    for (auto& m : fields->GetObject()) {
      const std::string name(m.name.GetString(), m.name.GetStringLength());
      const std::string at = pointer + "/" + PointerToken(name);
      const FieldInfo* f = type.FindField(name);
      if (!f) return Fail(at, "'" + type.name + "' has no field '" + name + "'");
      FieldError e;
      if (!f->check(m.value, refs, e)) return Fail(at + e.path, "field '" + name + "' of " + type.name + ": " + e.message);
    }
    return true;
  }

  bool CheckAllFields() {
    CheckRefs refs(plan_, ext_);
    for (auto& o : plan_.objects) {
      if (o.transformType && !CheckFields(*o.transformType, o.transformFields, o.transformPointer, refs)) return false;
      for (auto& c : o.components)
        if (!CheckFields(*c.type, c.fields, c.pointer + "/fields", refs)) return false;
    }
    return true;
  }

  const std::string& source_;
  const ExternalMap* ext_;
  DocumentPlan& plan_;
  bool lenientTypes_ = false;
  bool warnUnknown_ = true;
};

// ---- building ----

struct BuildOptions {
  Transform* parent = nullptr;
  bool holdRootInactive = false;  // templates: wake the copy only once it is whole
  std::string rootSuffix;
  const ExternalMap* externals = nullptr;
};

void Rollback(std::vector<std::shared_ptr<GameObject>>& made) {
  for (auto& go : made)
    if (go && go->IsAlive() && !go->transform().parent()) Object::DestroyImmediate(go);
  for (auto& go : made)
    if (go && go->IsAlive()) Object::DestroyImmediate(go);
}

// The field being set, for CurrentFieldPlace().
struct FieldPlace {
  const std::string* source = nullptr;
  std::string pointer;
};
thread_local FieldPlace* tCurrentPlace = nullptr;

struct FieldPlaceScope {
  FieldPlace place;
  FieldPlace* previous;
  FieldPlaceScope(const std::string& source, std::string pointer) : place{&source, std::move(pointer)}, previous(tCurrentPlace) {
    tCurrentPlace = &place;
  }
  ~FieldPlaceScope() { tCurrentPlace = previous; }
  FieldPlaceScope(const FieldPlaceScope&) = delete;
  FieldPlaceScope& operator=(const FieldPlaceScope&) = delete;
};

bool ApplyFields(Component& target, const ComponentTypeInfo& type, const JsonValue* fields, const std::string& pointer,
                 const std::string& source, const FieldRefs& refs, std::string& error) {
  if (!fields) return true;
  for (auto& m : fields->GetObject()) {
    const std::string name(m.name.GetString(), m.name.GetStringLength());
    const FieldInfo* f = type.FindField(name);
    FieldError e;
    FieldPlaceScope scope(source, pointer + "/" + PointerToken(name));
    if (!f || !f->read(target, m.value, refs, e)) {
      error = Place(source, pointer + "/" + PointerToken(name) + e.path,
                    "field '" + name + "' of " + type.name + ": " + (f ? e.message : "no such field"));
      return false;
    }
  }
  return true;
}

bool Build(const DocumentPlan& plan, const std::string& source, const BuildOptions& opt,
           std::vector<std::shared_ptr<GameObject>>& roots, std::string& error) {
  if (!Engine::Current()) {
    error = source + ": no engine is running";
    return false;
  }
  if (opt.parent && (!opt.parent->gameObject() || !opt.parent->gameObject()->IsAlive())) {
    error = source + ": the parent has been destroyed";
    return false;
  }
  std::vector<std::shared_ptr<GameObject>> made(plan.objects.size());
  std::vector<std::vector<std::shared_ptr<Component>>> comps(plan.objects.size());
  BuiltRefs refs(opt.externals);
  std::string where;
  try {
    for (size_t i = 0; i < plan.objects.size(); ++i) {
      const PlannedObject& p = plan.objects[i];
      where = p.pointer;
      std::shared_ptr<Transform> transform;
      if (p.transformType) {
        transform = std::dynamic_pointer_cast<Transform>(p.transformType->create());
        if (!transform) throw std::runtime_error("'" + p.transformType->name + "' did not make a transform");
      }
      const bool root = p.parent < 0;
      auto go = GameObject::Create(root ? p.name + opt.rootSuffix : p.name, std::move(transform));
      made[i] = go;
      if (root) {
        roots.push_back(go);
        if (opt.holdRootInactive) go->SetActive(false);
        if (opt.parent) go->transform().SetParent(opt.parent, false);
      } else {
        go->transform().SetParent(&made[static_cast<size_t>(p.parent)]->transform(), false);
      }
      Transform& t = go->transform();
      t.SetLocalPosition(p.position);
      t.SetLocalRotation(p.rotation);
      t.SetLocalScale(p.scale);
      go->tag = p.tag;
      go->layer = p.layer;
      if (!(root && opt.holdRootInactive)) go->SetActive(p.active);
      if (!p.id.empty()) refs.made[p.id] = go;
      for (auto& pc : p.components) {
        where = pc.pointer;
        auto c = pc.type->create();
        if (!c) throw std::runtime_error("the factory of '" + pc.type->name + "' made nothing");
        if (!pc.enabled)
          if (auto* b = dynamic_cast<Behaviour*>(c.get())) b->SetEnabled(false);
        go->Attach(c);
        if (!pc.id.empty()) refs.made[pc.id] = c;
        comps[i].push_back(std::move(c));
      }
    }
    for (size_t i = 0; i < plan.objects.size(); ++i) {
      const PlannedObject& p = plan.objects[i];
      where = p.transformPointer;
      if (p.transformType &&
          !ApplyFields(made[i]->transform(), *p.transformType, p.transformFields, p.transformPointer, source, refs, error)) {
        Rollback(made);
        roots.clear();
        return false;
      }
      for (size_t k = 0; k < p.components.size(); ++k) {
        const PlannedComponent& pc = p.components[k];
        where = pc.pointer;
        if (!ApplyFields(*comps[i][k], *pc.type, pc.fields, pc.pointer + "/fields", source, refs, error)) {
          Rollback(made);
          roots.clear();
          return false;
        }
      }
    }
  } catch (const std::exception& ex) {
    error = Place(source, where, std::string("building failed: ") + ex.what());
    Rollback(made);
    roots.clear();
    return false;
  }
  if (opt.holdRootInactive)
    for (size_t i = 0; i < plan.objects.size(); ++i)
      if (plan.objects[i].parent < 0) made[i]->SetActive(plan.objects[i].active);
  return true;
}

bool ParseDocument(std::string_view json, const std::string& source, rapidjson::Document& doc, std::string& error) {
  std::string why;
  if (ReadJson(json, doc, why, {.maxDepth = kMaxJsonDepth})) return true;
  error = source + ": " + why;
  return false;
}

bool ReadFile(const std::string& path, std::string& out, std::string& error) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    error = path + ": cannot read the document: " + ec.message();
    return false;
  }
  if (size > kMaxDocumentBytes) {
    error = path + ": the document is larger than " + std::to_string(kMaxDocumentBytes) + " bytes";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open the document";
    return false;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  out = std::move(ss).str();
  return true;
}

// ---- writing live objects ----

class TreeWriter final : public FieldRefWriter {
 public:
  TreeWriter(JsonAllocator& a, bool keepExternal) : a_(a), keepExternal_(keepExternal) {}

  void Write(const Object* target, JsonValue& out, JsonAllocator& a) override {
    if (!target || !target->IsAlive()) {
      out.SetNull();
      return;
    }
    if (auto it = ids.find(target); it != ids.end()) {
      out.SetString(it->second.data(), static_cast<rapidjson::SizeType>(it->second.size()), a);
      return;
    }
    if (!keepExternal_) {
      out.SetNull();
      return;
    }
    auto& id = externalIds[target];
    if (id.empty()) {
      id = "extern:" + std::to_string(externals.size());
      externals[id] = std::const_pointer_cast<Object>(target->shared_from_this());
    }
    out.SetString(id.data(), static_cast<rapidjson::SizeType>(id.size()), a);
  }

  // Ids for every object and component of the tree, before anything is written.
  void AssignIds(const GameObject& go) {
    const std::string oid = "o" + std::to_string(ids.size());
    ids[&go] = oid;
    int k = 0;
    for (auto& c : go.components())
      if (c->IsAlive() && !dynamic_cast<Transform*>(c.get())) ids[c.get()] = oid + "c" + std::to_string(k++);
    for (auto& child : go.transform().children())
      if (child->IsAlive()) AssignIds(*child);
  }

  bool WriteObject(const GameObject& go, JsonValue& out, std::string& error) {
    out.SetObject();
    auto str = [&](std::string_view s) { return JsonValue(s.data(), static_cast<rapidjson::SizeType>(s.size()), a_); };
    out.AddMember("id", str(ids[&go]), a_);
    out.AddMember("name", str(go.name()), a_);
    out.AddMember("active", go.activeSelf(), a_);
    if (go.tag != "Untagged") out.AddMember("tag", str(go.tag), a_);
    if (go.layer != 0) out.AddMember("layer", go.layer, a_);

    const Transform& t = go.transform();
    JsonValue tr(rapidjson::kObjectType);
    const Vector3 p = t.localPosition(), s = t.localScale();
    const Quaternion q = t.localRotation();
    const float pf[3] = {p.x, p.y, p.z}, qf[4] = {q.x, q.y, q.z, q.w}, sf[3] = {s.x, s.y, s.z};
    JsonValue v;
    field_detail::WriteFloats(pf, 3, v, a_);
    tr.AddMember("position", v, a_);
    field_detail::WriteFloats(qf, 4, v, a_);
    tr.AddMember("rotation", v, a_);
    field_detail::WriteFloats(sf, 3, v, a_);
    tr.AddMember("scale", v, a_);
    if (typeid(t) != typeid(Transform)) {
      auto info = ComponentRegistry::Instance().FindFor(t);
      if (!info) {
        error = "the transform of '" + t.GetPath() + "' (" + std::string(t.TypeName()) + ") is not a registered type";
        return false;
      }
      tr.AddMember("type", str(info->name), a_);
      JsonValue fields;
      WriteFields(t, *info, fields);
      tr.AddMember("fields", fields, a_);
    }
    out.AddMember("transform", tr, a_);

    JsonValue comps(rapidjson::kArrayType);
    for (auto& c : go.components()) {
      if (!c->IsAlive() || dynamic_cast<Transform*>(c.get())) continue;
      auto info = ComponentRegistry::Instance().FindFor(*c);
      if (!info) {
        error = "the component " + std::string(c->TypeName()) + " on '" + t.GetPath() + "' is not a registered type";
        return false;
      }
      JsonValue cv(rapidjson::kObjectType);
      cv.AddMember("type", str(info->name), a_);
      cv.AddMember("id", str(ids[c.get()]), a_);
      if (info->isBehaviour) cv.AddMember("enabled", c->enabled(), a_);
      JsonValue fields;
      WriteFields(*c, *info, fields);
      cv.AddMember("fields", fields, a_);
      comps.PushBack(cv, a_);
    }
    out.AddMember("components", comps, a_);

    JsonValue children(rapidjson::kArrayType);
    for (auto& child : t.children()) {
      if (!child->IsAlive()) continue;
      JsonValue cv;
      if (!WriteObject(*child, cv, error)) return false;
      children.PushBack(cv, a_);
    }
    if (!children.Empty()) out.AddMember("children", children, a_);
    return true;
  }

  std::unordered_map<const Object*, std::string> ids;
  std::unordered_map<const Object*, std::string> externalIds;
  ExternalMap externals;

 private:
  void WriteFields(const Component& c, const ComponentTypeInfo& info, JsonValue& out) {
    out.SetObject();
    for (auto& f : info.fields) {
      JsonValue v;
      f.write(c, v, a_, *this);
      out.AddMember(JsonValue(f.name.data(), static_cast<rapidjson::SizeType>(f.name.size()), a_), v, a_);
    }
  }

  JsonAllocator& a_;
  bool keepExternal_;
};

std::shared_ptr<GameObject> InstantiateDoc(const rapidjson::Document& doc, const std::string& source, Transform* parent,
                                           const ExternalMap* externals, std::string* errorOut, bool warnUnknown = true) {
  DocumentPlan plan;
  Planner planner(source, externals, plan, true, warnUnknown);
  std::string error;
  std::vector<std::shared_ptr<GameObject>> roots;
  if (planner.Run(doc, true)) {
    BuildOptions opt;
    opt.parent = parent;
    opt.holdRootInactive = true;
    opt.rootSuffix = "(Clone)";
    opt.externals = externals;
    if (Build(plan, source, opt, roots, error)) return roots.front();
  } else {
    error = planner.error;
  }
  Log::Error("Instantiate failed: " + error);
  if (errorOut) *errorOut = error;
  return nullptr;
}

void Fail(std::string* errorOut, const std::string& error) {
  Log::Error(error);
  if (errorOut) *errorOut = error;
}

bool ValidSceneName(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos ||
      name.find('\0') != std::string::npos || name.find(':') != std::string::npos)
    return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t slash = name.find('/', start);
    if (slash == std::string::npos) slash = name.size();
    const std::string_view part(name.data() + start, slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = slash + 1;
  }
  return true;
}

}  // namespace

std::string CurrentFieldPlace() {
  if (!tCurrentPlace || !tCurrentPlace->source) return {};
  return *tCurrentPlace->source + ": " + tCurrentPlace->pointer;
}

// ---- ObjectTemplate ----

ObjectTemplate::~ObjectTemplate() = default;

std::shared_ptr<ObjectTemplate> ObjectTemplate::FromJson(std::string_view json, std::string source, std::string* errorOut) {
  auto doc = std::make_shared<rapidjson::Document>();
  std::string error;
  if (!ParseDocument(json, source, *doc, error)) {
    Fail(errorOut, "Template not loaded: " + error);
    return nullptr;
  }
  DocumentPlan plan;
  Planner planner(source, nullptr, plan, true);
  if (!planner.Run(*doc, true)) {
    Fail(errorOut, "Template not loaded: " + planner.error);
    return nullptr;
  }
  std::shared_ptr<ObjectTemplate> t(new ObjectTemplate());
  t->SetName(plan.objects.front().name);
  t->source_ = std::move(source);
  t->doc_ = std::move(doc);
  return t;
}

std::shared_ptr<ObjectTemplate> ObjectTemplate::FromFile(const std::string& path, std::string* errorOut) {
  std::string text, error;
  if (!ReadFile(path, text, error)) {
    Fail(errorOut, "Template not loaded: " + error);
    return nullptr;
  }
  return FromJson(text, path, errorOut);
}

std::shared_ptr<GameObject> Instantiate(const ObjectTemplate& tmpl, Transform* parent, std::string* error) {
  if (!tmpl.IsAlive()) {
    Fail(error, "Instantiate failed: the template " + tmpl.source() + " has been destroyed");
    return nullptr;
  }
  // Unknown component types were reported when the template loaded.
  return InstantiateDoc(tmpl.document(), tmpl.source(), parent, nullptr, error, false);
}

std::shared_ptr<GameObject> Instantiate(const std::shared_ptr<ObjectTemplate>& tmpl, Transform* parent, std::string* error) {
  if (!tmpl) {
    Fail(error, "Instantiate failed: the template is null");
    return nullptr;
  }
  return Instantiate(*tmpl, parent, error);
}

std::shared_ptr<GameObject> InstantiateJson(std::string_view json, std::string_view source, Transform* parent,
                                            std::string* errorOut) {
  rapidjson::Document doc;
  std::string error;
  const std::string src(source);
  if (!ParseDocument(json, src, doc, error)) {
    Fail(errorOut, "Instantiate failed: " + error);
    return nullptr;
  }
  return InstantiateDoc(doc, src, parent, nullptr, errorOut);
}

std::shared_ptr<GameObject> Instantiate(const std::shared_ptr<GameObject>& original, Transform* parent, std::string* errorOut) {
  if (IsNull(original)) {
    Fail(errorOut, "Instantiate failed: the object to copy is null or destroyed");
    return nullptr;
  }
  rapidjson::Document doc;
  doc.SetObject();
  auto& a = doc.GetAllocator();
  TreeWriter writer(a, true);
  writer.AssignIds(*original);
  JsonValue root;
  std::string error;
  const std::string source = "copy of '" + original->transform().GetPath() + "'";
  if (!writer.WriteObject(*original, root, error)) {
    Fail(errorOut, "Instantiate failed: " + source + ": " + error + "; nothing was created");
    return nullptr;
  }
  JsonValue objects(rapidjson::kArrayType);
  objects.PushBack(root, a);
  doc.AddMember("objects", objects, a);
  return InstantiateDoc(doc, source, parent, &writer.externals, errorOut);
}

std::shared_ptr<GameObject> InstantiateObject(const std::shared_ptr<Object>& original, Transform* parent,
                                              std::string* errorOut) {
  if (auto tmpl = std::dynamic_pointer_cast<ObjectTemplate>(original)) return Instantiate(tmpl, parent, errorOut);
  if (auto go = std::dynamic_pointer_cast<GameObject>(original)) return Instantiate(go, parent, errorOut);
  if (auto c = std::dynamic_pointer_cast<Component>(original); c && c->gameObject())
    return Instantiate(c->gameObject()->self(), parent, errorOut);
  Fail(errorOut, IsNull(original) ? "Instantiate failed: the object to copy is null or destroyed"
                                  : "Instantiate failed: a " + std::string(original->TypeName()) + " cannot be copied");
  return nullptr;
}

std::string WriteDocument(const std::vector<std::shared_ptr<GameObject>>& roots, bool pretty) {
  rapidjson::Document doc;
  doc.SetObject();
  auto& a = doc.GetAllocator();
  TreeWriter writer(a, false);
  for (auto& r : roots)
    if (!IsNull(r)) writer.AssignIds(*r);
  JsonValue objects(rapidjson::kArrayType);
  for (auto& r : roots) {
    if (IsNull(r)) continue;
    JsonValue v;
    std::string error;
    if (!writer.WriteObject(*r, v, error)) {
      Log::Error("WriteDocument: " + error + "; the object is left out");
      continue;
    }
    objects.PushBack(v, a);
  }
  doc.AddMember("version", 1, a);
  doc.AddMember("objects", objects, a);
  rapidjson::StringBuffer buf;
  if (pretty) {
    rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buf);
    w.SetIndent(' ', 2);
    doc.Accept(w);
  } else {
    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
    doc.Accept(w);
  }
  return std::string(buf.GetString(), buf.GetSize());
}

bool BuildSceneDocument(std::string_view json, const std::string& source, Scene& scene, std::string& error) {
  Engine* e = Engine::Current();
  if (!e || &e->scenes().creationScene() != &scene || scene.isLoaded()) {
    error = source + ": a scene document is built only while the scene manager loads its scene";
    return false;
  }
  rapidjson::Document doc;
  if (!ParseDocument(json, source, doc, error)) return false;
  DocumentPlan plan;
  Planner planner(source, nullptr, plan);
  if (!planner.Run(doc, false)) {
    error = planner.error;
    return false;
  }
  std::vector<std::shared_ptr<GameObject>> roots;
  return Build(plan, source, BuildOptions{}, roots, error);
}

// ---- SceneDocumentLoader ----

std::shared_ptr<SceneDocumentLoader> SceneDocumentLoader::Install(Engine& engine, std::string folder) {
  auto loader = std::make_shared<SceneDocumentLoader>();
  loader->SetFolder(std::move(folder));
  engine.scenes().SetLoader([loader](const std::string& name, Scene& scene, std::string& error) {
    return loader->Load(name, scene, error);
  });
  return loader;
}

void SceneDocumentLoader::SetFolder(std::string folder) {
  std::lock_guard lock(mutex_);
  folder_ = std::move(folder);
}

std::string SceneDocumentLoader::folder() const {
  std::lock_guard lock(mutex_);
  return folder_;
}

void SceneDocumentLoader::AddDocument(std::string name, std::string json) {
  std::lock_guard lock(mutex_);
  documents_[std::move(name)] = std::move(json);
}

void SceneDocumentLoader::RemoveDocument(const std::string& name) {
  std::lock_guard lock(mutex_);
  documents_.erase(name);
}

bool SceneDocumentLoader::Load(const std::string& name, Scene& scene, std::string& error) {
  std::string text, source, folder;
  {
    std::lock_guard lock(mutex_);
    if (auto it = documents_.find(name); it != documents_.end()) {
      text = it->second;
      source = "scene '" + name + "' (in memory)";
    }
    folder = folder_;
  }
  if (source.empty()) {
    if (!ValidSceneName(name)) {
      error = "'" + name + "' is not a valid scene name";
      return false;
    }
    if (folder.empty()) {
      error = "no document for scene '" + name + "' (no scenes folder is set)";
      return false;
    }
    source = folder + "/" + name + ".json";
    if (!ReadFile(source, text, error)) return false;
  }
  return BuildSceneDocument(text, source, scene, error);
}

}  // namespace eng
