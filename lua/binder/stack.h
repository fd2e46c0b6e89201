// Value conversion between C++ and the Lua stack: Stack<T>::Push / Get / Score.
//
//   Push(L, v)   pushes one value.
//   Get(L, i)    reads the value at i; throws ArgError when it cannot (never raises a Lua error,
//                so converted arguments are destroyed properly).
//   Score(L, i)  for overload dispatch: 2 exact type, 1 convertible, 0 no.
//
// Include "lua/binder/binder.h" rather than this file.
#pragma once

#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/value.h"
#include "lua/binder/core.h"

namespace lua {

inline bool BoxIsDead(const Box* b) { return b->obj && !b->obj->IsAlive(); }

namespace detail {
[[noreturn]] void ThrowTypeError(lua_State* L, int idx, const char* expected);
[[noreturn]] void ThrowClassError(lua_State* L, int idx, const void* key);
[[noreturn]] void ThrowDeadError(lua_State* L, int idx, const Box* b);
inline int NilScore(lua_State* L, int idx) { return lua_isnoneornil(L, idx) ? 2 : 0; }

// The object pointer of a box as T*, or null when it is not a T (engine objects: also by dynamic_cast).
template <class T>
T* BoxAs(const Box* b) {
  T* p = CastBox<T>(b);
  if constexpr (std::is_base_of_v<eng::Object, T> && std::is_polymorphic_v<T>) {
    if (!p && b->obj) p = dynamic_cast<T*>(b->obj);
  }
  return p;
}

// The bound T at idx for the pointer forms: null for nil and for a destroyed engine object; a
// value of another class raises. `box` receives the userdata's box when there is an object.
template <class T>
T* GetNullable(lua_State* L, int idx, Box** box = nullptr) {
  if (lua_isnoneornil(L, idx)) return nullptr;
  Box* b = ToBox(L, idx);
  if (!b) ThrowClassError(L, idx, TypeKey<T>());
  if (BoxIsDead(b)) return nullptr;
  T* p = BoxAs<T>(b);
  if (!p) ThrowClassError(L, idx, TypeKey<T>());
  if (box) *box = b;
  return p;
}
}  // namespace detail

// Bound classes (anything without a specialisation below): userdata boxes. By value, Push copies
// the object into a new userdata; Get returns a reference to the boxed object.
template <class T, class Enable = void>
struct Stack {
  static constexpr bool kBoundClass = true;

