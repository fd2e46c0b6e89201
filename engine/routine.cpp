#include "engine/routine.h"

#include "engine/engine.h"

namespace eng {

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (handle_) handle_.destroy();
    handle_ = o.handle_;
    o.handle_ = {};
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
  auto& p = h.promise();
  if (p.parent) {
    if (p.record) p.record->current = p.parent;
    return p.parent;
  }
  if (p.record) p.record->finished = true;
  return std::noop_coroutine();
}

std::coroutine_handle<> Routine::NestedAwaiter::Enter(RoutineRecord* record, std::coroutine_handle<> parent) noexcept {
  child.promise().record = record;
  child.promise().parent = parent;
  if (record) record->current = child;
  return child;
}

void Routine::NestedAwaiter::await_resume() {
  if (child && child.promise().error) {
    auto error = child.promise().error;
    child.promise().error = nullptr;
    std::rethrow_exception(error);
  }
}

Routine::NestedAwaiter::~NestedAwaiter() {
  if (child) child.destroy();
}

void SetRoutineWait(RoutineRecord* record, RoutineWait wait) {
  if (!record) return;
  if (auto* e = Engine::Current()) e->SetWait(record, std::move(wait));
}

RoutineWait WaitForSeconds::MakeWait() const {
  return {.kind = WaitKind::Seconds, .until = Time::time() + seconds};
}

RoutineWait WaitForSecondsRealtime::MakeWait() const {
  return {.kind = WaitKind::SecondsRealtime, .until = Time::realtimeSinceStartup() + seconds};
}

bool RoutineHandle::IsRunning() const {
  auto* e = Engine::Current();
  return id && e && e->RoutineRunning(id);
}

}  // namespace eng
