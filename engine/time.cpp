#include "engine/time.h"

#include "engine/engine.h"

namespace eng {
namespace {
const Clock& C() {
  static const Clock kIdle;
  auto* e = Engine::Current();
  return e ? e->clock() : kIdle;
}
}  // namespace

double Time::deltaTime() { return C().inFixedStep ? C().fixedDeltaTime : C().deltaTime; }
double Time::unscaledDeltaTime() { return C().unscaledDeltaTime; }
double Time::fixedDeltaTime() { return C().fixedDeltaTime; }
void Time::SetFixedDeltaTime(double s) {
  if (auto* e = Engine::Current(); e && s > 0) e->clock().fixedDeltaTime = s;
}
double Time::time() { return C().inFixedStep ? C().fixedTime : C().time; }
double Time::unscaledTime() { return C().unscaledTime; }
double Time::realtimeSinceStartup() { return C().realtime; }
double Time::timeScale() { return C().timeScale; }
void Time::SetTimeScale(double s) {
  if (auto* e = Engine::Current(); e && s >= 0) e->clock().timeScale = s;
}
int64_t Time::frameCount() { return C().frameCount; }
bool Time::inFixedTimeStep() { return C().inFixedStep; }
double Time::maximumDeltaTime() { return C().maximumDeltaTime; }

}  // namespace eng