  static void Push(lua_State* L, const T& v) {
    Box* b = PushInlineBox(L, TypeKey<T>(), sizeof(T), alignof(T));
    new (b->ptr) T(v);
    b->dtor = [](void* p) { static_cast<T*>(p)->~T(); };
  }
  static void Push(lua_State* L, T&& v) {
    Box* b = PushInlineBox(L, TypeKey<T>(), sizeof(T), alignof(T));
    new (b->ptr) T(std::move(v));
    b->dtor = [](void* p) { static_cast<T*>(p)->~T(); };
  }
  static T& Get(lua_State* L, int idx) {
    Box* b = ToBox(L, idx);
    if (!b) detail::ThrowClassError(L, idx, TypeKey<T>());
    if (BoxIsDead(b)) detail::ThrowDeadError(L, idx, b);
    T* p = detail::BoxAs<T>(b);
    if (!p) detail::ThrowClassError(L, idx, TypeKey<T>());
    return *p;
  }
  static int Score(lua_State* L, int idx) {
    Box* b = ToBox(L, idx);
    if (!b) return 0;
    if (b->cls->key == TypeKey<T>()) return 2;
    return b->cls->IsA(TypeKey<T>()) ? 1 : 0;
  }
};

template <class T>
inline constexpr bool kIsBoundClass = requires { Stack<T>::kBoundClass; };

namespace detail {

template <class T>
void PushPointer(lua_State* L, T* p) {
  using U = std::remove_const_t<T>;
  if (!p) {
    lua_pushnil(L);
  } else if constexpr (std::is_base_of_v<eng::Object, U>) {
    auto* o = const_cast<eng::Object*>(static_cast<const eng::Object*>(p));
    PushEngineObject(L, o->shared_from_this(), TypeKey<U>());
  } else {
    PushClassPointer(L, const_cast<U*>(p), TypeKey<U>(), nullptr);
  }
}
}  // namespace detail

// Pointers to bound classes. nil reads as null, and so does a destroyed engine object.
// Engine objects are pushed as shared (their shared_from_this); other classes are borrowed: the
// C++ side must keep them alive while Lua can reach them.
template <class T>
struct Stack<T*, std::enable_if_t<kIsBoundClass<std::remove_const_t<T>>>> {
  using U = std::remove_const_t<T>;
  static void Push(lua_State* L, T* p) { detail::PushPointer(L, p); }
  static T* Get(lua_State* L, int idx) { return detail::GetNullable<U>(L, idx); }
  static int Score(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return 1;
    return Stack<U>::Score(L, idx);
  }
};

// Shared pointers to bound classes: the userdata shares ownership. nil and destroyed engine
// objects read as null.
template <class T>
struct Stack<std::shared_ptr<T>, std::enable_if_t<kIsBoundClass<std::remove_const_t<T>>>> {
  using U = std::remove_const_t<T>;
  static void Push(lua_State* L, const std::shared_ptr<T>& p) {
    if (!p) {
      lua_pushnil(L);
    } else if constexpr (std::is_base_of_v<eng::Object, U>) {
      PushEngineObject(L, std::const_pointer_cast<U>(p), TypeKey<U>());
    } else {
      PushClassPointer(L, const_cast<U*>(p.get()), TypeKey<U>(), std::const_pointer_cast<U>(p));
    }
  }
  static std::shared_ptr<T> Get(lua_State* L, int idx) {
    Box* b = nullptr;
    U* p = detail::GetNullable<U>(L, idx, &b);
    if (!p) return nullptr;
    if (b->kind != Box::kShared)
      throw ArgError(idx, "a shared " + Binder::From(L)->ClassName(TypeKey<U>()) +
                              " expected, got one that C++ does not share");
    return std::shared_ptr<T>(b->holder, p);
  }
  static int Score(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return 1;
    return Stack<U>::Score(L, idx);
  }
};

template <>
struct Stack<bool> {
  static void Push(lua_State* L, bool v) { lua_pushboolean(L, v); }
  static bool Get(lua_State* L, int idx) { return lua_toboolean(L, idx) != 0; }
  static int Score(lua_State* L, int idx) {
    int t = lua_type(L, idx);
    return t == LUA_TBOOLEAN ? 2 : (t <= LUA_TNIL ? 1 : 0);
  }
};

// Integers: Lua integers; a float with an exact integer value is accepted, others are errors,
// and so is a value out of the C++ type's range.
template <class T>
struct Stack<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static void Push(lua_State* L, T v) { lua_pushinteger(L, static_cast<lua_Integer>(v)); }
  static T Get(lua_State* L, int idx) {
    int ok = 0;
    lua_Integer v = lua_tointegerx(L, idx, &ok);
    if (!ok) {
      if (lua_type(L, idx) == LUA_TNUMBER) throw ArgError(idx, "number has no integer representation");
      detail::ThrowTypeError(L, idx, "number");
    }
    if constexpr (sizeof(T) < sizeof(lua_Integer) || std::is_unsigned_v<T>) {
      if constexpr (std::is_unsigned_v<T>) {
        if (v < 0 || static_cast<std::make_unsigned_t<lua_Integer>>(v) > std::numeric_limits<T>::max())
          throw ArgError(idx, "number out of range");
      } else {
        if (v < static_cast<lua_Integer>(std::numeric_limits<T>::min()) ||
            v > static_cast<lua_Integer>(std::numeric_limits<T>::max()))
          throw ArgError(idx, "number out of range");
      }
    }
    return static_cast<T>(v);
  }
  static int Score(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TNUMBER) return 0;
    if (lua_isinteger(L, idx)) return 2;
    int ok = 0;
    (void)lua_tointegerx(L, idx, &ok);
    return ok ? 1 : 0;
  }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
  static T Get(lua_State* L, int idx) {
    int ok = 0;
    lua_Number v = lua_tonumberx(L, idx, &ok);
    if (!ok) detail::ThrowTypeError(L, idx, "number");
    return static_cast<T>(v);
  }
  static int Score(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TNUMBER) return 0;
    return lua_isinteger(L, idx) ? 1 : 2;
  }
};

// Enumerations travel as their integer values.
template <class T>
struct Stack<T, std::enable_if_t<std::is_enum_v<T>>> {
  using I = std::underlying_type_t<T>;
  static void Push(lua_State* L, T v) { Stack<I>::Push(L, static_cast<I>(v)); }
  static T Get(lua_State* L, int idx) { return static_cast<T>(Stack<I>::Get(L, idx)); }
  static int Score(lua_State* L, int idx) { return Stack<I>::Score(L, idx); }
};

