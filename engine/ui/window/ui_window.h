// A desktop window that shows the UI renderer's frame at a chosen scale and turns the mouse into
// the UI's pointer: a left press, drag and release are a touch; the wheel scrolls. Window
// coordinates are divided by the scale, so the UI sees the frame's own pixels.
//
// Open fails (null, with the reason) when there is no display; callers may go on headless.
// Main thread only; one window at a time.
#pragma once

#include <memory>
#include <string>

#include "engine/ui/renderer.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace eng::ui {

class UIWindow {
 public:
  static std::unique_ptr<UIWindow> Open(const std::string& title, int frameWidth, int frameHeight, float scale,
                                        std::string* error);
  ~UIWindow();
  UIWindow(const UIWindow&) = delete;
  UIWindow& operator=(const UIWindow&) = delete;

  // Handles the pending window events (the pointer goes to EventSystem::Input). False once the
  // user closed the window.
  bool PumpEvents();
  // Handles one event as PumpEvents would (tests feed events this way too).
  bool HandleEvent(const SDL_Event& e);
  // Shows the frame: the areas the last render changed, or all of it.
  void Present(const UIRenderer& renderer, const RenderStats& stats);
  // Reads back what the window shows (RGBA bytes, window size) for tests.
  bool ReadPixels(std::string& rgba, int& width, int& height) const;

  float scale() const { return scale_; }
  int width() const { return winW_; }
  int height() const { return winH_; }
  // Scroll distance in frame pixels per wheel step.
  float wheelStep = 40;

 private:
  UIWindow() = default;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int frameW_ = 0, frameH_ = 0, winW_ = 0, winH_ = 0;
  float scale_ = 1;
  bool pressed_ = false;
  bool closed_ = false;
};

}  // namespace eng::ui
