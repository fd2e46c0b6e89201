// The UI renderer: draws the canvases into an RGBA frame the size of the screen with Cairo (texts
// with Pango), for screenshots and the window.
//
// Each Render() builds the frame's display list (every drawn graphic with its final placement,
// colour, clip and content version) and compares it with the last frame's: when nothing changed it
// draws nothing; otherwise it redraws only the damaged areas (the old and new places of what
// changed) unless the drawing order changed, which redraws everything. Decoded pictures are kept
// as Cairo surfaces, laid-out texts in their Text, and pictures drawn at the same size two frames
// running are kept scaled (and tinted) to that size. Active screen effects (screen_effect.h) then
// make what is shown from the frame: surface(), data(), PixelAt() and WritePng() give what is shown.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math.h"

typedef struct _cairo_surface cairo_surface_t;

namespace eng::ui {

struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;  // y down from the top-left corner of the frame
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

struct RenderStats {
  bool fullRedraw = false;
  bool changed = false;           // something was drawn this time
  size_t items = 0;               // graphics in the display list
  size_t drawnItems = 0;          // graphics drawn (over all damaged areas)
  std::vector<PixelRect> damage;  // what was redrawn
};

class UIRenderer {
 public:
  UIRenderer();
  ~UIRenderer();
  UIRenderer(const UIRenderer&) = delete;
  UIRenderer& operator=(const UIRenderer&) = delete;

  // Draws what changed since the last call (everything the first time, after Invalidate, or when
  // the screen size changed).
  RenderStats Render();
  // The next Render redraws the whole frame.
  void Invalidate();

  // The frame: Cairo's ARGB32 (premultiplied, native byte order), `stride` bytes per row.
  cairo_surface_t* surface() const;
  int width() const;
  int height() const;
  int stride() const;
  const uint8_t* data() const;
  // One pixel, straight alpha (tests).
  Color PixelAt(int x, int y) const;

  // Writes the frame as PNG. False with `error` when the file cannot be written.
  bool WritePng(const std::string& path, std::string* error = nullptr) const;

  // What the screen shows where no canvas draws, unless an enabled camera clears to a colour of
  // its own (Camera::ClearColor).
  Color clearColor = Color::black();

  // Forgets every cached surface (the pictures are drawn anew from their textures).
  void DropCaches();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng::ui