namespace detail {
inline std::string_view GetStringView(lua_State* L, int idx) {
  int t = lua_type(L, idx);
  if (t != LUA_TSTRING && t != LUA_TNUMBER) ThrowTypeError(L, idx, "string");
  size_t n = 0;
  const char* s = lua_tolstring(L, idx, &n);
  return {s, n};
}
inline int StringScore(lua_State* L, int idx) {
  int t = lua_type(L, idx);
  return t == LUA_TSTRING ? 2 : (t == LUA_TNUMBER ? 1 : 0);
}
}  // namespace detail

// Texts are bytes: embedded zeros survive both ways. Numbers are accepted as texts.
template <>
struct Stack<std::string> {
  static void Push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
  static std::string Get(lua_State* L, int idx) { return std::string(detail::GetStringView(L, idx)); }
  static int Score(lua_State* L, int idx) { return detail::StringScore(L, idx); }
};

// A view into the Lua string: valid while the value stays on the stack (the bound call).
template <>
struct Stack<std::string_view> {
  static void Push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
  static std::string_view Get(lua_State* L, int idx) { return detail::GetStringView(L, idx); }
  static int Score(lua_State* L, int idx) { return detail::StringScore(L, idx); }
};

template <>
struct Stack<const char*> {
  static void Push(lua_State* L, const char* v) {
    if (v) lua_pushstring(L, v);
    else lua_pushnil(L);
  }
  static const char* Get(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return nullptr;
    return detail::GetStringView(L, idx).data();
  }
  static int Score(lua_State* L, int idx) { return lua_isnoneornil(L, idx) ? 1 : detail::StringScore(L, idx); }
};

template <>
struct Stack<eng::Bytes> {
  static void Push(lua_State* L, const eng::Bytes& v) {
    lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
  }
  static eng::Bytes Get(lua_State* L, int idx) {
    auto s = detail::GetStringView(L, idx);
    return eng::Bytes(s.begin(), s.end());
  }
  static int Score(lua_State* L, int idx) { return detail::StringScore(L, idx); }
};

template <>
struct Stack<std::nullptr_t> {
  static void Push(lua_State* L, std::nullptr_t) { lua_pushnil(L); }
  static std::nullptr_t Get(lua_State*, int) { return nullptr; }
  static int Score(lua_State* L, int idx) { return detail::NilScore(L, idx); }
};

template <class T>
struct Stack<std::optional<T>> {
  static void Push(lua_State* L, const std::optional<T>& v) {
    if (v) Stack<T>::Push(L, *v);
    else lua_pushnil(L);
  }
  static std::optional<T> Get(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return std::nullopt;
    return Stack<T>::Get(L, idx);
  }
  static int Score(lua_State* L, int idx) {
    return lua_isnoneornil(L, idx) ? 2 : Stack<T>::Score(L, idx);
  }
};

// The boxed value: nil, boolean, integer (Int64; Int32 too when pushing), float (Double), string
// (Text; Bytes too when pushing), engine object userdata (Object); any other value (tables,
// functions, other userdata) becomes a Script reference that pushes back as the same value.
template <>
struct Stack<eng::Value> {
  static void Push(lua_State* L, const eng::Value& v);
  static eng::Value Get(lua_State* L, int idx);
  static int Score(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNONE ? 0 : 1; }
};

// Script references. nil reads as null.
template <>
struct Stack<std::shared_ptr<LuaRef>> {
  static void Push(lua_State* L, const std::shared_ptr<LuaRef>& r) {
    if (!r || !r->Push(L)) lua_pushnil(L);
  }
  static std::shared_ptr<LuaRef> Get(lua_State* L, int idx) { return Binder::From(L)->Ref(L, idx); }
  static int Score(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNONE ? 0 : 1; }
};
template <>
struct Stack<std::shared_ptr<eng::ScriptRef>> {
  static void Push(lua_State* L, const std::shared_ptr<eng::ScriptRef>& r);
  static std::shared_ptr<eng::ScriptRef> Get(lua_State* L, int idx) { return Binder::From(L)->Ref(L, idx); }
  static int Score(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNONE ? 0 : 1; }
};

