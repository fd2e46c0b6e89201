// Generated lua_CFunctions: one per bound function, member, accessor or overload set. The C++
// callable is a template argument, so the hot path is a direct (inlined) call with no
// std::function and no upvalue lookup. Runtime callables (lambdas with captures) live in a
// userdata upvalue instead.
//
// Error rule: everything that can fail in here throws a C++ exception; Thunk catches it, lets the
// C++ frames unwind and only then raises the Lua error (lua_error longjmps past destructors).
// Include "lua/binder/binder.h" rather than this file.
#pragma once

#include <array>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "lua/binder/core.h"
#include "lua/binder/lua_ref.h"
#include "lua/binder/stack.h"

namespace lua {

// ---- function traits ----

template <class F>
struct FnTraits;
template <class R, class... A>
struct FnTraits<R (*)(A...)> {
  using Ret = R;
  using Args = std::tuple<A...>;
  using Class = void;
  static constexpr bool kMember = false;
};
template <class R, class... A>
struct FnTraits<R (*)(A...) noexcept> : FnTraits<R (*)(A...)> {};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...)> {
  using Ret = R;
  using Args = std::tuple<A...>;
  using Class = C;
  static constexpr bool kMember = true;
};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) const> : FnTraits<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) noexcept> : FnTraits<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) const noexcept> : FnTraits<R (C::*)(A...)> {};

// A lambda or functor: its operator(), seen as a free function. Captureless lambdas can be
// template arguments themselves: .Method<[](Counter& c) { return c.value * 2; }>("Twice").
template <class F>
struct FnTraits {
  using Op = FnTraits<decltype(&F::operator())>;
  using Ret = typename Op::Ret;
  using Args = typename Op::Args;
  using Class = void;
  static constexpr bool kMember = false;
};
template <class Fn>
struct CallableTraits : FnTraits<Fn> {};

