#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/ui/rich_text.h"
#include "engine/ui/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const eng::ui::RichText r = eng::ui::ParseRichText(text);
  if (!r.balanced && r.plain != text) std::abort();
  if (r.plain.size() > text.size()) std::abort();
  size_t last = 0;
  for (const auto& s : r.spans) {
    if (s.start < last || s.end <= s.start || s.end > r.plain.size()) std::abort();
    last = s.end;
  }
  if (size <= 512) {
    eng::ui::TextLayout::Params p;
    p.text = std::string(text);
    p.fontSize = 24;
    p.wrapWidth = 300;
    eng::ui::TextLayout layout(p);
    if (!(layout.height() >= 0) || layout.lineCount() < 1) std::abort();
  }
  return 0;
}