// Arrays: a table with the elements at 1..n (eng::ValueArray is std::vector<eng::Value>).
template <class T, class A>
struct Stack<std::vector<T, A>, std::enable_if_t<!std::is_same_v<std::vector<T, A>, eng::Bytes>>> {
  static void Push(lua_State* L, const std::vector<T, A>& v) {
    lua_createtable(L, static_cast<int>(v.size()), 0);
    lua_Integer i = 1;
    for (const auto& e : v) {
      if constexpr (std::is_same_v<T, bool>) Stack<bool>::Push(L, static_cast<bool>(e));
      else Stack<T>::Push(L, e);
      lua_rawseti(L, -2, i++);
    }
  }
  static std::vector<T, A> Get(lua_State* L, int idx) {
    idx = lua_absindex(L, idx);
    if (!lua_istable(L, idx)) detail::ThrowTypeError(L, idx, "table");
    const lua_Integer n = static_cast<lua_Integer>(lua_rawlen(L, idx));
    std::vector<T, A> out;
    out.reserve(static_cast<size_t>(n));
    for (lua_Integer i = 1; i <= n; ++i) {
      lua_rawgeti(L, idx, i);
      try {
        out.push_back(Stack<T>::Get(L, lua_gettop(L)));
      } catch (const ArgError& e) {
        throw ArgError(idx, "element " + std::to_string(i) + ": " + e.what());
      }
      lua_pop(L, 1);
    }
    return out;
  }
  static int Score(lua_State* L, int idx) { return lua_istable(L, idx) ? 2 : 0; }
};

namespace detail {
template <class M>
struct MapStack {
  using K = typename M::key_type;
  using V = typename M::mapped_type;
  static void Push(lua_State* L, const M& m) {
    lua_createtable(L, 0, static_cast<int>(m.size()));
    for (const auto& [k, v] : m) {
      Stack<K>::Push(L, k);
      Stack<V>::Push(L, v);
      lua_rawset(L, -3);
    }
  }
  static M Get(lua_State* L, int idx) {
    idx = lua_absindex(L, idx);
    if (!lua_istable(L, idx)) ThrowTypeError(L, idx, "table");
    M out;
    lua_pushnil(L);
    while (lua_next(L, idx)) {
      lua_pushvalue(L, -2);  // convert a copy: converting the key itself would confuse lua_next
      const int top = lua_gettop(L);
      try {
        out.emplace(Stack<K>::Get(L, top), Stack<V>::Get(L, top - 1));
      } catch (const ArgError& e) {
        throw ArgError(idx, std::string("entry: ") + e.what());
      }
      lua_pop(L, 2);
    }
    return out;
  }
  static int Score(lua_State* L, int idx) { return lua_istable(L, idx) ? 2 : 0; }
};
}  // namespace detail

template <class K, class V, class C, class A>
struct Stack<std::map<K, V, C, A>> : detail::MapStack<std::map<K, V, C, A>> {};
template <class K, class V, class H, class E, class A>
struct Stack<std::unordered_map<K, V, H, E, A>> : detail::MapStack<std::unordered_map<K, V, H, E, A>> {};

// Engine value types: small tables {x=, y=, ...} with the type's metatable when the engine
// bindings registered one (lua::SetValueMetatable). Reading takes any table (its own fields, no
// metamethods); missing fields keep the type's defaults (Color.a and Quaternion.w are 1).
namespace detail {
template <class T, auto... Fields>
struct FieldsStack {
  static void Push(lua_State* L, const T& v, const char* const* names) {
    lua_createtable(L, 0, sizeof...(Fields));
    int i = 0;
    ((lua_pushnumber(L, static_cast<lua_Number>(v.*Fields)), lua_setfield(L, -2, names[i++])), ...);
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, TypeKey<T>()) == LUA_TTABLE) lua_setmetatable(L, -2);
    else lua_pop(L, 1);
  }
  static T Get(lua_State* L, int idx, const char* expected, const char* const* names) {
    idx = lua_absindex(L, idx);
    if (!lua_istable(L, idx)) ThrowTypeError(L, idx, expected);
    T v{};
    int i = 0;
    (
        [&] {
          lua_pushstring(L, names[i++]);
          if (lua_rawget(L, idx) != LUA_TNIL) {  // raw: no metamethod may raise here
            int ok = 0;
            lua_Number n = lua_tonumberx(L, -1, &ok);
            if (ok) v.*Fields = static_cast<float>(n);
          }
          lua_pop(L, 1);
        }(),
        ...);
    return v;
  }
};
}  // namespace detail