namespace detail {

template <class P>
inline constexpr bool kIsState = std::is_same_v<std::decay_t<P>, lua_State*>;

template <class P>
inline constexpr bool kIsOptionalArg = false;
template <class T>
inline constexpr bool kIsOptionalArg<std::optional<T>> = true;

// Lua-visible parameters and their stack offsets (lua_State* parameters take no slot).
template <class Tuple>
struct ArgInfo;
template <class... P>
struct ArgInfo<std::tuple<P...>> {
  static constexpr size_t kN = sizeof...(P);
  static constexpr int kSlots = (0 + ... + (kIsState<P> ? 0 : 1));
  static constexpr std::array<int, kN + 1> Offsets() {
    std::array<int, kN + 1> a{};
    int o = 0;
    size_t i = 0;
    ((a[i++] = o, o += kIsState<P> ? 0 : 1), ...);
    a[kN] = o;
    return a;
  }
  // Slots that may be left out at the end (std::optional).
  static constexpr int RequiredSlots() {
    int req = 0, slot = 0;
    ((kIsState<P> ? 0 : (++slot, (!kIsOptionalArg<std::decay_t<P>> ? (req = slot) : 0))), ...);
    return req;
  }
  template <size_t I>
  using Param = std::tuple_element_t<I, std::tuple<P...>>;
};

template <class P>
decltype(auto) GetArg(lua_State* L, int idx) {
  if constexpr (kIsState<P>) {
    return L;
  } else {
    return Stack<std::decay_t<P>>::Get(L, idx);
  }
}
template <class P>
int ScoreArg(lua_State* L, int idx) {
  if constexpr (kIsState<P>) {
    return 2;
  } else {
    return Stack<std::decay_t<P>>::Score(L, idx);
  }
}

// Hands a converted argument to the parameter: held references and non-const lvalue-reference
// parameters as lvalues, held values moved.
template <class P, class H>
decltype(auto) Pass(std::remove_reference_t<H>& h) {
  if constexpr (std::is_reference_v<H> ||
                (std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>)) {
    return static_cast<std::remove_reference_t<H>&>(h);
  } else {
    return std::move(h);
  }
}

template <class R, class V>
void PushResult(lua_State* L, V&& v) {
  using D = std::decay_t<R>;
  if constexpr (std::is_lvalue_reference_v<R> && kIsBoundClass<D>) {
    detail::PushPointer(L, &v);
  } else {
    Stack<D>::Push(L, std::forward<V>(v));
  }
}

// Calls f(args...) with the arguments converted from the stack starting at `first`; pushes the
// results and returns their count.
template <class Args, class F, size_t... I>
int CallWithArgs(lua_State* L, [[maybe_unused]] int first, F&& f, std::index_sequence<I...>) {
  using Info = ArgInfo<Args>;
  [[maybe_unused]] constexpr auto off = Info::Offsets();
  using Held = std::tuple<decltype(GetArg<typename Info::template Param<I>>(L, 0))...>;
  Held held{GetArg<typename Info::template Param<I>>(L, first + off[I])...};
#define LUA_BINDER_PASS_ARGS \
  Pass<typename Info::template Param<I>, std::tuple_element_t<I, Held>>(std::get<I>(held))...
  using R = decltype(f(LUA_BINDER_PASS_ARGS));
  if constexpr (std::is_void_v<R>) {
    f(LUA_BINDER_PASS_ARGS);
    return 0;
  } else {
    PushResult<R>(L, f(LUA_BINDER_PASS_ARGS));
#undef LUA_BINDER_PASS_ARGS
    return kResultCount<std::decay_t<R>>;
  }
}

template <class Args, class F>
int CallWith(lua_State* L, int first, F&& f) {
  return CallWithArgs<Args>(L, first, std::forward<F>(f), std::make_index_sequence<std::tuple_size_v<Args>>{});
}

// Sum of argument scores when the call fits the candidate, -1 otherwise.
template <class Args, size_t... I>
int ScoreArgs([[maybe_unused]] lua_State* L, [[maybe_unused]] int first, int given, std::index_sequence<I...>) {
  using Info = ArgInfo<Args>;
  [[maybe_unused]] constexpr auto off = Info::Offsets();
  const int avail = given - first + 1;
  if (avail > Info::kSlots || avail < Info::RequiredSlots()) return -1;
  int total = 0;
  bool ok = true;
  (
      [&] {
        if (!ok) return;
        int s = ScoreArg<typename Info::template Param<I>>(L, first + off[I]);
        if (s <= 0) ok = false;
        total += s;
      }(),
      ...);
  return ok ? total : -1;
}

#ifndef NDEBUG
struct ResultCheck {
  static void Verify(lua_State* L, int top0, int n, const char* what) {
    if (n >= 0 && lua_gettop(L) != top0 + n) StackMismatch(what, top0 + n, lua_gettop(L));
  }
};
#endif

}  // namespace detail

// The bound callable F (a function pointer or member function pointer) as a stack-level call.
template <auto F>
struct Invoker {
  using Tr = FnTraits<decltype(F)>;
  using Args = typename Tr::Args;

  static int Call(lua_State* L) {
    if constexpr (Tr::kMember) {
      auto& self = Stack<typename Tr::Class>::Get(L, 1);
      return detail::CallWith<Args>(L, 2, [&self](auto&&... a) -> decltype(auto) {
        return (self.*F)(std::forward<decltype(a)>(a)...);
      });
    } else {
      return detail::CallWith<Args>(L, 1, [](auto&&... a) -> decltype(auto) {
        return F(std::forward<decltype(a)>(a)...);
      });
    }
  }
  static int Score(lua_State* L, int given) {
    if constexpr (Tr::kMember) {
      int s = Stack<typename Tr::Class>::Score(L, 1);
      if (s <= 0) return -1;
      int r = detail::ScoreArgs<Args>(L, 2, given, std::make_index_sequence<std::tuple_size_v<Args>>{});
      return r < 0 ? -1 : r + s;
    } else {
      return detail::ScoreArgs<Args>(L, 1, given, std::make_index_sequence<std::tuple_size_v<Args>>{});
    }
  }
};

// The protected entry: Body may throw; the Lua error is raised after the C++ frames are gone.
template <int (*Body)(lua_State*), int NameKind = detail::kNameUpvalue>
int Thunk(lua_State* L) {
#ifndef NDEBUG
  const int top0 = lua_gettop(L);
#endif
  int n;
  try {
    n = Body(L);
  } catch (...) {
    detail::StashCurrentException();
    n = -1;
  }
  if (n < 0) return detail::RaiseStashed(L, NameKind);
#ifndef NDEBUG
  detail::ResultCheck::Verify(L, top0, n, "bound call");
#endif
  return n;
}

