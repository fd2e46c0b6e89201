// Time values of the current frame. The frame loop owns the clock: Engine::Step(seconds) advances
// it, so tests step time by hand and the player steps it in real time.
#pragma once

#include <cstdint>

namespace eng {

class Time {
 public:
  static double deltaTime();          // scaled step of this frame (the fixed step inside FixedUpdate)
  static double unscaledDeltaTime();  // the step given to Engine::Step
  static double fixedDeltaTime();     // 0.02 unless changed
  static void SetFixedDeltaTime(double s);
  static double time();               // scaled seconds since start (fixed time inside FixedUpdate)
  static double unscaledTime();
  static double realtimeSinceStartup();
  static double timeScale();
  static void SetTimeScale(double s);
  static int64_t frameCount();
  static bool inFixedTimeStep();
  static double maximumDeltaTime();   // a long frame runs at most this much scaled time (0.3333)
};

struct Clock {
  double deltaTime = 0;
  double unscaledDeltaTime = 0;
  double fixedDeltaTime = 0.02;
  double time = 0;
  double unscaledTime = 0;
  double fixedTime = 0;
  double realtime = 0;
  double timeScale = 1;
  double maximumDeltaTime = 1.0 / 3.0;
  int64_t frameCount = 0;
  bool inFixedStep = false;
  double fixedAccumulator = 0;
};

}  // namespace eng
