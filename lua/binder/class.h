// Registration builders: Binder::Class<T>(name) and Binder::Module(name).
// Include "lua/binder/binder.h" rather than this file.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "lua/binder/call.h"
#include "lua/binder/core.h"
#include "lua/binder/stack.h"

namespace lua {

namespace detail {
// Statics shared by classes and modules: fields of the global table and static properties.
class StaticsBuilder {
 public:
  StaticsBuilder(Binder& binder, ClassInfo& cls) : binder_(binder), cls_(cls) {}

  void AddFunction(std::string_view name, lua_CFunction fn);  // closure with the qualified name
  void AddClosure(std::string_view name);                      // pops a function
  void AddProperty(std::string_view name, lua_CFunction get, lua_CFunction set);
  template <class V>
  void AddConstant(std::string_view name, V&& v) {
    lua_State* L = binder_.state();
    StackCheck check(L, 0, "constant");
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls_.tableRef);
    lua::Push(L, std::forward<V>(v));
    lua_setfield(L, -2, std::string(name).c_str());
    lua_pop(L, 1);
  }
  std::string Qualified(std::string_view name) const { return cls_.name + "." + std::string(name); }

  Binder& binder_;
  ClassInfo& cls_;
};

template <class T, class... A>
std::shared_ptr<T> Construct(A... a) {
  return std::make_shared<T>(std::forward<A>(a)...);
}
}  // namespace detail

// A global table of functions, properties and constants ("Util", "Debug", "Time"...).
class ModuleBuilder {
 public:
  ModuleBuilder(Binder& binder, ClassInfo& cls) : s_(binder, cls) {}

  template <auto F>
  ModuleBuilder& Function(std::string_view name) {
    s_.AddFunction(name, kThunk<F>);
    return *this;
  }
  template <auto... Fs>
  ModuleBuilder& Overloads(std::string_view name) {
    s_.AddFunction(name, &Thunk<&OverloadSet<Fs...>::Call>);
    return *this;
  }
  // A runtime callable (a lambda with captures); slower than the template form.
  template <class Fn>
  ModuleBuilder& Function(std::string_view name, Fn fn) {
    PushCallable(s_.binder_.state(), s_.Qualified(name), std::move(fn));
    s_.AddClosure(name);
    return *this;
  }
  ModuleBuilder& Raw(std::string_view name, lua_CFunction fn) {
    s_.AddFunction(name, fn);
    return *this;
  }
  // A property read (and written, with S) as Module.name.
  template <auto G, auto S = nullptr>
  ModuleBuilder& Property(std::string_view name) {
    if constexpr (std::is_same_v<decltype(S), std::nullptr_t>) s_.AddProperty(name, kGetterThunk<G>, nullptr);
    else s_.AddProperty(name, kGetterThunk<G>, kSetterThunk<S>);
    return *this;
  }
  template <class V>
  ModuleBuilder& Constant(std::string_view name, V&& v) {
    s_.AddConstant(name, std::forward<V>(v));
    return *this;
  }

 private:
  detail::StaticsBuilder s_;
};

// A class: instances are userdata with methods and properties; the global table of the same
// name holds the statics (and falls back to the instance methods, so Class.Method(obj) works).
template <class T>
class ClassBuilder {
 public:
  ClassBuilder(Binder& binder, ClassInfo& cls) : s_(binder, cls) {}

  ClassInfo& info() { return s_.cls_; }

