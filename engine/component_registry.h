// Component types by name: a factory and the serialised fields of each type, for scene and
// template documents (engine/scene_document.h), cloning live objects and the script host's
// AddComponent("TypeName").
//
// A type registers once, with its fields:
//
//   class Spinner : public eng::Behaviour {
//    public:
//     std::string_view TypeName() const override { return "Spinner"; }  // = the registered name
//     float speed = 1;
//     Mode mode = Mode::Slow;                       // an enum
//     std::shared_ptr<eng::GameObject> target;      // a reference by document id
//     std::vector<std::weak_ptr<Light>> lights;     // an array of component references
//   };
//
//   ENG_REGISTER_COMPONENT(Spinner, "Spinner") {
//     type.Field("speed", &Spinner::speed);
//     type.Field("mode", &Spinner::mode, {{"Slow", 0}, {"Fast", 1}});   // by name or by number
//     type.Field("target", &Spinner::target);
//     type.Field("lights", &Spinner::lights);
//   }
//
// The macro registers from a static object at start-up. A static library only links the object
// files somebody references, so a component that nothing but documents names (it is created by name
// only) must be registered explicitly instead, from a function the folder exports and the app calls:
//
//   void RegisterAppComponents() { eng::RegisterComponent<MainGame>("MainGame", &DescribeMainGame); }
//
// Field kinds and their JSON: bool (true/false); integers (a JSON integer, range-checked; with names
// also a name); floating point (a number); std::string (a string); Vector2/3/4, Quaternion, Rect (an
// array of 2/3/4/4/4 numbers); Color (an array of 3 or 4 numbers, or "#rrggbb" / "#rrggbbaa"); enums
// (a number, or one of the given names); std::shared_ptr / std::weak_ptr of GameObject or of a
// component type (an id of an object or component of the same document, or null; an object id given
// for a component reference picks that object's first component of the type); std::vector of any
// of these (an array). Property() takes a getter and a setter instead of a member.
//
// The registry is guarded by one mutex; registering normally happens at start-up, lookups on the
// main thread.
#pragma once

#include <rapidjson/document.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"

namespace eng {

using JsonValue = rapidjson::Value;
using JsonAllocator = rapidjson::Document::AllocatorType;

enum class FieldKind { Bool, Int, Float, Text, Vector2, Vector3, Vector4, Quaternion, Color, Rect, Enum, ObjectRef, ComponentRef, Array };
const char* FieldKindName(FieldKind kind);

// Names of an enum's (or an integer field's) values.
using EnumNames = std::vector<std::pair<std::string, int64_t>>;

// Where a field value went wrong: `path` continues the field's JSON pointer ("/2" for the third
// element of an array), `message` says what was wrong.
struct FieldError {
  std::string path;
  std::string message;
};

// References while a document is read. First every value is validated before any object exists
// (validating() true: only Has is asked), then the fields are set on the new objects (Find).
class FieldRefs {
 public:
  virtual ~FieldRefs() = default;
  virtual bool validating() const = 0;
  virtual bool Has(const JsonValue& id) const = 0;
  virtual std::shared_ptr<Object> Find(const JsonValue& id) const = 0;
};

// References while objects are written out: an id for `target`, or null.
class FieldRefWriter {
 public:
  virtual ~FieldRefWriter() = default;
  virtual void Write(const Object* target, JsonValue& out, JsonAllocator& allocator) = 0;
};

struct FieldInfo {
  std::string name;
  FieldKind kind = FieldKind::Int;
  FieldKind elementKind = FieldKind::Int;  // for arrays
  std::shared_ptr<const EnumNames> names;  // enums and named integers; may be null
  // Validates `value` without an instance.
  std::function<bool(const JsonValue& value, const FieldRefs& refs, FieldError& error)> check;
  // Sets the field of `component` from `value`; false (and nothing changed) when the value is bad.
  std::function<bool(Component& component, const JsonValue& value, const FieldRefs& refs, FieldError& error)> read;
  // Writes the field's current value.
  std::function<void(const Component& component, JsonValue& out, JsonAllocator& allocator, FieldRefWriter& refs)> write;
};

struct ComponentTypeInfo {
  ComponentTypeInfo(std::string n, std::type_index t) : name(std::move(n)), type(t) {}
  std::string name;
  std::type_index type;
  bool isBehaviour = false;  // has an enabled flag
  bool isTransform = false;  // a transform type (RectTransform...): given at object creation, never added
  std::function<std::shared_ptr<Component>()> create;
  std::vector<FieldInfo> fields;

