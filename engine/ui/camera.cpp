#include "engine/ui/camera.h"

#include <algorithm>

namespace eng::ui {
namespace {
std::vector<Camera*>& Cameras() {
  static std::vector<Camera*> all;
  return all;
}
}  // namespace

Camera::Camera() { SetFrameCallbacks(0); }
void Camera::OnEnable() {
  if (std::find(Cameras().begin(), Cameras().end(), this) == Cameras().end()) Cameras().push_back(this);
}
void Camera::OnDisable() { std::erase(Cameras(), this); }
const std::vector<Camera*>& Camera::allCameras() { return Cameras(); }

Color Camera::ClearColor(Color fallback) {
  const Camera* best = nullptr;
  for (const Camera* c : Cameras())
    if (c->IsAlive() && c->clearFlags == CameraClearFlags::SolidColor && (!best || c->depth < best->depth)) best = c;
  return best ? best->backgroundColor : fallback;
}

}  // namespace eng::ui
