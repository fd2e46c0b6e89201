// The window path: a real SDL window on a virtual display shows the frame, and the mouse presses
// the buttons in it.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "engine/ui/graphic.h"
#include "engine/ui/renderer.h"
#include "engine/ui/selectable.h"
#include "engine/ui/window/ui_window.h"
#include "tests/engine_ui/ui_fixture.h"
#include "tests/engine_ui_window/xvfb_display.h"

namespace {

class UIWindowTest : public uitest::UITest {};

TEST_F(UIWindowTest, WithoutADisplayTheWindowSaysWhy) {
  const char* old = getenv("DISPLAY");
  const std::string keep = old ? old : "";
  setenv("DISPLAY", ":31999", 1);
  std::string error;
  auto w = eng::ui::UIWindow::Open("test", 1080, 1920, 0.5f, &error);
  EXPECT_EQ(w, nullptr);
  EXPECT_NE(error.find("no display"), std::string::npos) << error;
  if (old) setenv("DISPLAY", keep.c_str(), 1);
  else unsetenv("DISPLAY");
}

TEST_F(UIWindowTest, TheWindowShowsTheFrameAndTheMousePressesButtons) {
  uitest::XvfbDisplay display;
  ASSERT_TRUE(display.ok()) << "Xvfb did not start";
  auto canvas = MakeCanvas();
  auto go = eng::ui::CreateUIObject("Button", &canvas->transform());
  eng::ui::RectOf(*go)->SetSizeDelta({400, 200});
  go->AddComponent<eng::ui::Image>()->SetColor({0, 0.8f, 0, 1});
  int clicks = 0;
  go->AddComponent<eng::ui::Button>()->onClick.AddListener([&] { ++clicks; });

  std::string error;
  auto window = eng::ui::UIWindow::Open("test", 1080, 1920, 0.25f, &error);
  ASSERT_NE(window, nullptr) << error;
  EXPECT_EQ(window->width(), 270);
  EXPECT_EQ(window->height(), 480);
  eng::ui::UIRenderer renderer;
  Step();
  window->Present(renderer, renderer.Render());

  std::string rgba;
  int w = 0, h = 0;
  ASSERT_TRUE(window->ReadPixels(rgba, w, h));
  auto px = [&](int x, int y) { return reinterpret_cast<const uint8_t*>(rgba.data()) + (static_cast<size_t>(y) * w + x) * 4; };
  EXPECT_NEAR(px(135, 240)[1], 204, 6);  // the green button in the middle
  EXPECT_LT(px(10, 10)[1], 10);          // black around it

  // A click in window pixels lands on the button in frame pixels (x4).
  auto mouse = [&](Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    window->HandleEvent(e);
  };
  mouse(SDL_MOUSEBUTTONDOWN, 135, 240);
  mouse(SDL_MOUSEBUTTONUP, 136, 241);
  Step();
  EXPECT_EQ(clicks, 1);
  mouse(SDL_MOUSEBUTTONDOWN, 20, 20);  // outside
  mouse(SDL_MOUSEBUTTONUP, 20, 20);
  Step();
  EXPECT_EQ(clicks, 1);

  // Through SDL's own queue, as the player pumps it.
  SDL_Event down{};
  down.type = SDL_MOUSEBUTTONDOWN;
  down.button.button = SDL_BUTTON_LEFT;
  down.button.x = 140;
  down.button.y = 230;
  SDL_Event up = down;
  up.type = SDL_MOUSEBUTTONUP;
  SDL_PushEvent(&down);
  SDL_PushEvent(&up);
  EXPECT_TRUE(window->PumpEvents());
  Step();
  EXPECT_EQ(clicks, 2);

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_FALSE(window->PumpEvents());
}

}  // namespace
