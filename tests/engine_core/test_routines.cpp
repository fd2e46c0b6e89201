// Routines resumed by a hand-driven clock.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "tests/engine_core/engine_probe.h"
#include "tests/support/log_capture.h"

namespace {

using engtest::Journal;
using engtest::Probe;
using Lines = std::vector<std::string>;

// Every test starts with one active object, "Owner", carrying the probe "A", and with an empty
// journal. The journal lines a test expects are therefore the ones it caused itself.
class EngineRoutines : public ::testing::Test {
 protected:
  void SetUp() override {
    go = eng::GameObject::Create("Owner");
    owner = go->AddComponent<Probe>(j, "A", eng::kCallUpdate | eng::kCallLateUpdate | eng::kCallFixedUpdate);
    // Drops the lines journaled while the probe was added.
    j.Take();
  }
  // Steps frames until `done` or `limit` frames; returns the frame count.
  int64_t StepUntil(const std::function<bool()>& done, int limit, double dt) {
    // `done` is tested before each step, so a condition that already holds steps nothing. `limit`
    // keeps a routine that never resumes from hanging the test.
    for (int i = 0; i < limit && !done(); ++i) engine.Step(dt);
    // The engine's running frame count, not the number of frames stepped by this call.
    return eng::Time::frameCount();
  }

