/*
 * Runs the game loop of a single engine, holding the clock, hooks, component lists, destroy
 * requests and coroutine records that a frame works through. Component callbacks, hooks and
 * coroutines may call back into the engine mid-loop, so those loops fix their length first and
 * walk by index, leaving appended entries for a later pass. Disabled components and finished
 * coroutines keep their places until the frame ends, when they are erased together. Waits are
 * stamped with the pass and frame that set them, which keeps a coroutine from resuming too early.
 */
#include "engine/engine.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>

#include "engine/application.h"
#include "engine/lifecycle.h"
#include "engine/log.h"
#include "engine/main_thread.h"

namespace eng {
using detail::SafeCall;

namespace {
Engine* gCurrent = nullptr;
}

Engine::Engine() {
  // A throw here skips the destructor, so gCurrent keeps pointing at the existing engine.
  if (gCurrent) throw std::logic_error("only one Engine may exist at a time");
  gCurrent = this;
  MainThread::MarkCurrent();
}

Engine::~Engine() {
  DestroyAll();
  // Drop actions queued for this engine's objects.
  MainThread::Drain();
  gCurrent = nullptr;
}

Engine* Engine::Current() { return gCurrent; }

void Engine::DestroyAll() {
  for (auto& r : routines_) {
    if (r->root) r->root.destroy();
    r->root = {};
    r->finished = true;
  }
  routines_.clear();
  for (Scene* sc : {&scenes_.activeScene(), &scenes_.dontDestroyScene()})
    for (auto& root : sc->GetRootGameObjects()) root->Kill();
  // Emptied after the kills, so requests and list entries that the kills add are dropped too.
  destroys_.clear();
  updateList_.clear();
  lateList_.clear();
  fixedList_.clear();
  listedOwners_.clear();
  startQueue_.clear();
}

int Engine::AddHook(FramePhase phase, std::function<void()> hook) {
  const int id = nextHookId_++;
  hooks_.push_back({id, phase, std::move(hook)});
  return id;
}

void Engine::RemoveHook(int id) {
  for (auto& h : hooks_)
    if (h.id == id) h.fn = nullptr;  // compacted after the phase, so a hook may remove itself
}

void Engine::RunHooks(FramePhase phase) {
  // Hooks added by a running hook lie past n and wait until their phase next runs.
  const size_t n = hooks_.size();
  for (size_t i = 0; i < n; ++i) {
    if (hooks_[i].phase != phase || !hooks_[i].fn) continue;
    auto fn = hooks_[i].fn;  // the hook may add hooks (reallocating the vector)
    try {
      fn();
    } catch (const std::exception& e) {
      Log::Error(std::string("frame hook failed: ") + e.what());
    }
  }
  std::erase_if(hooks_, [](const Hook& h) { return !h.fn; });
}

void Engine::Step(double seconds) {
  if (seconds < 0) seconds = 0;
  inFrame_ = true;
  Clock& c = clock_;
  c.frameCount++;
  c.unscaledDeltaTime = seconds;
  // Only the scaled clock is capped: with a maximum of 0.1 and a scale of 0.5, a 2 s step adds
  // 0.05 to time but 2 to unscaledTime and realtime.
  c.deltaTime = std::min(seconds, c.maximumDeltaTime) * c.timeScale;
  c.time += c.deltaTime;
  c.unscaledTime += seconds;
  c.realtime += seconds;

  RunHooks(FramePhase::FrameStart);
  MainThread::Drain();
  scenes_.ProcessPending(true);

  StartPass();
  RunFixedSteps();

  const size_t nu = updateList_.size();
  for (size_t i = 0; i < nu; ++i) {
    Component* comp = updateList_[i];
    // A component disabled earlier in the frame is still listed, and one enabled after the start
    // pass has not had Start, so both flags are tested at each call.
    if (comp->enabledCalled_ && comp->started_) SafeCall(comp, "Update", [comp] { comp->Update(); });
  }
  ResumeRoutines(WaitKind::NextFrame);

  const size_t nl = lateList_.size();
  for (size_t i = 0; i < nl; ++i) {
    Component* comp = lateList_[i];
    if (comp->enabledCalled_ && comp->started_) SafeCall(comp, "LateUpdate", [comp] { comp->LateUpdate(); });
  }
  RunHooks(FramePhase::LateUpdate);

  ResumeRoutines(WaitKind::EndOfFrame);
  RunHooks(FramePhase::EndOfFrame);
  ProcessDestroys(false);
  CompactLists();
  CompactRoutines();
  inFrame_ = false;
}

void Engine::RunFrames(int64_t frames, double fps) {
  const double dt = fps > 0 ? 1.0 / fps : 1.0 / 60;
  for (int64_t i = 0; i < frames && !Application::quitRequested(); ++i) Step(dt);
}

void Engine::StartPass() {
  while (!startQueue_.empty()) {
    // Start may enable further components; they land in the emptied queue, not in the batch being
    // walked, and the outer loop starts them in this same pass.
    auto batch = std::move(startQueue_);
    startQueue_.clear();
    for (auto& comp : batch) {
      // A component disabled and enabled again before this pass is queued twice; started_ makes
      // the second entry a no-op. One that is disabled now is dropped, and enabling it queues it
      // again.
      if (!comp->IsAlive() || comp->started_ || !comp->enabledCalled_) continue;
      comp->started_ = true;
      SafeCall(comp.get(), "Start", [&] { comp->Start(); });
    }
  }
}

void Engine::RunFixedSteps() {
  Clock& c = clock_;
  c.fixedAccumulator += c.deltaTime;
  const double step = c.fixedDeltaTime;
  // The remainder carries over: with a step of 0.02, a deltaTime of 0.05 runs two steps and leaves
  // 0.01. The tolerance keeps rounding error from delaying a step by a frame.
  while (c.fixedAccumulator + 1e-9 >= step) {
    c.fixedAccumulator -= step;
    c.fixedTime += step;
    c.inFixedStep = true;
    const size_t n = fixedList_.size();
    for (size_t i = 0; i < n; ++i) {
      Component* comp = fixedList_[i];
      if (comp->enabledCalled_ && comp->started_) SafeCall(comp, "FixedUpdate", [comp] { comp->FixedUpdate(); });
    }
    ResumeRoutines(WaitKind::FixedUpdate);
    c.inFixedStep = false;
  }
}

void Engine::ComponentEnabled(const std::shared_ptr<Component>& comp) {
  // Comes before the listed_ test because a component enabled again before compaction is still
  // listed but may still need its Start.
  if (!comp->started_) startQueue_.push_back(comp);
  if (comp->listed_) return;
  comp->listed_ = true;
  const uint32_t m = comp->frameCallbacks();
  listedOwners_.push_back(comp);
  if (m & kCallUpdate) updateList_.push_back(comp.get());
  if (m & kCallLateUpdate) lateList_.push_back(comp.get());
  if (m & kCallFixedUpdate) fixedList_.push_back(comp.get());
}

void Engine::CompactLists() {
  if (!listsDirty_) return;
  listsDirty_ = false;
  auto gone = [](const Component* comp) { return !comp->IsAlive() || !comp->enabledCalled_; };
  if (std::none_of(listedOwners_.begin(), listedOwners_.end(), [&](auto& c) { return gone(c.get()); })) return;
  // The plain pointers must go before the owners: releasing an owner can free the component that
  // gone would then read.
  for (auto* list : {&updateList_, &lateList_, &fixedList_}) std::erase_if(*list, gone);
  std::erase_if(listedOwners_, [&](const std::shared_ptr<Component>& c) {
    if (!gone(c.get())) return false;
    c->listed_ = false;
    return true;
  });
}

void Engine::QueueDestroy(const std::shared_ptr<Object>& obj, double delay) {
  destroys_.push_back({obj, clock_.time + std::max(0.0, delay)});
  // Within a frame even an undelayed request waits for the end of the frame; between frames it is
  // carried out before this call returns.
  if (!inFrame_ && delay <= 0) ProcessDestroys(false);
}

void Engine::ProcessDestroys(bool all) {
  // Destruction callbacks may queue more; those that are due run in this pass too.
  for (int round = 0; round < 16 && !destroys_.empty(); ++round) {
    std::vector<DestroyRequest> due, later;
    for (auto& d : destroys_) ((all || d.at <= clock_.time + 1e-9) ? due : later).push_back(std::move(d));
    // Stored before the kills, so requests they queue join destroys_ rather than the vector being
    // walked. Whatever is left after 16 rounds stays queued for the next call.
    destroys_ = std::move(later);
    if (due.empty()) break;
    for (auto& d : due)
      if (d.obj->IsAlive()) d.obj->Kill();
  }
}

void Engine::ForEachActiveComponent(const char* callback, const std::function<void(Component&)>& call) {
  for (Scene* sc : {&scenes_.activeScene(), &scenes_.dontDestroyScene()}) {
    for (auto& root : sc->GetRootGameObjects()) {
      std::vector<std::shared_ptr<GameObject>> stack{root};
      while (!stack.empty()) {
        auto g = stack.back();
        stack.pop_back();
        // Walks a copy, since a callback may add or remove components on this object.
        for (auto& comp : std::vector(g->components()))
          if (comp->isActiveAndEnabled()) SafeCall(comp.get(), callback, [&] { call(*comp); });
        for (auto& ch : g->transform().children()) stack.push_back(ch);
      }
    }
  }
}

void Engine::SetApplicationPause(bool paused) {
  ForEachActiveComponent("OnApplicationPause", [paused](Component& c) { c.OnApplicationPause(paused); });
}

void Engine::SetApplicationFocus(bool focused) {
  ForEachActiveComponent("OnApplicationFocus", [focused](Component& c) { c.OnApplicationFocus(focused); });
}

// ---- routines ----

RoutineHandle Engine::StartRoutine(Behaviour* owner, Routine routine) {
  if (!routine.valid()) return {};
  auto rec = std::make_unique<RoutineRecord>();
  rec->id = nextRoutineId_++;
  rec->owner = owner;
  rec->ownerRef = owner->weak_from_this();
  rec->root = routine.Release();
  rec->root.promise().record = rec.get();
  rec->current = rec->root;
  RoutineRecord* r = rec.get();
  routines_.push_back(std::move(rec));
  const uint64_t id = r->id;
  // Runs the coroutine up to its first suspension before returning, so the handle may already name
  // a finished routine. The record is heap-allocated, so the reference survives routines_ growing
  // meanwhile.
  Resume(*r);
  return RoutineHandle{id};
}

bool Engine::Resume(RoutineRecord& r) {
  r.wait = {};
  // While this is set, StopRoutine only marks the record, because a coroutine frame must not be
  // destroyed while it executes; the frame is destroyed below, once control is back.
  r.running = true;
  r.current.resume();
  r.running = false;
  if (r.root && r.root.done()) {
    r.finished = true;
    if (auto err = r.root.promise().error) {
      try {
        std::rethrow_exception(err);
      } catch (const std::exception& e) {
        Log::Error(std::string("Routine failed: ") + e.what());
      } catch (...) {
        Log::Error("Routine failed");
      }
    }
  }
  if ((r.finished || r.stopped) && r.root) {
    r.root.destroy();
    r.root = {};
    r.finished = true;
  }
  return !r.finished;
}

void Engine::SetWait(RoutineRecord* record, RoutineWait wait) {
  wait.setInPass = pass_;
  wait.setInFrame = inFrame_ ? clock_.frameCount : -1;
  record->wait = std::move(wait);
}

void Engine::ResumeRoutines(WaitKind phase) {
  const uint64_t thisPass = ++pass_;
  const size_t n = routines_.size();
  for (size_t i = 0; i < n; ++i) {
    RoutineRecord& r = *routines_[i];
    if (r.finished || r.stopped || r.running) continue;
    // Every fixed step is its own pass, so a wait for a fixed step set in one step can come due in
    // the next step of the same frame.
    if (r.wait.setInPass >= thisPass) continue;
    auto owner = r.ownerRef.lock();
    // An inactive object ends its routines rather than pausing them, so activating it again does
    // not continue them. The locked owner keeps the plain owner pointer valid during the resume.
    if (!owner || !owner->IsAlive() || !r.owner->gameObject() || !r.owner->gameObject()->activeInHierarchy()) {
      StopRoutine(r.id);
      continue;
    }
    bool due = false;
    const RoutineWait& w = r.wait;
    switch (phase) {
      case WaitKind::FixedUpdate: due = w.kind == WaitKind::FixedUpdate; break;
      case WaitKind::EndOfFrame: due = w.kind == WaitKind::EndOfFrame; break;
      default:
        if (w.setInFrame == clock_.frameCount) break;  // set during this frame: a later frame
        switch (w.kind) {
          case WaitKind::None:
          case WaitKind::NextFrame: due = true; break;
          case WaitKind::Seconds: due = clock_.time + 1e-9 >= w.until; break;
          case WaitKind::SecondsRealtime: due = clock_.realtime + 1e-9 >= w.until; break;
          // A missing operation counts as done, as does an empty condition below, so neither can
          // hang the routine.
          case WaitKind::Operation: due = !w.operation || w.operation->isDone(); break;
          case WaitKind::Condition:
            try {
              due = !w.condition || w.condition();
            } catch (const std::exception& e) {
              Log::Error(std::string("Routine condition failed: ") + e.what());
              StopRoutine(r.id);
              continue;
            }
            break;
          default: break;
        }
    }
    if (due) Resume(r);
  }
}

void Engine::StopRoutine(uint64_t id) {
  for (auto& r : routines_) {
    if (r->id != id || r->finished) continue;
    r->stopped = true;
    if (!r->running && r->root) {
      // The record is detached and marked finished before the frame is destroyed, since
      // destructors of the coroutine's locals may call back in here.
      auto h = r->root;
      r->root = {};
      r->finished = true;
      h.destroy();
    }
    return;
  }
}

void Engine::StopRoutinesOf(const Behaviour* owner) {
  // Ids are collected first because stopping a routine runs destructors that could change
  // routines_ during the walk.
  std::vector<uint64_t> ids;
  for (auto& r : routines_)
    if (r->owner == owner && !r->finished) ids.push_back(r->id);
  for (auto id : ids) StopRoutine(id);
}

// A record already erased by CompactRoutines is not found and so reads as not running.
bool Engine::RoutineRunning(uint64_t id) const {
  for (auto& r : routines_)
    if (r->id == id) return !r->finished && !r->stopped;
  return false;
}

size_t Engine::liveRoutineCount() const {
  size_t n = 0;
  for (auto& r : routines_)
    if (!r->finished && !r->stopped) ++n;
  return n;
}

void Engine::CompactRoutines() {
  // A running record is kept even if finished, because Resume still writes to it after the
  // coroutine returns.
  std::erase_if(routines_, [](const std::unique_ptr<RoutineRecord>& r) { return r->finished && !r->running; });
}

}  // namespace eng