  const FieldInfo* FindField(std::string_view fieldName) const;
};

namespace field_detail {

std::string DescribeJson(const JsonValue& v);
std::string IdText(const JsonValue& id);
bool ReadFloats(const JsonValue& v, float* out, size_t n, FieldError& error);
void WriteFloats(const float* in, size_t n, JsonValue& out, JsonAllocator& a);
bool ReadInteger(const JsonValue& v, int64_t lo, uint64_t hi, const EnumNames* names, int64_t& out, FieldError& error);
bool ReadUnsigned64(const JsonValue& v, const EnumNames* names, uint64_t& out, FieldError& error);
void WriteInteger(int64_t value, const EnumNames* names, JsonValue& out, JsonAllocator& a);
bool ReadColor(const JsonValue& v, Color& out, FieldError& error);
// A reference's target: an id that must name something in the document, null for none.
bool ReadRef(const JsonValue& v, const FieldRefs& refs, std::shared_ptr<Object>& out, bool& isNull, FieldError& error);
std::string RegisteredNameOf(const std::type_info& type);

template <class T> struct IsSharedPtr : std::false_type {};
template <class T> struct IsSharedPtr<std::shared_ptr<T>> : std::true_type { using element = T; };
template <class T> struct IsWeakPtr : std::false_type {};
template <class T> struct IsWeakPtr<std::weak_ptr<T>> : std::true_type { using element = T; };
template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type { using element = T; };

template <class T, class = void>
struct Codec {
  static_assert(sizeof(T) == 0, "this field type cannot be serialised; use Property() with a supported type");
};

template <>
struct Codec<bool> {
  explicit Codec(std::shared_ptr<const EnumNames> = nullptr) {}
  static constexpr FieldKind kind = FieldKind::Bool;
  bool Read(const JsonValue& v, bool& out, const FieldRefs&, FieldError& e) const {
    if (!v.IsBool()) {
      e.message = "expected true or false, got " + DescribeJson(v);
      return false;
    }
    out = v.GetBool();
    return true;
  }
  void Write(bool b, JsonValue& out, JsonAllocator&, FieldRefWriter&) const { out.SetBool(b); }
};

// Integers and enums (an enum is read and written as its underlying integer, or a name).
template <class T>
struct Codec<T, std::enable_if_t<(std::is_integral_v<T> && !std::is_same_v<T, bool>) || std::is_enum_v<T>>> {
  using Int = typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::type_identity<T>>::type;
  explicit Codec(std::shared_ptr<const EnumNames> n = nullptr) : names(std::move(n)) {}
  static constexpr FieldKind kind = std::is_enum_v<T> ? FieldKind::Enum : FieldKind::Int;
  std::shared_ptr<const EnumNames> names;
  bool Read(const JsonValue& v, T& out, const FieldRefs&, FieldError& e) const {
    if constexpr (std::is_unsigned_v<Int> && sizeof(Int) == 8) {
      uint64_t u = 0;
      if (!ReadUnsigned64(v, names.get(), u, e)) return false;
      out = static_cast<T>(u);
    } else {
      int64_t i = 0;
      if (!ReadInteger(v, static_cast<int64_t>(std::numeric_limits<Int>::min()),
                       static_cast<uint64_t>(std::numeric_limits<Int>::max()), names.get(), i, e))
        return false;
      out = static_cast<T>(static_cast<Int>(i));
    }
    return true;
  }
  void Write(T value, JsonValue& out, JsonAllocator& a, FieldRefWriter&) const {
    if constexpr (std::is_unsigned_v<Int> && sizeof(Int) == 8) {
      out.SetUint64(static_cast<uint64_t>(value));
    } else {
      WriteInteger(static_cast<int64_t>(static_cast<Int>(value)), names.get(), out, a);
    }
  }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  explicit Codec(std::shared_ptr<const EnumNames> = nullptr) {}
  static constexpr FieldKind kind = FieldKind::Float;
  bool Read(const JsonValue& v, T& out, const FieldRefs&, FieldError& e) const {
    if (!v.IsNumber()) {
      e.message = "expected a number, got " + DescribeJson(v);
      return false;
    }
    out = static_cast<T>(v.GetDouble());
    return true;
  }
  void Write(T value, JsonValue& out, JsonAllocator&, FieldRefWriter&) const { out.SetDouble(static_cast<double>(value)); }
};

template <>
struct Codec<std::string> {
  explicit Codec(std::shared_ptr<const EnumNames> = nullptr) {}
  static constexpr FieldKind kind = FieldKind::Text;
  bool Read(const JsonValue& v, std::string& out, const FieldRefs&, FieldError& e) const {
    if (!v.IsString()) {
      e.message = "expected a text, got " + DescribeJson(v);
      return false;
    }
    out.assign(v.GetString(), v.GetStringLength());
    return true;
  }
  void Write(const std::string& s, JsonValue& out, JsonAllocator& a, FieldRefWriter&) const {
    out.SetString(s.data(), static_cast<rapidjson::SizeType>(s.size()), a);
  }
};

// Fixed-size float tuples.
template <class T, size_t N, FieldKind K>
struct FloatsCodec {
  explicit FloatsCodec(std::shared_ptr<const EnumNames> = nullptr) {}
  static constexpr FieldKind kind = K;
  bool Read(const JsonValue& v, T& out, const FieldRefs&, FieldError& e) const {
    static_assert(sizeof(T) == N * sizeof(float));
    float f[N];
    if (!ReadFloats(v, f, N, e)) return false;
    std::memcpy(static_cast<void*>(&out), f, sizeof f);
    return true;
  }
  void Write(const T& value, JsonValue& out, JsonAllocator& a, FieldRefWriter&) const {
    float f[N];
    std::memcpy(f, static_cast<const void*>(&value), sizeof f);
    WriteFloats(f, N, out, a);
  }
};
template <> struct Codec<Vector2> : FloatsCodec<Vector2, 2, FieldKind::Vector2> { using FloatsCodec::FloatsCodec; };
template <> struct Codec<Vector3> : FloatsCodec<Vector3, 3, FieldKind::Vector3> { using FloatsCodec::FloatsCodec; };
template <> struct Codec<Vector4> : FloatsCodec<Vector4, 4, FieldKind::Vector4> { using FloatsCodec::FloatsCodec; };
template <> struct Codec<Quaternion> : FloatsCodec<Quaternion, 4, FieldKind::Quaternion> { using FloatsCodec::FloatsCodec; };
template <> struct Codec<Rect> : FloatsCodec<Rect, 4, FieldKind::Rect> { using FloatsCodec::FloatsCodec; };

template <>
struct Codec<Color> {
  explicit Codec(std::shared_ptr<const EnumNames> = nullptr) {}
  static constexpr FieldKind kind = FieldKind::Color;
  bool Read(const JsonValue& v, Color& out, const FieldRefs&, FieldError& e) const { return ReadColor(v, out, e); }
  void Write(const Color& c, JsonValue& out, JsonAllocator& a, FieldRefWriter&) const {
    const float f[4] = {c.r, c.g, c.b, c.a};
    WriteFloats(f, 4, out, a);
  }
};

// The target of a reference as the field's pointee type, or an error.
template <class P>
bool CastRef(const std::shared_ptr<Object>& target, const JsonValue& id, std::shared_ptr<P>& out, FieldError& e) {
  if constexpr (std::is_same_v<P, GameObject>) {
    if (auto go = std::dynamic_pointer_cast<GameObject>(target)) {
      out = std::move(go);
      return true;
    }
    if (auto c = std::dynamic_pointer_cast<Component>(target)) {
      out = c->gameObjectPtr();
      return true;
    }
    e.message = "'" + IdText(id) + "' is not a scene object";
    return false;
  } else {
    static_assert(std::is_base_of_v<Component, P>, "references are to GameObject or to component types");
    if (auto p = std::dynamic_pointer_cast<P>(target)) {
      out = std::move(p);
      return true;
    }
    if (auto go = std::dynamic_pointer_cast<GameObject>(target)) {
      if (auto p = go->GetComponent<P>()) {
        out = std::move(p);
        return true;
      }
      e.message = "the object '" + IdText(id) + "' has no " + RegisteredNameOf(typeid(P)) + " component";
      return false;
    }
    if (!target) {
      e.message = "'" + IdText(id) + "' names nothing";
      return false;
    }
    e.message = "'" + IdText(id) + "' is a " + std::string(target->TypeName()) +
                ", not a " + RegisteredNameOf(typeid(P));
    return false;
  }
}

template <class P>
struct RefCodec {
  static constexpr FieldKind kind = std::is_same_v<P, GameObject> ? FieldKind::ObjectRef : FieldKind::ComponentRef;
  bool ReadShared(const JsonValue& v, std::shared_ptr<P>& out, const FieldRefs& refs, FieldError& e) const {
    std::shared_ptr<Object> target;
    bool isNull = false;
    if (!ReadRef(v, refs, target, isNull, e)) return false;
    if (isNull || refs.validating()) {
      out = nullptr;
      return true;
    }
    return CastRef(target, v, out, e);
  }
};

template <class P>
struct Codec<std::shared_ptr<P>> : RefCodec<P> {
  explicit Codec(std::shared_ptr<const EnumNames> = nullptr) {}
  bool Read(const JsonValue& v, std::shared_ptr<P>& out, const FieldRefs& refs, FieldError& e) const {
    return this->ReadShared(v, out, refs, e);
  }
  void Write(const std::shared_ptr<P>& p, JsonValue& out, JsonAllocator& a, FieldRefWriter& w) const {
    w.Write(p.get(), out, a);
  }
};

template <class P>
struct Codec<std::weak_ptr<P>> : RefCodec<P> {
  explicit Codec(std::shared_ptr<const EnumNames> = nullptr) {}
  bool Read(const JsonValue& v, std::weak_ptr<P>& out, const FieldRefs& refs, FieldError& e) const {
    std::shared_ptr<P> s;
    if (!this->ReadShared(v, s, refs, e)) return false;
    out = s;
    return true;
  }
  void Write(const std::weak_ptr<P>& p, JsonValue& out, JsonAllocator& a, FieldRefWriter& w) const {
    auto s = p.lock();
    w.Write(s.get(), out, a);
  }
};

template <class T, class A>
struct Codec<std::vector<T, A>> {
  explicit Codec(std::shared_ptr<const EnumNames> n = nullptr) : element(std::move(n)) {}
  static constexpr FieldKind kind = FieldKind::Array;
  static constexpr FieldKind elementKind = Codec<T>::kind;
  Codec<T> element;
  bool Read(const JsonValue& v, std::vector<T, A>& out, const FieldRefs& refs, FieldError& e) const {
    if (!v.IsArray()) {
      e.message = "expected an array, got " + DescribeJson(v);
      return false;
    }
    std::vector<T, A> items;
    items.reserve(v.Size());
    for (rapidjson::SizeType i = 0; i < v.Size(); ++i) {
      T item{};
      if (!element.Read(v[i], item, refs, e)) {
        e.path = "/" + std::to_string(i) + e.path;
        return false;
      }
      items.push_back(std::move(item));
    }
    out = std::move(items);
    return true;
  }
  void Write(const std::vector<T, A>& items, JsonValue& out, JsonAllocator& a, FieldRefWriter& w) const {
    out.SetArray();
    out.Reserve(static_cast<rapidjson::SizeType>(items.size()), a);
    for (const T& item : items) {
      JsonValue v;
      element.Write(item, v, a, w);
      out.PushBack(v, a);
    }
  }
};

template <class C>
FieldKind ElementKindOf() {
  if constexpr (IsVector<C>::value) return Codec<typename IsVector<C>::element>::kind;
  else return Codec<C>::kind;
}

template <class T>
constexpr bool AcceptsNames() {
  if constexpr (IsVector<T>::value) return AcceptsNames<typename IsVector<T>::element>();
  else return (std::is_integral_v<T> && !std::is_same_v<T, bool>) || std::is_enum_v<T>;
}

template <class T>
T& Downcast(Component& c) {
  auto* t = dynamic_cast<T*>(&c);
  if (!t) throw std::logic_error("field of " + RegisteredNameOf(typeid(T)) + " used on a " + std::string(c.TypeName()));
  return *t;
}
template <class T>
const T& Downcast(const Component& c) {
  return Downcast<T>(const_cast<Component&>(c));
}

}  // namespace field_detail

// The builder a type's registration function gets.
template <class T>
class ComponentType {
 public:
  explicit ComponentType(ComponentTypeInfo& info) : info_(info) {}
  const std::string& name() const { return info_.name; }

