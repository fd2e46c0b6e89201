// Routines: C++20 coroutines owned by a Behaviour and resumed by the frame loop.
//
//   eng::Routine Blink(MyBehaviour* self) {
//     co_await eng::WaitForEndOfFrame{};
//     co_await eng::WaitForSeconds{0.5};
//     co_await eng::WaitUntil{[&] { return self->ready; }};
//     co_await someAsyncOperation;       // std::shared_ptr<AsyncOperation>
//     co_await OtherRoutine();           // nested: runs to its end first
//   }
//   behaviour->StartCoroutine(Blink(behaviour));
//
// A routine runs at once up to its first wait. It ends when its owner dies or its owner's object
// becomes inactive, when StopCoroutine/StopAllCoroutines is called, or when it throws (logged).
// Resume points in a frame: after the fixed steps (WaitForFixedUpdate), after Update (NextFrame,
// WaitForSeconds, WaitForSecondsRealtime, WaitUntil, WaitWhile, async operations), at the end of
// the frame (WaitForEndOfFrame).
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

#include "engine/async_operation.h"

namespace eng {

class Behaviour;
struct RoutineRecord;

enum class WaitKind { None, NextFrame, FixedUpdate, EndOfFrame, Seconds, SecondsRealtime, Condition, Operation };

struct RoutineWait {
  WaitKind kind = WaitKind::None;
  double until = 0;
  std::function<bool()> condition;
  std::shared_ptr<AsyncOperation> operation;
  uint64_t setInPass = 0;  // the scheduler pass that set this wait
  int64_t setInFrame = -1;  // the frame that set it (-1: between frames)
};

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept;
    void await_resume() noexcept {}
  };

  struct promise_type {
    RoutineRecord* record = nullptr;
    std::coroutine_handle<> parent;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  ~Routine();

  Handle Release() { auto h = handle_; handle_ = {}; return h; }
  bool valid() const { return static_cast<bool>(handle_); }

  // Awaiting a routine runs it as a nested routine of the awaiting one.
  struct NestedAwaiter {
    Handle child;
    bool await_ready() noexcept { return !child || child.done(); }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept {
      return Enter(parent.promise().record, parent);
    }
    void await_resume();
    ~NestedAwaiter();
    std::coroutine_handle<> Enter(RoutineRecord* record, std::coroutine_handle<> parent) noexcept;
  };
  NestedAwaiter operator co_await() && { return NestedAwaiter{Release()}; }

 private:
  Handle handle_;
};

// Sets the current routine's wait; used by every awaitable below.
void SetRoutineWait(RoutineRecord* record, RoutineWait wait);

template <class Derived>
struct WaitAwaitable {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) { SetRoutineWait(h.promise().record, static_cast<Derived*>(this)->MakeWait()); }
  void await_resume() const noexcept {}
};

struct NextFrame : WaitAwaitable<NextFrame> {
  RoutineWait MakeWait() const { return {.kind = WaitKind::NextFrame}; }
};
struct WaitForFixedUpdate : WaitAwaitable<WaitForFixedUpdate> {
  RoutineWait MakeWait() const { return {.kind = WaitKind::FixedUpdate}; }
};
struct WaitForEndOfFrame : WaitAwaitable<WaitForEndOfFrame> {
  RoutineWait MakeWait() const { return {.kind = WaitKind::EndOfFrame}; }
};
struct WaitForSeconds : WaitAwaitable<WaitForSeconds> {
  explicit WaitForSeconds(double s) : seconds(s) {}
  double seconds;
  RoutineWait MakeWait() const;
};
struct WaitForSecondsRealtime : WaitAwaitable<WaitForSecondsRealtime> {
  explicit WaitForSecondsRealtime(double s) : seconds(s) {}
  double seconds;
  RoutineWait MakeWait() const;
};
struct WaitUntil : WaitAwaitable<WaitUntil> {
  explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
  std::function<bool()> condition;
  RoutineWait MakeWait() const { return {.kind = WaitKind::Condition, .condition = condition}; }
};
struct WaitWhile : WaitAwaitable<WaitWhile> {
  explicit WaitWhile(std::function<bool()> c) : condition(std::move(c)) {}
  std::function<bool()> condition;
  RoutineWait MakeWait() const {
    auto c = condition;
    return {.kind = WaitKind::Condition, .condition = [c] { return !c(); }};
  }
};

struct OperationAwaiter {
  std::shared_ptr<AsyncOperation> op;
  bool await_ready() const noexcept { return !op || op->isDone(); }
  void await_suspend(Routine::Handle h) { SetRoutineWait(h.promise().record, {.kind = WaitKind::Operation, .operation = op}); }
  void await_resume() const noexcept {}
};
template <class Op, class = std::enable_if_t<std::is_base_of_v<AsyncOperation, Op>>>
OperationAwaiter operator co_await(const std::shared_ptr<Op>& op) {
  return {op};
}

// A started routine, for StopCoroutine.
struct RoutineHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool IsRunning() const;
};

}  // namespace eng
