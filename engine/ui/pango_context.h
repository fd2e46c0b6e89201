// The one Pango context of the UI (main thread only): a cairo font map with hinting off, so that
// a text measures the same at every scale it is drawn at.
#pragma once

#include <string_view>

typedef struct _PangoContext PangoContext;

namespace eng::ui {

// Families tried after a text's own font, for scripts it lacks (Chinese).
inline constexpr std::string_view kFallbackFontFamilies = "DejaVu Sans,WenQuanYi Micro Hei,Noto Sans CJK SC,sans-serif";

PangoContext* SharedPangoContext();

}  // namespace eng::ui
