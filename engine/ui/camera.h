// A camera, as far as the UI needs one: scenes name the camera that shows the canvases
// ("UICamera"), and its background colour is what the screen shows where no canvas draws.
#pragma once

#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"

namespace eng::ui {

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

class Camera : public Behaviour {
 public:
  Camera();
  std::string_view TypeName() const override { return "Camera"; }
  void OnEnable() override;
  void OnDisable() override;

  CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
  Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
  bool orthographic = true;
  float orthographicSize = 5;
  float fieldOfView = 60;
  float depth = 0;
  int cullingMask = -1;
  float nearClipPlane = 0.3f, farClipPlane = 1000;

  // The enabled cameras, in the order they were enabled.
  static const std::vector<Camera*>& allCameras();
  // The colour the screen is cleared to: the background of the enabled camera with the lowest
  // depth that clears to a colour, else `fallback`.
  static Color ClearColor(Color fallback);
};

}  // namespace eng::ui
