#include "engine/android/android_bridge.h"

#include <utility>

#include "engine/log.h"
#include "engine/main_thread.h"

namespace eng::android {
namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::string, JavaClassDef, std::less<>> classes;
  std::shared_ptr<JavaObject> activity;
};

Registry& Reg() {
  static Registry* r = new Registry();  // lives to the end of the process (Java code may call late)
  return *r;
}

void Missing(const std::string& what) { Log::Error("AndroidJavaException: " + what); }

}  // namespace

bool JavaObject::HasMethod(std::string_view name) const {
  std::lock_guard lock(mutex_);
  return methods_.find(name) != methods_.end();
}

void JavaObject::DefineMethod(std::string name, Method m) {
  std::lock_guard lock(mutex_);
  methods_[std::move(name)] = std::move(m);
}

Value JavaObject::Invoke(std::string_view name, const ValueArray& args) {
  Method m;
  {
    std::lock_guard lock(mutex_);
    auto it = methods_.find(name);
    if (it != methods_.end()) m = it->second;
  }
  if (!m) {
    Missing("java.lang.NoSuchMethodError: no method '" + std::string(name) + "' in " + javaClass_);
    return {};
  }
  return m(args);
}

void JavaRuntime::RegisterClass(std::string name, JavaClassDef def) {
  std::lock_guard lock(Reg().mutex);
  Reg().classes[std::move(name)] = std::move(def);
}

void JavaRuntime::UnregisterClass(std::string_view name) {
  std::lock_guard lock(Reg().mutex);
  if (auto it = Reg().classes.find(name); it != Reg().classes.end()) Reg().classes.erase(it);
}

bool JavaRuntime::HasClass(std::string_view name) {
  if (name == kPlayerClass) return true;
  std::lock_guard lock(Reg().mutex);
  return Reg().classes.find(name) != Reg().classes.end();
}

bool JavaRuntime::RegisterClassIfMissing(std::string_view name, const std::function<JavaClassDef()>& install) {
  std::lock_guard lock(Reg().mutex);
  if (Reg().classes.find(name) != Reg().classes.end()) return false;
  Reg().classes.emplace(std::string(name), install());
  return true;
}

void JavaRuntime::SetCurrentActivity(std::shared_ptr<JavaObject> activity) {
  std::lock_guard lock(Reg().mutex);
  Reg().activity = std::move(activity);
}

std::shared_ptr<JavaObject> JavaRuntime::CurrentActivity() {
  std::lock_guard lock(Reg().mutex);
  return Reg().activity;
}

Value JavaRuntime::CallStatic(std::string_view cls, std::string_view method, const ValueArray& args) {
  JavaObject::Method m;
  bool classFound = false;
  {
    std::lock_guard lock(Reg().mutex);
    if (auto c = Reg().classes.find(cls); c != Reg().classes.end()) {
      classFound = true;
      if (auto it = c->second.staticMethods.find(method); it != c->second.staticMethods.end()) m = it->second;
    }
  }
  if (!classFound) {
    Missing("java.lang.ClassNotFoundException: " + std::string(cls));
    return {};
  }
  if (!m) {
    Missing("java.lang.NoSuchMethodError: no static method '" + std::string(method) + "' in " + std::string(cls));
    return {};
  }
  return m(args);
}

Value JavaRuntime::GetStatic(std::string_view cls, std::string_view field) {
  if (cls == kPlayerClass && field == "currentActivity") return Value(CurrentActivity());
  std::function<Value()> f;
  bool classFound = false;
  {
    std::lock_guard lock(Reg().mutex);
    if (auto c = Reg().classes.find(cls); c != Reg().classes.end()) {
      classFound = true;
      if (auto it = c->second.staticFields.find(field); it != c->second.staticFields.end()) f = it->second;
    }
  }
  if (!classFound && cls != kPlayerClass) {
    Missing("java.lang.ClassNotFoundException: " + std::string(cls));
    return {};
  }
  if (!f) {
    Missing("java.lang.NoSuchFieldError: no static field '" + std::string(field) + "' in " + std::string(cls));
    return {};
  }
  return f();
}

void JavaRuntime::ResetForTests() {
  std::lock_guard lock(Reg().mutex);
  Reg().classes.clear();
  Reg().activity.reset();
}

Value AndroidJavaObject::CallArgs(std::string_view method, const ValueArray& args) const {
  if (!obj_) {
    Missing("java.lang.NullPointerException: '" + std::string(method) + "' called on a null object");
    return {};
  }
  return obj_->Invoke(method, args);
}

void SendMessage(std::string objectName, std::string method, std::string text) {
  MainThread::Post([objectName = std::move(objectName), method = std::move(method), text = std::move(text)] {
    auto target = GameObject::Find(objectName);
    if (!target) {
      Log::Warning("SendMessage: no scene object '" + objectName + "' for " + method);
      return;
    }
    target->SendMessage(method, Value(text), true);
  });
}

}  // namespace eng::android