  // A member field (of T or of one of its bases). `names` gives an integer or enum field's value
  // names (documents may then use either).
  template <class M, class C>
  ComponentType& Field(std::string fieldName, M C::*member, EnumNames names = {}) {
    static_assert(std::is_base_of_v<C, T>, "the member must belong to the component type or a base");
    return Property<M>(
        std::move(fieldName), [member](const T& t) -> const M& { return t.*member; },
        [member](T& t, M&& v) { t.*member = std::move(v); }, std::move(names));
  }

  // A field read and written through functions: get(const T&) -> V, set(T&, V).
  template <class V, class Get, class Set>
  ComponentType& Property(std::string fieldName, Get get, Set set, EnumNames names = {}) {
    using field_detail::Codec;
    if (!names.empty() && !field_detail::AcceptsNames<V>())
      throw std::logic_error("field '" + fieldName + "': value names are for integer and enum fields");
    auto namesPtr = names.empty() ? nullptr : std::make_shared<const EnumNames>(std::move(names));
    auto codec = std::make_shared<const Codec<V>>(namesPtr);
    FieldInfo f;
    f.name = std::move(fieldName);
    f.kind = Codec<V>::kind;
    f.elementKind = field_detail::ElementKindOf<V>();
    f.names = namesPtr;
    f.check = [codec](const JsonValue& v, const FieldRefs& refs, FieldError& e) {
      V tmp{};
      return codec->Read(v, tmp, refs, e);
    };
    f.read = [codec, set](Component& c, const JsonValue& v, const FieldRefs& refs, FieldError& e) {
      V tmp{};
      if (!codec->Read(v, tmp, refs, e)) return false;
      set(field_detail::Downcast<T>(c), std::move(tmp));
      return true;
    };
    f.write = [codec, get](const Component& c, JsonValue& out, JsonAllocator& a, FieldRefWriter& w) {
      codec->Write(get(field_detail::Downcast<T>(c)), out, a, w);
    };
    for (auto& existing : info_.fields)
      if (existing.name == f.name) throw std::logic_error("field '" + f.name + "' registered twice on " + info_.name);
    info_.fields.push_back(std::move(f));
    return *this;
  }