template <auto F>
inline constexpr lua_CFunction kThunk = &Thunk<&Invoker<F>::Call>;

namespace detail {
[[noreturn]] void ThrowNoOverload(lua_State* L);
}

// Overloads: the candidate whose parameters fit the arguments best (argument count, then Lua
// types: exact beats convertible); ties go to the earlier one.
template <auto... Fs>
struct OverloadSet {
  static int Call(lua_State* L) {
    const int given = lua_gettop(L);
    int best = -1, bestScore = -1, i = 0;
    (
        [&] {
          int s = Invoker<Fs>::Score(L, given);
          if (s > bestScore) {
            bestScore = s;
            best = i;
          }
          ++i;
        }(),
        ...);
    if (best < 0) detail::ThrowNoOverload(L);
    int n = 0;
    i = 0;
    (void)((i++ == best ? (n = Invoker<Fs>::Call(L), true) : false) || ...);
    return n;
  }
};

// ---- runtime callables ----

namespace detail {
template <class Fn>
struct CallableBox {
  static int Gc(lua_State* L) {
    static_cast<Fn*>(lua_touserdata(L, 1))->~Fn();
    return 0;
  }
};
// Pushes a userdata holding fn with a metatable that destroys it.
template <class Fn>
void PushCallableHolder(lua_State* L, Fn fn) {
  void* mem = lua_newuserdatauv(L, sizeof(Fn), 0);
  new (mem) Fn(std::move(fn));
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, TypeKey<CallableBox<Fn>>()) != LUA_TTABLE) {
    lua_pop(L, 1);
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, &CallableBox<Fn>::Gc);
    lua_setfield(L, -2, "__gc");
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, TypeKey<CallableBox<Fn>>());
  }
  lua_setmetatable(L, -2);
}
}  // namespace detail

// Runtime callable stored in upvalue 2 (upvalue 1 is the name).
template <class Fn>
struct CallableInvoker {
  using Args = typename CallableTraits<Fn>::Args;
  static int Call(lua_State* L) {
    Fn& fn = *static_cast<Fn*>(lua_touserdata(L, lua_upvalueindex(2)));
    return detail::CallWith<Args>(L, 1, [&fn](auto&&... a) -> decltype(auto) {
      return fn(std::forward<decltype(a)>(a)...);
    });
  }
};

// Pushes a C closure calling fn, named `name` in errors.
template <class Fn>
void PushCallable(lua_State* L, std::string_view name, Fn fn) {
  lua_pushlstring(L, name.data(), name.size());
  detail::PushCallableHolder(L, std::move(fn));
  lua_pushcclosure(L, &Thunk<&CallableInvoker<Fn>::Call>, 2);
}

// ---- properties ----

namespace detail {
template <class T>
struct IsMemberObjectPointer : std::false_type {};
template <class V, class C>
struct IsMemberObjectPointer<V C::*> : std::bool_constant<!std::is_function_v<V>> {
  using Value = V;
  using Class = C;
};
template <class T>
inline constexpr bool kIsWritableField = false;
template <class V, class C>
inline constexpr bool kIsWritableField<V C::*> = !std::is_function_v<V> && !std::is_const_v<V>;
}  // namespace detail

// Getter: a data member pointer, a const member function, or a free function taking the object
// (or nothing, for static properties). Called with the object at 1 and the key at 2.
template <auto G>
struct Getter {
  static int Call(lua_State* L) {
    using GT = decltype(G);
    if constexpr (detail::IsMemberObjectPointer<GT>::value) {
      using C = typename detail::IsMemberObjectPointer<GT>::Class;
      using V = typename detail::IsMemberObjectPointer<GT>::Value;
      auto& self = Stack<C>::Get(L, 1);
      detail::PushResult<const V&>(L, self.*G);
      return 1;
    } else {
      using Tr = FnTraits<GT>;
      if constexpr (Tr::kMember) {
        return Invoker<G>::Call(L);
      } else {
        return detail::CallWith<typename Tr::Args>(L, 1, [](auto&&... a) -> decltype(auto) {
          return G(std::forward<decltype(a)>(a)...);
        });
      }
    }
  }
};