  // Names the bound base class: its methods and properties work on T objects. Register the base
  // first. Engine object types default to the base "Object".
  template <class B>
  ClassBuilder& Base() {
    static_assert(std::is_base_of_v<B, T>, "Base<B>: B must be a base class of T");
    ClassInfo* base = s_.binder_.ClassOf(TypeKey<B>());
    if (!base) throw std::logic_error("Base: the base class of " + s_.cls_.name + " is not registered");
    s_.binder_.SetBase(s_.cls_, *base,
                       [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); });
    return *this;
  }

  // Class.New(args...) and Class(args...): a new shared T.
  template <class... A>
  ClassBuilder& Constructor() {
    s_.AddFunction("New", kThunk<&detail::Construct<T, A...>>);
    return *this;
  }
  template <auto... Fs>
  ClassBuilder& Constructors() {
    s_.AddFunction("New", &Thunk<&OverloadSet<Fs...>::Call>);
    return *this;
  }

  // Methods: a member function pointer, or a free function whose first parameter is T& (or T*,
  // std::shared_ptr<T>). Called as obj:Name(...).
  template <auto F>
  ClassBuilder& Method(std::string_view name) {
    s_.binder_.AddMember(s_.cls_, name, kThunk<F>);
    return *this;
  }
  template <auto... Fs>
  ClassBuilder& Overloads(std::string_view name) {
    s_.binder_.AddMember(s_.cls_, name, &Thunk<&OverloadSet<Fs...>::Call>);
    return *this;
  }
  template <class Fn>
  ClassBuilder& Method(std::string_view name, Fn fn) {
    PushCallable(s_.binder_.state(), s_.Qualified(name), std::move(fn));
    s_.binder_.AddMemberClosure(s_.cls_, name);
    return *this;
  }
  ClassBuilder& RawMethod(std::string_view name, lua_CFunction fn) {
    s_.binder_.AddMember(s_.cls_, name, fn);
    return *this;
  }

  // Properties (obj.name / obj.name = v). G: a data member pointer (read and written unless S is
  // given or the member is const), a const member function, or a free function taking the object.
  // S: a member function taking the value, a free function (object, value), or a data member.
  template <auto G, auto S = nullptr>
  ClassBuilder& Property(std::string_view name) {
    using GT = decltype(G);
    if constexpr (!std::is_same_v<decltype(S), std::nullptr_t>) {
      s_.binder_.AddProperty(s_.cls_, name, kGetterThunk<G>, kSetterThunk<S>);
    } else if constexpr (detail::kIsWritableField<std::remove_const_t<GT>>) {
      s_.binder_.AddProperty(s_.cls_, name, kGetterThunk<G>, kSetterThunk<G>);
    } else {
      s_.binder_.AddProperty(s_.cls_, name, kGetterThunk<G>, nullptr);
    }
    return *this;
  }
  template <auto G>
  ClassBuilder& ReadOnly(std::string_view name) {
    s_.binder_.AddProperty(s_.cls_, name, kGetterThunk<G>, nullptr);
    return *this;
  }

  // Statics: Class.Name(...), Class.name, Class.CONSTANT.
  template <auto F>
  ClassBuilder& Static(std::string_view name) {
    s_.AddFunction(name, kThunk<F>);
    return *this;
  }
  template <auto... Fs>
  ClassBuilder& StaticOverloads(std::string_view name) {
    s_.AddFunction(name, &Thunk<&OverloadSet<Fs...>::Call>);
    return *this;
  }
  template <class Fn>
  ClassBuilder& Static(std::string_view name, Fn fn) {
    PushCallable(s_.binder_.state(), s_.Qualified(name), std::move(fn));
    s_.AddClosure(name);
    return *this;
  }
  ClassBuilder& RawStatic(std::string_view name, lua_CFunction fn) {
    s_.AddFunction(name, fn);
    return *this;
  }
  template <auto G, auto S = nullptr>
  ClassBuilder& StaticProperty(std::string_view name) {
    if constexpr (std::is_same_v<decltype(S), std::nullptr_t>) s_.AddProperty(name, kGetterThunk<G>, nullptr);
    else s_.AddProperty(name, kGetterThunk<G>, kSetterThunk<S>);
    return *this;
  }
  template <class V>
  ClassBuilder& Constant(std::string_view name, V&& v) {
    s_.AddConstant(name, std::forward<V>(v));
    return *this;
  }

 private:
  detail::StaticsBuilder s_;
};

template <class T>
ClassBuilder<T> Binder::Class(std::string_view name) {
  static_assert(std::is_class_v<T>, "Class<T>: T must be a class");
  ClassInfo& cls = DeclareClass(TypeKey<T>(), name, std::type_index(typeid(T)));
  if constexpr (std::is_base_of_v<eng::Object, T>) {
    if (!cls.engineObject) {
      cls.engineObject = true;
      cls.isInstance = [](const eng::Object* o) { return dynamic_cast<const T*>(o) != nullptr; };
      cls.fromObject = [](eng::Object* o) -> void* { return dynamic_cast<T*>(o); };
      RegisterEngineClass(cls);
      if constexpr (!std::is_same_v<T, eng::Object>) {
        if (!cls.base)
          SetBase(cls, *ClassOf(TypeKey<eng::Object>()),
                  [](void* p) -> void* { return static_cast<eng::Object*>(static_cast<T*>(p)); });
      }
    }
  }
  return ClassBuilder<T>(*this, cls);
}

}  // namespace lua
