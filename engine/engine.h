// The frame loop. One Engine exists at a time (tests create one per test); its constructor makes
// the constructing thread the main thread.
//
// Step(seconds) runs one frame:
//   1. the clock advances; FrameStart hooks run (web request pumps...); MainThread actions run;
//      pending scene loads proceed
//   2. start pass: Start of every component enabled since the last pass
//   3. the fixed steps due (0.02 s each): FixedUpdate, then routines waiting for a fixed step
//   4. Update; then routines waiting for the next frame, seconds, conditions, operations
//   5. LateUpdate; then LateUpdate hooks (script housekeeping...)
//   6. end of frame: routines waiting for it, EndOfFrame hooks, deferred destruction
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/object.h"
#include "engine/scene.h"
#include "engine/time.h"

namespace eng {

enum class FramePhase { FrameStart, LateUpdate, EndOfFrame };

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine* Current();

  void Step(double seconds);
  // Runs frames of 1/fps seconds until `frames` ran or the application asked to quit.
  void RunFrames(int64_t frames, double fps = 60);

  Clock& clock() { return clock_; }
  SceneManager& scenes() { return scenes_; }
  bool inFrame() const { return inFrame_; }

  // Hooks run in their phase, in the order added. A hook may remove itself.
  int AddHook(FramePhase phase, std::function<void()> hook);
  void RemoveHook(int id);

  // Platform pause and focus, delivered to every active and enabled component.
  void SetApplicationPause(bool paused);
  void SetApplicationFocus(bool focused);

  // Destroys every object of every scene now (tests, shutdown).
  void DestroyAll();

  // --- used by objects and routines ---
  void ComponentEnabled(const std::shared_ptr<Component>& c);
  void ComponentDisabled() { listsDirty_ = true; }  // a listed component may have left: compact at frame end
  void QueueDestroy(const std::shared_ptr<Object>& obj, double delay);
  RoutineHandle StartRoutine(Behaviour* owner, Routine routine);
  void StopRoutine(uint64_t id);
  void StopRoutinesOf(const Behaviour* owner);
  bool RoutineRunning(uint64_t id) const;
  void SetWait(RoutineRecord* record, RoutineWait wait);
  size_t liveRoutineCount() const;

 private:
  void StartPass();
  void RunFixedSteps();
  void ResumeRoutines(WaitKind kind);
  bool Resume(RoutineRecord& r);
  void CompactRoutines();
  void ProcessDestroys(bool all);
  // Calls `call` on every active and enabled component of both scenes, parents before children;
  // a throwing call is logged under `callback` and the walk goes on.
  void ForEachActiveComponent(const char* callback, const std::function<void(Component&)>& call);
  void CompactLists();
  void RunHooks(FramePhase phase);

  Clock clock_;
  SceneManager scenes_;
  bool inFrame_ = false;
  bool listsDirty_ = false;
  uint64_t pass_ = 0;

  // The per-frame lists hold plain pointers (a tight loop); listedOwners_ keeps every listed
  // component alive until the end-of-frame compaction drops it from all lists at once.
  std::vector<Component*> updateList_, lateList_, fixedList_;
  std::vector<std::shared_ptr<Component>> listedOwners_, startQueue_;

  struct Hook {
    int id;
    FramePhase phase;
    std::function<void()> fn;
  };
  std::vector<Hook> hooks_;
  int nextHookId_ = 1;

  struct DestroyRequest {
    std::shared_ptr<Object> obj;
    double at;  // scaled time
  };
  std::vector<DestroyRequest> destroys_;

  std::vector<std::unique_ptr<RoutineRecord>> routines_;
  uint64_t nextRoutineId_ = 1;
};

struct RoutineRecord {
  uint64_t id = 0;
  Behaviour* owner = nullptr;
  std::weak_ptr<Object> ownerRef;
  Routine::Handle root;
  std::coroutine_handle<> current;
  RoutineWait wait;
  bool finished = false;
  bool stopped = false;
  bool running = false;
};

}  // namespace eng