// Setter: a data member pointer, a member function taking the value, or a free function taking
// (object, value) or, for static properties, (value). The value is at 3.
template <auto S>
struct Setter {
  static int Call(lua_State* L) {
    using ST = decltype(S);
    if constexpr (detail::IsMemberObjectPointer<ST>::value) {
      using C = typename detail::IsMemberObjectPointer<ST>::Class;
      using V = typename detail::IsMemberObjectPointer<ST>::Value;
      auto& self = Stack<C>::Get(L, 1);
      self.*S = V(Stack<std::decay_t<V>>::Get(L, 3));
    } else {
      using Tr = FnTraits<ST>;
      using Args = typename Tr::Args;
      if constexpr (Tr::kMember) {
        static_assert(std::tuple_size_v<Args> == 1, "a setter takes one value");
        using V = std::tuple_element_t<0, Args>;
        auto& self = Stack<typename Tr::Class>::Get(L, 1);
        using HV = decltype(detail::GetArg<V>(L, 3));
        HV v = detail::GetArg<V>(L, 3);
        (self.*S)(detail::Pass<V, HV>(v));
      } else if constexpr (std::tuple_size_v<Args> == 2) {
        using O = std::tuple_element_t<0, Args>;
        using V = std::tuple_element_t<1, Args>;
        using HO = decltype(detail::GetArg<O>(L, 1));
        using HV = decltype(detail::GetArg<V>(L, 3));
        HO self = detail::GetArg<O>(L, 1);
        HV v = detail::GetArg<V>(L, 3);
        S(detail::Pass<O, HO>(self), detail::Pass<V, HV>(v));
      } else {
        static_assert(std::tuple_size_v<Args> == 1, "a static setter takes one value");
        using V = std::tuple_element_t<0, Args>;
        using HV = decltype(detail::GetArg<V>(L, 3));
        HV v = detail::GetArg<V>(L, 3);
        S(detail::Pass<V, HV>(v));
      }
    }
    return 0;
  }
};

template <auto G>
inline constexpr lua_CFunction kGetterThunk = &Thunk<&Getter<G>::Call, detail::kNameProperty>;
template <auto S>
inline constexpr lua_CFunction kSetterThunk = &Thunk<&Setter<S>::Call, detail::kNameProperty>;

// ---- script functions as std::function ----

// A Lua function (or callable table) read as std::function calls into Lua through a LuaRef;
// failures are logged and the result is R{} (take a std::shared_ptr<LuaRef> and use TryCall when
// the binding wants the failure). Must be called on the binder's thread. Pushing it back gives the
// original Lua value; pushing any other std::function gives a new C function.
template <class R, class... A>
struct Stack<std::function<R(A...)>> {
  struct Caller {
    std::shared_ptr<LuaRef> ref;
    R operator()(A... a) const { return ref->template Call<R>(std::forward<A>(a)...); }
  };
  static void Push(lua_State* L, const std::function<R(A...)>& f) {
    if (!f) {
      lua_pushnil(L);
    } else if (const Caller* c = f.template target<Caller>()) {
      if (!c->ref->Push(L)) lua_pushnil(L);
    } else {
      PushCallable(L, "function", f);
    }
  }
  static std::function<R(A...)> Get(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return {};
    if (!Callable(L, idx)) detail::ThrowTypeError(L, idx, "function");
    return Caller{Binder::From(L)->Ref(L, idx)};
  }
  static int Score(lua_State* L, int idx) {
    if (lua_type(L, idx) == LUA_TFUNCTION) return 2;
    if (lua_isnoneornil(L, idx)) return 1;
    return Callable(L, idx) ? 1 : 0;
  }
  static bool Callable(lua_State* L, int idx) {
    if (lua_type(L, idx) == LUA_TFUNCTION) return true;
    if (luaL_getmetafield(L, idx, "__call") == LUA_TNIL) return false;
    lua_pop(L, 1);
    return true;
  }
};

}  // namespace lua