  Journal j;  // outlives the engine, whose teardown still journals
  eng::Engine engine;
  std::shared_ptr<eng::GameObject> go;
  std::shared_ptr<Probe> owner;
};

// `label` is taken by value so that the coroutine frame keeps its own copy across the wait. `j` is
// only a reference and must outlive the routine.
eng::Routine Mark(Journal& j, std::string label) {
  j.Add(label + ".before");
  co_await eng::NextFrame{};
  j.Add(label + ".after@" + std::to_string(eng::Time::frameCount()));
}

// No frame is stepped here: StartCoroutine itself runs the body up to its first co_await, so only
// the "before" line exists.
TEST_F(EngineRoutines, RunAtOnceToTheFirstWait) {
  owner->StartCoroutine(Mark(j, "r"));
  EXPECT_EQ(j.Take(), (Lines{"r.before"}));
}

// Where in the frame each kind of wait resumes.
TEST_F(EngineRoutines, EachWaitResumesAtItsPointOfTheFrame) {
  // The lambda captures nothing and takes the journal as a parameter. Captures would live in the
  // temporary lambda object, which is gone once this statement ends, while parameters are kept in
  // the coroutine frame until the routine finishes.
  owner->StartCoroutine([](Journal& jj) -> eng::Routine {
    co_await eng::WaitForFixedUpdate{};
    jj.Add("fixed");
    co_await eng::WaitForEndOfFrame{};
    jj.Add("end");
    co_await eng::NextFrame{};
    jj.Add("next");
  }(j));
  engine.Step(0.02);
  // The fixed wait resumes after FixedUpdate and the end-of-frame wait after LateUpdate, both
  // within the first frame.
  EXPECT_EQ(j.Take(), (Lines{"A.Start", "A.FixedUpdate", "fixed", "A.Update", "A.LateUpdate", "end"}));
  engine.Step(0.02);
  // NextFrame, awaited at the end of frame 1, resumes in frame 2 between Update and LateUpdate.
  EXPECT_EQ(j.Take(), (Lines{"A.FixedUpdate", "A.Update", "next", "A.LateUpdate"}));
}

TEST_F(EngineRoutines, NoFixedStepNoFixedResume) {
  bool resumed = false;
  owner->StartCoroutine([](bool& r) -> eng::Routine {
    co_await eng::WaitForFixedUpdate{};
    r = true;
  }(resumed));
  engine.Step(0.015);  // less than one fixed step
  EXPECT_FALSE(resumed);
  // The unused time carries over: 0.015 + 0.015 = 0.03 covers one fixed step, so the wait resumes
  // now.
  engine.Step(0.015);
  EXPECT_TRUE(resumed);
}

TEST_F(EngineRoutines, WaitForSecondsFollowsScaledTimeAndRealtimeDoesNot) {
  // -1 means not resumed yet; StepUntil below polls for a value of zero or more.
  double scaledAt = -1, realAt = -1;
  owner->StartCoroutine([](double& at) -> eng::Routine {
    co_await eng::WaitForSeconds(0.5);
    at = eng::Time::unscaledTime();
  }(scaledAt));
  owner->StartCoroutine([](double& at) -> eng::Routine {
    co_await eng::WaitForSecondsRealtime(0.5);
    at = eng::Time::unscaledTime();
  }(realAt));
  // Both routines are already waiting when the scale changes. Each 0.1 s frame now adds 0.05 s of
  // scaled time, so the scaled wait needs ten frames (1.0 s unscaled) and the realtime wait five
  // (0.5 s).
  eng::Time::SetTimeScale(0.5);
  StepUntil([&] { return scaledAt >= 0; }, 100, 0.1);
  EXPECT_NEAR(realAt, 0.5, 1e-6);
  EXPECT_NEAR(scaledAt, 1.0, 1e-6);
}

TEST_F(EngineRoutines, WaitUntilAndWaitWhileCheckEachFrame) {
  int counter = 0;
  // The counter equals the frame number once Update has run. The results 3 and 5 show that the
  // conditions are checked after Update in the same frame; a check before it would resume one
  // frame later.
  owner->onUpdate = [&](Probe&) { ++counter; };
  int64_t untilAt = 0, whileAt = 0;
  owner->StartCoroutine([](int& c, int64_t& at) -> eng::Routine {
    co_await eng::WaitUntil([&c] { return c >= 3; });
    at = eng::Time::frameCount();
  }(counter, untilAt));
  owner->StartCoroutine([](int& c, int64_t& at) -> eng::Routine {
    // WaitWhile goes on when its condition turns false, here at c == 5.
    co_await eng::WaitWhile([&c] { return c < 5; });
    at = eng::Time::frameCount();
  }(counter, whileAt));
  for (int i = 0; i < 8; ++i) engine.Step(0.01);
  EXPECT_EQ(untilAt, 3);
  EXPECT_EQ(whileAt, 5);
}

TEST_F(EngineRoutines, WaitForAnAsyncOperation) {
  auto op = std::make_shared<eng::AsyncOperation>();
  int64_t at = 0;
  owner->StartCoroutine([](std::shared_ptr<eng::AsyncOperation> o, int64_t& when) -> eng::Routine {
    co_await o;
    when = eng::Time::frameCount();
  }(op, at));
  engine.Step(0.01);
  engine.Step(0.01);
  EXPECT_EQ(at, 0);
  // Finish does not resume the routine on the spot, or `at` would be 2. The next step does, in
  // frame 3.
  op->Finish();
  engine.Step(0.01);
  EXPECT_EQ(at, 3);
}

// The two waits split the body into three parts. With `fail` set, the exception is thrown on the
// second resume, long after the call that started the routine has returned.
eng::Routine Inner(Journal& j, bool fail) {
  j.Add("inner.1");
  co_await eng::NextFrame{};
  j.Add("inner.2");
  co_await eng::NextFrame{};
  if (fail) throw std::runtime_error("inner failed");
  j.Add("inner.3");
}

TEST_F(EngineRoutines, NestedRoutineRunsToItsEndBeforeTheOuterGoesOn) {
  owner->StartCoroutine([](Journal& jj) -> eng::Routine {
    jj.Add("outer.1");
    co_await Inner(jj, false);
    jj.Add("outer.2@" + std::to_string(eng::Time::frameCount()));
  }(j));
  EXPECT_EQ(j.Take(), (Lines{"outer.1", "inner.1"}));
  owner->onUpdate = nullptr;
  engine.Step(0.01);
  engine.Step(0.01);
  auto lines = j.Take();
  // Removes the probe's own callbacks, which start with "A.", and leaves the routines' lines.
  std::erase_if(lines, [](const std::string& l) { return l.rfind("A.", 0) == 0; });
  // The outer routine goes on in the frame in which the inner one ends, frame 2, without losing a
  // frame in between.
  EXPECT_EQ(lines, (Lines{"inner.2", "inner.3", "outer.2@2"}));
}

TEST_F(EngineRoutines, NestedFailureReachesTheOuterRoutine) {
  testsupport::LogCapture log;
  owner->StartCoroutine([](Journal& jj) -> eng::Routine {
    try {
      // The exception from the inner routine's second resume is rethrown at this co_await, so an
      // ordinary try block catches it.
      co_await Inner(jj, true);
    } catch (const std::exception& e) {
      jj.Add(std::string("caught ") + e.what());
    }
  }(j));
  engine.Step(0.01);
  engine.Step(0.01);
  auto lines = j.Take();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "caught inner failed"), lines.end());
  EXPECT_EQ(engine.liveRoutineCount(), 0u);
}

TEST_F(EngineRoutines, UncaughtFailureIsLoggedAndEndsTheRoutine) {
  testsupport::LogCapture log;
  owner->StartCoroutine([]() -> eng::Routine {
    co_await eng::NextFrame{};
    throw std::runtime_error("routine boom");
  }());
  // The exception must not escape from Step: the engine logs it and drops the routine.
  engine.Step(0.01);
  EXPECT_TRUE(log.LineContains("Routine failed: routine boom")) << log.Joined();
  EXPECT_EQ(engine.liveRoutineCount(), 0u);
}

