#include "engine/ui/screen.h"

#include <algorithm>

namespace eng::ui {
namespace {
struct State {
  int width = 1080, height = 1920;
  float dpi = 420;
  bool safeAreaSet = false;
  Rect safeArea{};
};
State& S() {
  static State s;
  return s;
}
}  // namespace

int Screen::width() { return S().width; }
int Screen::height() { return S().height; }
void Screen::SetResolution(int width, int height) {
  S().width = std::max(1, width);
  S().height = std::max(1, height);
}
float Screen::dpi() { return S().dpi; }
void Screen::SetDpi(float dpi) { S().dpi = dpi; }
Rect Screen::safeArea() {
  if (S().safeAreaSet) return S().safeArea;
  return {0, 0, static_cast<float>(S().width), static_cast<float>(S().height)};
}
void Screen::SetSafeArea(Rect area) {
  S().safeArea = area;
  S().safeAreaSet = true;
}
void Screen::ResetForTests() { S() = State{}; }

}  // namespace eng::ui