#define LUA_BINDER_VALUE_STACK(Type, Name, ...)                                                   \
  template <>                                                                                    \
  struct Stack<eng::Type> {                                                                      \
    static constexpr const char* kNames[] = {__VA_ARGS__};                                       \
    using Impl = detail::FieldsStack<eng::Type, LUA_BINDER_MEMBERS_##Type>;                      \
    static void Push(lua_State* L, const eng::Type& v) { Impl::Push(L, v, kNames); }             \
    static eng::Type Get(lua_State* L, int idx) { return Impl::Get(L, idx, Name, kNames); }      \
    static int Score(lua_State* L, int idx) { return lua_istable(L, idx) ? 2 : 0; }              \
  };
#define LUA_BINDER_MEMBERS_Vector2 &eng::Vector2::x, &eng::Vector2::y
#define LUA_BINDER_MEMBERS_Vector3 &eng::Vector3::x, &eng::Vector3::y, &eng::Vector3::z
#define LUA_BINDER_MEMBERS_Vector4 &eng::Vector4::x, &eng::Vector4::y, &eng::Vector4::z, &eng::Vector4::w
#define LUA_BINDER_MEMBERS_Quaternion \
  &eng::Quaternion::x, &eng::Quaternion::y, &eng::Quaternion::z, &eng::Quaternion::w
#define LUA_BINDER_MEMBERS_Color &eng::Color::r, &eng::Color::g, &eng::Color::b, &eng::Color::a
#define LUA_BINDER_MEMBERS_Rect &eng::Rect::x, &eng::Rect::y, &eng::Rect::width, &eng::Rect::height
LUA_BINDER_VALUE_STACK(Vector2, "Vector2", "x", "y")
LUA_BINDER_VALUE_STACK(Vector3, "Vector3", "x", "y", "z")
LUA_BINDER_VALUE_STACK(Vector4, "Vector4", "x", "y", "z", "w")
LUA_BINDER_VALUE_STACK(Quaternion, "Quaternion", "x", "y", "z", "w")
LUA_BINDER_VALUE_STACK(Color, "Color", "r", "g", "b", "a")
LUA_BINDER_VALUE_STACK(Rect, "Rect", "x", "y", "width", "height")
#undef LUA_BINDER_VALUE_STACK
#undef LUA_BINDER_MEMBERS_Vector2
#undef LUA_BINDER_MEMBERS_Vector3
#undef LUA_BINDER_MEMBERS_Vector4
#undef LUA_BINDER_MEMBERS_Quaternion
#undef LUA_BINDER_MEMBERS_Color
#undef LUA_BINDER_MEMBERS_Rect

// The metatable given to pushed values of an engine value type T (pops a table, or nil to clear).
template <class T>
void SetValueMetatable(lua_State* L) {
  lua_rawsetp(L, LUA_REGISTRYINDEX, TypeKey<T>());
}

// Free helpers.
template <class T>
void Push(lua_State* L, T&& v) {
  using D = std::decay_t<T>;
  if constexpr (std::is_array_v<std::remove_reference_t<T>>) {
    Stack<const char*>::Push(L, v);
  } else {
    Stack<D>::Push(L, std::forward<T>(v));
  }
}
template <class T>
decltype(auto) Get(lua_State* L, int idx) {
  return Stack<std::decay_t<T>>::Get(L, idx);
}

// Pushes each element of a tuple (multiple results).
template <class... T>
struct Stack<std::tuple<T...>> {
  static void Push(lua_State* L, const std::tuple<T...>& t) {
    std::apply([L](const auto&... e) { (lua::Push(L, e), ...); }, t);
  }
  // Reads sizeof...(T) consecutive values starting at idx.
  static std::tuple<T...> Get(lua_State* L, int idx) {
    idx = lua_absindex(L, idx);
    return GetAt(L, idx, std::index_sequence_for<T...>{});
  }
  static int Score(lua_State*, int) { return 0; }

 private:
  template <size_t... I>
  static std::tuple<T...> GetAt(lua_State* L, int idx, std::index_sequence<I...>) {
    return std::tuple<T...>{std::decay_t<T>(Stack<std::decay_t<T>>::Get(L, idx + static_cast<int>(I)))...};
  }
};

template <class T>
inline constexpr int kResultCount = 1;
template <>
inline constexpr int kResultCount<void> = 0;
template <class... T>
inline constexpr int kResultCount<std::tuple<T...>> = static_cast<int>(sizeof...(T));

}  // namespace lua