// Never finishes by itself, so it runs until something stops it. `ticks` counts the frames it was
// resumed in and must outlive the routine.
eng::Routine Forever(int& ticks) {
  for (;;) {
    co_await eng::NextFrame{};
    ++ticks;
  }
}

TEST_F(EngineRoutines, StopOneLeavesTheOthers) {
  int a = 0, b = 0;
  auto ha = owner->StartCoroutine(Forever(a));
  auto hb = owner->StartCoroutine(Forever(b));
  engine.Step(0.01);
  owner->StopCoroutine(ha);
  EXPECT_FALSE(ha.IsRunning());
  EXPECT_TRUE(hb.IsRunning());
  engine.Step(0.01);
  engine.Step(0.01);
  // `a` was resumed in frame 1 only, `b` in frames 1, 2 and 3.
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 3);
}

TEST_F(EngineRoutines, StopAllStopsEveryRoutineOfTheOwnerOnly) {
  int a = 0, b = 0, other = 0;
  owner->StartCoroutine(Forever(a));
  owner->StartCoroutine(Forever(b));
  // The second probe sits on the same game object: routines belong to the component that started
  // them, so stopping A's leaves B's running.
  auto second = go->AddComponent<Probe>(j, "B");
  second->StartCoroutine(Forever(other));
  engine.Step(0.01);
  owner->StopAllCoroutines();
  engine.Step(0.01);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(other, 2);
}

TEST_F(EngineRoutines, StoppingItselfFromInside) {
  int after = 0;
  eng::RoutineHandle self;
  // The handle is passed by address because it is assigned only after StartCoroutine returns. The
  // first wait comes before the handle is read; without it, `*h` would still be empty.
  self = owner->StartCoroutine([](Probe* p, eng::RoutineHandle* h, int& n) -> eng::Routine {
    co_await eng::NextFrame{};
    // The stop is called while the routine itself is running. It must not be resumed from the wait
    // that follows, so `n` stays 0.
    p->StopCoroutine(*h);
    co_await eng::NextFrame{};
    ++n;
  }(owner.get(), &self, after));
  for (int i = 0; i < 4; ++i) engine.Step(0.01);
  EXPECT_EQ(after, 0);
  EXPECT_EQ(engine.liveRoutineCount(), 0u);
}

TEST_F(EngineRoutines, DeactivatingTheOwnerStopsItsRoutines) {
  int ticks = 0;
  owner->StartCoroutine(Forever(ticks));
  engine.Step(0.01);
  go->SetActive(false);
  engine.Step(0.01);
  // Activating the object again does not revive the routine: it ticked in frame 1 only and is no
  // longer counted as live.
  go->SetActive(true);
  engine.Step(0.01);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(engine.liveRoutineCount(), 0u);
}

TEST_F(EngineRoutines, DisablingTheOwnerDoesNotStopThem) {
  int ticks = 0;
  owner->StartCoroutine(Forever(ticks));
  // Unlike deactivating the game object, disabling the component leaves its routines running, so
  // both frames tick.
  owner->SetEnabled(false);
  engine.Step(0.01);
  engine.Step(0.01);
  EXPECT_EQ(ticks, 2);
}

TEST_F(EngineRoutines, DestroyingTheOwnerStopsThem) {
  int ticks = 0;
  owner->StartCoroutine(Forever(ticks));
  engine.Step(0.01);
  eng::Object::Destroy(owner);
  engine.Step(0.01);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(engine.liveRoutineCount(), 0u);
}

TEST_F(EngineRoutines, CannotStartOnAnInactiveObject) {
  testsupport::LogCapture log;
  go->SetActive(false);
  int ticks = 0;
  auto h = owner->StartCoroutine(Forever(ticks));
  // A refused start gives a handle that tests false and a log line, not an exception.
  EXPECT_FALSE(h);
  EXPECT_TRUE(log.LineContains("Coroutine couldn't be started because the game object 'Owner' is inactive!"));
}

// A routine started in Update that waits for the next frame must resume in the next frame, not
// right after the Update that started it.
// The same holds for WaitForSeconds(0), WaitUntil(true) and finished operations awaited from Update.
TEST_F(EngineRoutines, NextFrameFromUpdateResumesInTheNextFrame) {
  int64_t resumedAt = 0;
  owner->onUpdate = [&](Probe& p) {
    // Starts the routine in frame 1 only; otherwise each later Update would start another one that
    // overwrites `resumedAt`.
    if (eng::Time::frameCount() != 1) return;
    p.StartCoroutine([](int64_t& at) -> eng::Routine {
      co_await eng::NextFrame{};
      at = eng::Time::frameCount();
    }(resumedAt));
  };
  engine.Step(0.01);
  engine.Step(0.01);
  EXPECT_EQ(resumedAt, 2);
}

}  // namespace
