#include "engine/component_registry.h"

#include <cmath>
#include <cstdio>

#include "engine/log.h"

namespace eng {

const char* FieldKindName(FieldKind kind) {
  switch (kind) {
    case FieldKind::Bool: return "bool";
    case FieldKind::Int: return "int";
    case FieldKind::Float: return "float";
    case FieldKind::Text: return "text";
    case FieldKind::Vector2: return "Vector2";
    case FieldKind::Vector3: return "Vector3";
    case FieldKind::Vector4: return "Vector4";
    case FieldKind::Quaternion: return "Quaternion";
    case FieldKind::Color: return "Color";
    case FieldKind::Rect: return "Rect";
    case FieldKind::Enum: return "enum";
    case FieldKind::ObjectRef: return "object reference";
    case FieldKind::ComponentRef: return "component reference";
    case FieldKind::Array: return "array";
  }
  return "?";
}

const FieldInfo* ComponentTypeInfo::FindField(std::string_view fieldName) const {
  for (auto& f : fields)
    if (f.name == fieldName) return &f;
  return nullptr;
}

namespace field_detail {

std::string DescribeJson(const JsonValue& v) {
  switch (v.GetType()) {
    case rapidjson::kNullType: return "null";
    case rapidjson::kFalseType: return "false";
    case rapidjson::kTrueType: return "true";
    case rapidjson::kObjectType: return "an object";
    case rapidjson::kArrayType: return "an array of " + std::to_string(v.Size());
    case rapidjson::kStringType: {
      std::string s(v.GetString(), v.GetStringLength());
      if (s.size() > 40) s = s.substr(0, 40) + "...";
      return "the text \"" + s + "\"";
    }
    case rapidjson::kNumberType: {
      if (v.IsInt64()) return "the number " + std::to_string(v.GetInt64());
      if (v.IsUint64()) return "the number " + std::to_string(v.GetUint64());
      char buf[64];
      std::snprintf(buf, sizeof buf, "the number %g", v.GetDouble());
      return buf;
    }
  }
  return "an unknown value";
}

std::string IdText(const JsonValue& id) {
  if (id.IsString()) return std::string(id.GetString(), id.GetStringLength());
  if (id.IsInt64()) return std::to_string(id.GetInt64());
  if (id.IsUint64()) return std::to_string(id.GetUint64());
  return DescribeJson(id);
}

bool ReadFloats(const JsonValue& v, float* out, size_t n, FieldError& e) {
  if (!v.IsArray() || v.Size() != n) {
    e.message = "expected an array of " + std::to_string(n) + " numbers, got " + DescribeJson(v);
    return false;
  }
  for (rapidjson::SizeType i = 0; i < n; ++i) {
    if (!v[i].IsNumber()) {
      e.path = "/" + std::to_string(i);
      e.message = "expected a number, got " + DescribeJson(v[i]);
      return false;
    }
    out[i] = static_cast<float>(v[i].GetDouble());
  }
  return true;
}

void WriteFloats(const float* in, size_t n, JsonValue& out, JsonAllocator& a) {
  out.SetArray();
  for (size_t i = 0; i < n; ++i) out.PushBack(JsonValue(static_cast<double>(in[i])), a);
}

namespace {
bool ReadName(const JsonValue& v, const EnumNames* names, int64_t& out, FieldError& e) {
  const std::string_view s(v.GetString(), v.GetStringLength());
  for (auto& [name, value] : *names) {
    if (name == s) {
      out = value;
      return true;
    }
  }
  std::string all;
  for (auto& [name, value] : *names) all += (all.empty() ? "" : ", ") + name;
  e.message = "unknown value \"" + std::string(s) + "\" (one of: " + all + ")";
  return false;
}
}  // namespace

bool ReadInteger(const JsonValue& v, int64_t lo, uint64_t hi, const EnumNames* names, int64_t& out, FieldError& e) {
  if (v.IsString() && names) return ReadName(v, names, out, e);
  int64_t value = 0;
  bool ok = false;
  if (v.IsInt64()) {
    value = v.GetInt64();
    ok = true;
  } else if (v.IsUint64()) {
    ok = v.GetUint64() <= hi;
    value = static_cast<int64_t>(v.GetUint64());
    if (!ok) {
      e.message = "the number " + std::to_string(v.GetUint64()) + " is out of range";
      return false;
    }
  } else if (v.IsDouble()) {
    // 5.0 is accepted as 5; 2.5 is not an integer.
    const double d = v.GetDouble();
    if (std::isfinite(d) && std::floor(d) == d && d >= -9.2e18 && d <= 9.2e18) {
      value = static_cast<int64_t>(d);
      ok = true;
    }
  }
  if (!ok) {
    e.message = std::string(names ? "expected an integer or a value name" : "expected an integer") + ", got " +
                DescribeJson(v);
    return false;
  }
  if (value < lo || (value >= 0 && static_cast<uint64_t>(value) > hi)) {
    e.message = "the number " + std::to_string(value) + " is out of range (" + std::to_string(lo) + " to " +
                std::to_string(hi) + ")";
    return false;
  }
  out = value;
  return true;
}

bool ReadUnsigned64(const JsonValue& v, const EnumNames* names, uint64_t& out, FieldError& e) {
  if (v.IsString() && names) {
    int64_t i = 0;
    if (!ReadName(v, names, i, e)) return false;
    out = static_cast<uint64_t>(i);
    return true;
  }
  if (v.IsUint64()) {
    out = v.GetUint64();
    return true;
  }
  e.message = v.IsNumber() ? "the number is out of range (0 to 18446744073709551615)"
                           : "expected an integer, got " + DescribeJson(v);
  return false;
}

void WriteInteger(int64_t value, const EnumNames* names, JsonValue& out, JsonAllocator& a) {
  if (names) {
    for (auto& [name, v] : *names) {
      if (v == value) {
        out.SetString(name.data(), static_cast<rapidjson::SizeType>(name.size()), a);
        return;
      }
    }
  }
  out.SetInt64(value);
}

bool ReadColor(const JsonValue& v, Color& out, FieldError& e) {
  if (v.IsString()) {
    const std::string_view s(v.GetString(), v.GetStringLength());
    auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      float ch[4] = {0, 0, 0, 1};
      bool ok = true;
      for (size_t i = 1, k = 0; i < s.size(); i += 2, ++k) {
        const int hi = hex(s[i]), lo = hex(s[i + 1]);
        if (hi < 0 || lo < 0) ok = false;
        ch[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
      }
      if (ok) {
        out = {ch[0], ch[1], ch[2], ch[3]};
        return true;
      }
    }
    e.message = "expected a colour \"#rrggbb\" or \"#rrggbbaa\", got " + DescribeJson(v);
    return false;
  }
  if (v.IsArray() && (v.Size() == 3 || v.Size() == 4)) {
    float ch[4] = {0, 0, 0, 1};
    if (!ReadFloats(v, ch, v.Size(), e)) return false;
    out = {ch[0], ch[1], ch[2], ch[3]};
    return true;
  }
  e.message = "expected a colour (an array of 3 or 4 numbers, or \"#rrggbb\"), got " + DescribeJson(v);
  return false;
}

bool ReadRef(const JsonValue& v, const FieldRefs& refs, std::shared_ptr<Object>& out, bool& isNull, FieldError& e) {
  isNull = false;
  if (v.IsNull()) {
    isNull = true;
    return true;
  }
  if (!v.IsString() && !v.IsInt64() && !v.IsUint64()) {
    e.message = "expected the id of an object or component (a text or an integer) or null, got " + DescribeJson(v);
    return false;
  }
  if (!refs.Has(v)) {
    e.message = "no object or component has the id '" + IdText(v) + "' in this document";
    return false;
  }
  if (!refs.validating()) out = refs.Find(v);
  return true;
}

std::string RegisteredNameOf(const std::type_info& type) {
  if (auto info = ComponentRegistry::Instance().Find(type)) return info->name;
  if (type == typeid(Component)) return "Component";
  if (type == typeid(Behaviour)) return "Behaviour";
  if (type == typeid(Transform)) return "Transform";
  if (type == typeid(GameObject)) return "GameObject";
  return type.name();
}

}  // namespace field_detail

ComponentRegistry& ComponentRegistry::Instance() {
  static ComponentRegistry* registry = new ComponentRegistry();  // never destroyed: used from static init/exit
  return *registry;
}

bool ComponentRegistry::Add(std::shared_ptr<ComponentTypeInfo> info) {
  if (!info || info->name.empty() || !info->create) {
    Log::Error("ComponentRegistry: a component type needs a name and a factory");
    return false;
  }
  std::lock_guard lock(mutex_);
  auto it = byName_.find(info->name);
  if (it != byName_.end() && it->second->type != info->type) {
    Log::Error("ComponentRegistry: the component type name '" + info->name + "' is already taken by another type");
    return false;
  }
  std::shared_ptr<const ComponentTypeInfo> entry = std::move(info);
  byName_[entry->name] = entry;
  auto t = byType_.find(entry->type);
  if (t == byType_.end() || t->second->name == entry->name) byType_[entry->type] = entry;
  return true;
}

void ComponentRegistry::Remove(std::string_view name) {
  std::lock_guard lock(mutex_);
  auto it = byName_.find(name);
  if (it == byName_.end()) return;
  auto t = byType_.find(it->second->type);
  if (t != byType_.end() && t->second == it->second) byType_.erase(t);
  byName_.erase(it);
}

std::shared_ptr<const ComponentTypeInfo> ComponentRegistry::Find(std::string_view name) const {
  std::lock_guard lock(mutex_);
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

std::shared_ptr<const ComponentTypeInfo> ComponentRegistry::Find(const std::type_info& type) const {
  std::lock_guard lock(mutex_);
  auto it = byType_.find(std::type_index(type));
  return it == byType_.end() ? nullptr : it->second;
}

std::vector<std::string> ComponentRegistry::TypeNames() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (auto& [name, info] : byName_) out.push_back(name);
  return out;
}

std::shared_ptr<Component> ComponentRegistry::Create(std::string_view name) const {
  auto info = Find(name);
  return info ? info->create() : nullptr;
}

std::shared_ptr<Component> ComponentRegistry::AddComponent(GameObject& go, std::string_view typeName) {
  if (!go.IsAlive()) {
    Log::Error("AddComponent(\"" + std::string(typeName) + "\"): the object has been destroyed");
    return nullptr;
  }
  auto info = Instance().Find(typeName);
  if (!info) {
    Log::Error("AddComponent(\"" + std::string(typeName) + "\") on '" + go.name() + "': unknown component type");
    return nullptr;
  }
  if (info->isTransform) {
    Log::Error("AddComponent(\"" + std::string(typeName) + "\") on '" + go.name() +
               "': a transform type is given when the object is created");
    return nullptr;
  }
  std::shared_ptr<Component> c;
  try {
    c = info->create();
  } catch (const std::exception& ex) {
    Log::Error("AddComponent(\"" + std::string(typeName) + "\") on '" + go.name() + "' failed: " + ex.what());
    return nullptr;
  }
  go.Attach(c);
  return c;
}

}  // namespace eng