 private:
  ComponentTypeInfo& info_;
};

class ComponentRegistry {
 public:
  static ComponentRegistry& Instance();

  // Adds a type. The same name again for the same C++ type replaces the entry; for another type it
  // is refused (logged, false).
  bool Add(std::shared_ptr<ComponentTypeInfo> info);
  void Remove(std::string_view name);

  std::shared_ptr<const ComponentTypeInfo> Find(std::string_view name) const;
  // The entry registered for exactly this C++ type, or null.
  std::shared_ptr<const ComponentTypeInfo> Find(const std::type_info& type) const;
  std::shared_ptr<const ComponentTypeInfo> FindFor(const Component& component) const { return Find(typeid(component)); }
  std::vector<std::string> TypeNames() const;

  // A new, unattached component of a registered type; null when the name is unknown.
  std::shared_ptr<Component> Create(std::string_view name) const;

  // Create-by-name for the script host: adds a registered component to `go` (Awake/OnEnable run as
  // AddComponent runs them). Unknown names, transform types and destroyed objects: logged, null.
  static std::shared_ptr<Component> AddComponent(GameObject& go, std::string_view typeName);

 private:
  ComponentRegistry() = default;
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const ComponentTypeInfo>, std::less<>> byName_;
  std::unordered_map<std::type_index, std::shared_ptr<const ComponentTypeInfo>> byType_;
};

// Registers component type T under `name`; `describe` adds its fields.
template <class T>
bool RegisterComponent(std::string name, const std::function<void(ComponentType<T>&)>& describe = {}) {
  static_assert(std::is_base_of_v<Component, T>, "T must be a component type");
  static_assert(!std::is_base_of_v<Transform, T>, "transform types register with RegisterTransform");
  auto info = std::make_shared<ComponentTypeInfo>(std::move(name), std::type_index(typeid(T)));
  info->isBehaviour = std::is_base_of_v<Behaviour, T>;
  info->create = [] { return std::static_pointer_cast<Component>(std::make_shared<T>()); };
  ComponentType<T> builder(*info);
  if (describe) describe(builder);
  return ComponentRegistry::Instance().Add(std::move(info));
}

// Registers a transform type (RectTransform...): documents name it in an object's "transform".
template <class T>
bool RegisterTransform(std::string name, const std::function<void(ComponentType<T>&)>& describe = {}) {
  static_assert(std::is_base_of_v<Transform, T>, "T must be a transform type");
  auto info = std::make_shared<ComponentTypeInfo>(std::move(name), std::type_index(typeid(T)));
  info->isTransform = true;
  info->create = [] { return std::static_pointer_cast<Component>(std::make_shared<T>()); };
  ComponentType<T> builder(*info);
  if (describe) describe(builder);
  return ComponentRegistry::Instance().Add(std::move(info));
}

// A static registrar object: `static eng::ComponentRegistrar<Spinner> reg("Spinner", &Describe);`
template <class T>
struct ComponentRegistrar {
  ComponentRegistrar(std::string name, void (*describe)(ComponentType<T>&) = nullptr) {
    if (describe)
      RegisterComponent<T>(std::move(name), describe);
    else
      RegisterComponent<T>(std::move(name));
  }
};

}  // namespace eng

#define ENG_REGISTRY_CONCAT_INNER(a, b) a##b
#define ENG_REGISTRY_CONCAT(a, b) ENG_REGISTRY_CONCAT_INNER(a, b)
// ENG_REGISTER_COMPONENT(Type, "Name") { type.Field(...); ... }  (at namespace scope, in a .cpp)
#define ENG_REGISTER_COMPONENT(Type, Name)                                                          \
  static void ENG_REGISTRY_CONCAT(engDescribeFields_, __LINE__)(::eng::ComponentType<Type> & type); \
  static const ::eng::ComponentRegistrar<Type> ENG_REGISTRY_CONCAT(engRegistrar_, __LINE__)(       \
      Name, &ENG_REGISTRY_CONCAT(engDescribeFields_, __LINE__));                                    \
  static void ENG_REGISTRY_CONCAT(engDescribeFields_, __LINE__)([[maybe_unused]] ::eng::ComponentType<Type> & type)
