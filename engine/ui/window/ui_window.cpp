#include "engine/ui/window/ui_window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/ui/event_system.h"

namespace eng::ui {

std::unique_ptr<UIWindow> UIWindow::Open(const std::string& title, int frameWidth, int frameHeight, float scale,
                                         std::string* error) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<UIWindow> {
    if (error) *error = why;
    return nullptr;
  };
  if (frameWidth <= 0 || frameHeight <= 0) return fail("the frame has no size");
  if (!(scale > 0.05f) || scale > 8) return fail("the scale must be between 0.05 and 8");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(std::string("no display to open a window on: ") + SDL_GetError());
  // Without a display SDL falls back to drivers that show nothing; only asking for one by name
  // (SDL_VIDEODRIVER) gets those.
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string name = driver ? driver : "";
  if ((name == "offscreen" || name == "dummy" || name.empty()) && !SDL_getenv("SDL_VIDEODRIVER")) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    const char* display = SDL_getenv("DISPLAY");
    return fail(std::string("no display to open a window on (DISPLAY is ") + (display ? std::string("'") + display + "'" : "not set") +
                " and no X11 or Wayland display answers)");
  }
  std::unique_ptr<UIWindow> w(new UIWindow());
  w->frameW_ = frameWidth;
  w->frameH_ = frameHeight;
  w->scale_ = scale;
  w->winW_ = std::max(1, static_cast<int>(std::lround(frameWidth * scale)));
  w->winH_ = std::max(1, static_cast<int>(std::lround(frameHeight * scale)));
  w->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w->winW_, w->winH_, SDL_WINDOW_SHOWN);
  if (!w->window_) {
    const std::string why = std::string("the window cannot be opened: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return fail(why);
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_ACCELERATED);
  if (!w->renderer_) w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE);
  if (!w->renderer_) return fail(std::string("the window has no renderer: ") + SDL_GetError());
  w->texture_ = SDL_CreateTexture(w->renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, frameWidth, frameHeight);
  if (!w->texture_) return fail(std::string("the window has no texture: ") + SDL_GetError());
  return w;
}

UIWindow::~UIWindow() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  // The video subsystem stays up for the rest of the process: quitting it unloads the display's
  // libraries while they still hold memory, and another window may open later.
  if (window_) SDL_DestroyWindow(window_);
}

bool UIWindow::HandleEvent(const SDL_Event& e) {
  auto frame = [&](int x, int y) { return Vector2{static_cast<float>(x) / scale_, static_cast<float>(y) / scale_}; };
  switch (e.type) {
    case SDL_QUIT:
      closed_ = true;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) closed_ = true;
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT) {
        pressed_ = true;
        EventSystem::Input::Press(frame(e.button.x, e.button.y));
      }
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT && pressed_) {
        pressed_ = false;
        EventSystem::Input::Release(frame(e.button.x, e.button.y));
      }
      break;
    case SDL_MOUSEMOTION:
      EventSystem::Input::Move(frame(e.motion.x, e.motion.y));
      break;
    case SDL_MOUSEWHEEL: {
      int x = 0, y = 0;
      SDL_GetMouseState(&x, &y);
      const float dir = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      EventSystem::Input::Scroll(frame(x, y), {static_cast<float>(e.wheel.x) * wheelStep * dir,
                                               static_cast<float>(e.wheel.y) * wheelStep * dir});
      break;
    }
    default:
      break;
  }
  return !closed_;
}

bool UIWindow::PumpEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) HandleEvent(e);
  return !closed_;
}

void UIWindow::Present(const UIRenderer& r, const RenderStats& stats) {
  const uint8_t* data = r.data();
  if (!data || r.width() != frameW_ || r.height() != frameH_) return;
  const int stride = r.stride();
  if (stats.fullRedraw || stats.damage.empty()) {
    SDL_UpdateTexture(texture_, nullptr, data, stride);
  } else {
    for (const PixelRect& d : stats.damage) {
      const SDL_Rect rect{d.x, d.y, d.width, d.height};
      SDL_UpdateTexture(texture_, &rect, data + static_cast<size_t>(d.y) * static_cast<size_t>(stride) + static_cast<size_t>(d.x) * 4, stride);
    }
  }
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

bool UIWindow::ReadPixels(std::string& rgba, int& width, int& height) const {
  width = winW_;
  height = winH_;
  rgba.assign(static_cast<size_t>(winW_) * static_cast<size_t>(winH_) * 4, '\0');
  // What was presented last, drawn again into the back buffer (which is what can be read).
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  return SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ABGR8888, rgba.data(), winW_ * 4) == 0;
}

}  // namespace eng::ui
