// The device screen as the UI sees it: its size in pixels, its density and the safe area. The
// desktop player and tests set them (a phone would report them); the default is a 1080x1920
// portrait phone.
#pragma once

#include "engine/math.h"

namespace eng::ui {

class Screen {
 public:
  static int width();
  static int height();
  static void SetResolution(int width, int height);
  static float dpi();
  static void SetDpi(float dpi);
  // In pixels, origin bottom-left; the whole screen unless set.
  static Rect safeArea();
  static void SetSafeArea(Rect area);
  static void ResetForTests();
};

}  // namespace eng::ui
