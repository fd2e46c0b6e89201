// The engine's Android bridge, as the shell sees it: calls of Java methods by class and method
// name, proxies through which Java code calls back into C++, and messages from Java code to a named
// scene object, delivered on the main thread.
//
//   eng::android::AndroidJavaClass player(eng::android::kPlayerClass);
//   auto activity = player.GetStatic<eng::android::AndroidJavaObject>("currentActivity");
//   int type = activity.Call<int>("SDK_GetPlatformType");
//   activity.Call("SDK_Login", std::string("{}"));
//
// On the desktop the "Java side" is C++: a class is registered by name with its static methods and
// fields (JavaClassDef), an object is a JavaObject whose methods are registered by name. The desktop
// stand-ins of the app's activity and of the vendor layers register themselves this way, and tests
// register their own to script the Java side.
//
// Failures: a class, field or method that does not exist is logged as an error
// ("AndroidJavaException: ...") and the call answers the empty value of its result type. An
// exception thrown by a Java-side method itself (JavaException) reaches the caller.
//
// Threads: calls run on the calling thread. Java code may call proxies and SendMessage from any
// thread; SendMessage hands the delivery to the main thread (eng::MainThread). The class table has
// one lock, released before any method runs.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/object.h"
#include "engine/value.h"

namespace eng::android {

// The engine's player class; its static field "currentActivity" is the app's activity.
inline constexpr std::string_view kPlayerClass = "eng.android.PlayerClass";

// An error raised by the Java side.
class JavaException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An object of the Java side: methods by name, each taking the boxed arguments and answering one
// boxed value (none for void).
class JavaObject : public Object {
 public:
  using Method = std::function<Value(const ValueArray& args)>;

  explicit JavaObject(std::string javaClass) : javaClass_(std::move(javaClass)) {}
  std::string_view TypeName() const override { return "AndroidJavaObject"; }
  const std::string& javaClass() const { return javaClass_; }

  bool HasMethod(std::string_view name) const;
  // Runs the method; a missing one is logged (see the top of this file) and answers none.
  Value Invoke(std::string_view name, const ValueArray& args);

 protected:
  void DefineMethod(std::string name, Method m);

 private:
  std::string javaClass_;
  mutable std::mutex mutex_;
  std::map<std::string, Method, std::less<>> methods_;
};

// A C++ object implementing a Java interface: Java code calls its methods by name (Invoke). Define
// the interface's methods in the constructor with DefineMethod.
class AndroidJavaProxy : public JavaObject {
 public:
  explicit AndroidJavaProxy(std::string javaInterface) : JavaObject(std::move(javaInterface)) {}
  std::string_view TypeName() const override { return "AndroidJavaProxy"; }
  const std::string& javaInterface() const { return javaClass(); }
};

// A Java class: its static methods and fields.
struct JavaClassDef {
  std::map<std::string, JavaObject::Method, std::less<>> staticMethods;
  std::map<std::string, std::function<Value()>, std::less<>> staticFields;
};

// The registry of Java classes (the desktop's class path).
class JavaRuntime {
 public:
  // Adds or replaces a class.
  static void RegisterClass(std::string name, JavaClassDef def);
  static void UnregisterClass(std::string_view name);
  static bool HasClass(std::string_view name);
  // Registers `name` through `install` unless a class of that name exists; false when it existed.
  static bool RegisterClassIfMissing(std::string_view name, const std::function<JavaClassDef()>& install);

  // The activity that kPlayerClass's "currentActivity" gives (null until one is set).
  static void SetCurrentActivity(std::shared_ptr<JavaObject> activity);
  static std::shared_ptr<JavaObject> CurrentActivity();

  static Value CallStatic(std::string_view cls, std::string_view method, const ValueArray& args);
  static Value GetStatic(std::string_view cls, std::string_view field);

  // Every class but the player class gone, no activity (tests).
  static void ResetForTests();
};

// Result conversion of boxed Java answers.
template <class R>
R FromJava(const Value& v);

// A handle on a Java object (possibly null).
class AndroidJavaObject {
 public:
  AndroidJavaObject() = default;
  explicit AndroidJavaObject(std::shared_ptr<JavaObject> o) : obj_(std::move(o)) {}
  bool isNull() const { return !obj_; }
  const std::shared_ptr<JavaObject>& object() const { return obj_; }

  Value CallArgs(std::string_view method, const ValueArray& args) const;
  template <class R = void, class... A>
  R Call(std::string_view method, A&&... args) const {
    Value v = CallArgs(method, ValueArray{Value(std::forward<A>(args))...});
    if constexpr (!std::is_void_v<R>) return FromJava<R>(v);
  }

 private:
  std::shared_ptr<JavaObject> obj_;
};

// A handle on a Java class by name.
class AndroidJavaClass {
 public:
  explicit AndroidJavaClass(std::string_view name) : name_(name) {}
  const std::string& name() const { return name_; }

  Value CallStaticArgs(std::string_view method, const ValueArray& args) const {
    return JavaRuntime::CallStatic(name_, method, args);
  }
  template <class R = void, class... A>
  R CallStatic(std::string_view method, A&&... args) const {
    Value v = CallStaticArgs(method, ValueArray{Value(std::forward<A>(args))...});
    if constexpr (!std::is_void_v<R>) return FromJava<R>(v);
  }
  template <class R>
  R GetStatic(std::string_view field) const {
    return FromJava<R>(JavaRuntime::GetStatic(name_, field));
  }

 private:
  std::string name_;
};

template <class R>
R FromJava(const Value& v) {
  if constexpr (std::is_same_v<R, bool>) return v.AsBool();
  else if constexpr (std::is_integral_v<R>) return static_cast<R>(v.AsInt());
  else if constexpr (std::is_floating_point_v<R>) return static_cast<R>(v.AsDouble());
  else if constexpr (std::is_same_v<R, std::string>) return v.AsText();
  else if constexpr (std::is_same_v<R, Value>) return v;
  else if constexpr (std::is_same_v<R, AndroidJavaObject>) return AndroidJavaObject(std::dynamic_pointer_cast<JavaObject>(v.AsObject()));
  else static_assert(sizeof(R) == 0, "no conversion from a Java answer to this type");
}

// Java code sends `method(text)` to the scene object named `objectName`: delivered on the main
// thread in a later frame (GameObject::SendMessage); an object that does not exist then is logged.
// Any thread.
void SendMessage(std::string objectName, std::string method, std::string text);

}  // namespace eng::android
