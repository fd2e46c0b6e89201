// One lazily created instance per type T, safe to ask for from any thread.
//
//   class NetWorkManager : public app::Singleton<NetWorkManager> {
//     friend class app::Singleton<NetWorkManager>;
//     NetWorkManager();  // parameterless
//   };
//   NetWorkManager::Instance()->OnStart();
//
// The first Instance() creates T under the type's own lock (double-checked: the published pointer
// is read and written atomically, so a thread that sees it set also sees the finished object). If
// T's constructor throws, the lock is released, nothing is stored and the exception propagates;
// the next Instance() tries again. The instance lives until the process ends (or a test drops it).
#pragma once

#include <atomic>
#include <mutex>

namespace app {

template <class T>
class Singleton {
 public:
  static T* Instance() {
    T* p = _instance.load(std::memory_order_acquire);
    if (p) return p;
    std::lock_guard<std::mutex> lock(_lockObj);
    p = _instance.load(std::memory_order_relaxed);
    if (!p) {
      p = new T();
      _instance.store(p, std::memory_order_release);
    }
    return p;
  }

  // The instance if it has been created, else null; never creates.
  static T* InstanceIfCreated() { return _instance.load(std::memory_order_acquire); }

  Singleton(const Singleton&) = delete;
  Singleton& operator=(const Singleton&) = delete;

 protected:
  Singleton() = default;
  ~Singleton() = default;

  // Deletes the instance so the next Instance() builds a fresh one. Tests only: the caller makes
  // sure no other thread uses the old instance.
  static void DestroyInstance() {
    std::lock_guard<std::mutex> lock(_lockObj);
    delete _instance.exchange(nullptr, std::memory_order_acq_rel);
  }

 private:
  static inline std::atomic<T*> _instance{nullptr};
  static inline std::mutex _lockObj;
};

}  // namespace app
