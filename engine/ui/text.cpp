#include "engine/ui/text.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/log.h"
#include "engine/scene_document.h"
#include "engine/text.h"
#include "engine/ui/pango_context.h"
#include "engine/ui/rich_text.h"

namespace eng::ui {
namespace {

uint16_t Channel16(float v) { return static_cast<uint16_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 65535.0f)); }

void Insert(PangoAttrList* list, PangoAttribute* a, size_t start, size_t end) {
  a->start_index = static_cast<guint>(start);
  a->end_index = static_cast<guint>(end);
  pango_attr_list_insert(list, a);
}

}  // namespace

// ---- TextLayout ----

TextLayout::TextLayout(const Params& p) : params_(p) {
  layout_ = pango_layout_new(SharedPangoContext());
  std::string family = p.font.empty() ? std::string(kDefaultFontFamily) : p.font;
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, (family + "," + std::string(kFallbackFontFamilies)).c_str());
  pango_font_description_set_absolute_size(desc, std::max(1.0f, p.fontSize) * PANGO_SCALE);
  if (p.style == FontStyle::Bold || p.style == FontStyle::BoldAndItalic) pango_font_description_set_weight(desc, PANGO_WEIGHT_BOLD);
  if (p.style == FontStyle::Italic || p.style == FontStyle::BoldAndItalic) pango_font_description_set_style(desc, PANGO_STYLE_ITALIC);
  pango_layout_set_font_description(layout_, desc);
  pango_font_description_free(desc);

  if (p.lineSpacing != 1 && p.lineSpacing > 0) pango_layout_set_line_spacing(layout_, p.lineSpacing);
  if (p.wrapWidth > 0) {
    pango_layout_set_width(layout_, static_cast<int>(std::lround(p.wrapWidth * PANGO_SCALE)));
    pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
  } else {
    pango_layout_set_width(layout_, -1);
  }
  pango_layout_set_alignment(layout_, p.align == 1 ? PANGO_ALIGN_CENTER : p.align == 2 ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);

  // The text must be valid UTF-8 for Pango: invalid bytes become U+FFFD.
  auto clean = [](std::string_view s) {
    const char* end = nullptr;
    if (g_utf8_validate(s.data(), static_cast<gssize>(s.size()), &end)) return std::string(s);
    gchar* fixed = g_utf8_make_valid(s.data(), static_cast<gssize>(s.size()));
    std::string out(fixed);
    g_free(fixed);
    return out;
  };

  if (p.rich) {
    RichText rt = ParseRichText(p.text);
    balanced_ = rt.balanced;
    const std::string plain = clean(rt.plain);
    const bool same = plain.size() == rt.plain.size();
    pango_layout_set_text(layout_, plain.data(), static_cast<int>(plain.size()));
    if (same && !rt.spans.empty()) {
      PangoAttrList* attrs = pango_attr_list_new();
      for (const RichSpan& s : rt.spans) {
        if (s.color) {
          Insert(attrs, pango_attr_foreground_new(Channel16(s.color->r), Channel16(s.color->g), Channel16(s.color->b)), s.start, s.end);
          Insert(attrs, pango_attr_foreground_alpha_new(Channel16(s.color->a)), s.start, s.end);
          coloredSpans_ = true;
        }
        if (s.bold) Insert(attrs, pango_attr_weight_new(PANGO_WEIGHT_BOLD), s.start, s.end);
        if (s.italic) Insert(attrs, pango_attr_style_new(PANGO_STYLE_ITALIC), s.start, s.end);
        if (s.size) Insert(attrs, pango_attr_size_new_absolute(static_cast<int>(*s.size * PANGO_SCALE)), s.start, s.end);
      }
      pango_layout_set_attributes(layout_, attrs);
      pango_attr_list_unref(attrs);
    }
  } else {
    const std::string plain = clean(p.text);
    pango_layout_set_text(layout_, plain.data(), static_cast<int>(plain.size()));
  }

  if (p.letterSpacing != 0) {
    PangoAttrList* attrs = pango_layout_get_attributes(layout_);
    PangoAttrList* list = attrs ? pango_attr_list_copy(attrs) : pango_attr_list_new();
    PangoAttribute* a = pango_attr_letter_spacing_new(static_cast<int>(std::lround(p.letterSpacing * PANGO_SCALE)));
    a->start_index = 0;
    a->end_index = G_MAXUINT;
    pango_attr_list_insert(list, a);
    pango_layout_set_attributes(layout_, list);
    pango_attr_list_unref(list);
  }
  PangoRectangle ink, logical;
  pango_layout_get_extents(layout_, &ink, &logical);
  width_ = static_cast<float>(logical.width) / PANGO_SCALE;
  height_ = static_cast<float>(logical.height) / PANGO_SCALE;
  inkLeft_ = static_cast<float>(logical.x) / PANGO_SCALE;
  PangoLayoutIter* it = pango_layout_get_iter(layout_);
  do {
    int y0 = 0, y1 = 0;
    pango_layout_iter_get_line_yrange(it, &y0, &y1);
    lineBottoms_.push_back(static_cast<float>(y1) / PANGO_SCALE);
  } while (pango_layout_iter_next_line(it));
  pango_layout_iter_free(it);
}

TextLayout::~TextLayout() {
  if (layout_) g_object_unref(layout_);
}

bool FontFamilyAvailable(std::string_view family) {
  static std::set<std::string>* names = [] {
    auto* s = new std::set<std::string>();
    PangoFontFamily** families = nullptr;
    int n = 0;
    pango_font_map_list_families(pango_context_get_font_map(SharedPangoContext()), &families, &n);
    for (int i = 0; i < n; ++i) s->insert(AsciiLower(pango_font_family_get_name(families[i])));
    g_free(families);
    // The generic names fontconfig always resolves.
    for (const char* g : {"sans", "sans-serif", "serif", "monospace"}) s->insert(g);
    return s;
  }();
  return names->count(AsciiLower(family)) > 0;
}

// ---- Text ----

void Text::SetText(std::string t) {
  if (t == text_) return;
  text_ = std::move(t);
  Touch();
}

void Text::SetFont(std::string family) {
  if (family == font_) return;
  if (!family.empty() && !FontFamilyAvailable(family)) {
    const std::string place = CurrentFieldPlace();
    Log::Warning((place.empty() ? std::string("Text") : place) + ": the font '" + family +
                 "' is not installed; the text is drawn with '" + std::string(kDefaultFontFamily) + "'");
  }
  font_ = std::move(family);
  Touch();
}

void Text::SetFontSize(int s) {
  s = std::clamp(s, 0, 1000);
  if (s == fontSize_) return;
  fontSize_ = s;
  Touch();
}
void Text::SetFontStyle(FontStyle s) {
  if (s == fontStyle_) return;
  fontStyle_ = s;
  Touch();
}
void Text::SetLineSpacing(float s) {
  if (s == lineSpacing_ || !std::isfinite(s)) return;
  lineSpacing_ = s;
  Touch();
}
void Text::SetLetterSpacing(float s) {
  if (s == letterSpacing_ || !std::isfinite(s)) return;
  letterSpacing_ = s;
  Touch();
}
void Text::SetSupportRichText(bool on) {
  if (on == richText_) return;
  richText_ = on;
  Touch();
}
void Text::SetAlignment(TextAnchor a) {
  if (a == alignment_) return;
  alignment_ = a;
  Touch();
}
void Text::SetHorizontalOverflow(HorizontalWrapMode m) {
  if (m == hOverflow_) return;
  hOverflow_ = m;
  Touch();
}
void Text::SetVerticalOverflow(VerticalWrapMode m) {
  if (m == vOverflow_) return;
  vOverflow_ = m;
  Touch();
}
void Text::SetResizeTextForBestFit(bool on) {
  if (on == bestFit_) return;
  bestFit_ = on;
  Touch();
}
void Text::SetResizeTextMinSize(int s) {
  s = std::clamp(s, 0, 300);
  if (s == bestMin_) return;
  bestMin_ = s;
  Touch();
}
void Text::SetResizeTextMaxSize(int s) {
  s = std::clamp(s, 1, 300);
  if (s == bestMax_) return;
  bestMax_ = s;
  Touch();
}

TextLayout::Params Text::BaseParams() const {
  TextLayout::Params p;
  p.text = text_;
  p.font = font_;
  p.fontSize = static_cast<float>(fontSize_);
  p.style = fontStyle_;
  p.lineSpacing = lineSpacing_;
  p.letterSpacing = letterSpacing_;
  p.rich = richText_;
  p.align = static_cast<int>(alignment_) % 3;
  return p;
}

const TextLayout& Text::Cached(std::shared_ptr<TextLayout>& slot, const TextLayout::Params& p) const {
  if (!slot || !(slot->params() == p)) slot = std::make_shared<TextLayout>(p);
  return *slot;
}

const TextLayout& Text::UnwrappedLayout() const { return Cached(unwrapped_, BaseParams()); }

const TextLayout& Text::LayoutForRect() const {
  const RectTransform* rt = rectTransform();
  const Rect r = rt ? rt->rect() : Rect{};
  TextLayout::Params p = BaseParams();
  if (hOverflow_ == HorizontalWrapMode::Wrap) p.wrapWidth = std::max(1.0f, r.width);
  if (bestFit_) {
    const Vector2 size{r.width, r.height};
    if (!(bestFitFor_ == size) || bestFitVersion_ != version()) {
      // The largest whole size that fits, by bisection over the limits.
      int lo = std::min(bestMin_, bestMax_), hi = std::max(bestMin_, bestMax_), best = lo;
      while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        TextLayout::Params q = p;
        q.fontSize = static_cast<float>(mid);
        TextLayout probe(q);
        const bool fits = probe.height() <= r.height + 0.5f &&
                          (hOverflow_ == HorizontalWrapMode::Wrap || probe.width() <= r.width + 0.5f);
        if (fits) {
          best = mid;
          lo = mid + 1;
        } else {
          hi = mid - 1;
        }
      }
      bestFitFor_ = size;
      bestFitVersion_ = version();
      bestFitSize_ = static_cast<float>(best);
    }
    p.fontSize = bestFitSize_;
  }
  if (p.wrapWidth <= 0 && unwrapped_ && unwrapped_->params() == p) return *unwrapped_;
  return Cached(rectLayout_, p);
}

int Text::VisibleLineCount(const TextLayout& layout, float rectHeight) const {
  const int n = layout.lineCount();
  if (vOverflow_ == VerticalWrapMode::Overflow) return n;
  int visible = 0;
  while (visible < n && layout.LineBottom(visible) <= rectHeight + 0.5f) ++visible;
  return visible;
}

float Text::preferredWidth() const { return UnwrappedLayout().width(); }

float Text::preferredHeight() const {
  const RectTransform* rt = rectTransform();
  const Rect r = rt ? rt->rect() : Rect{};
  TextLayout::Params p = BaseParams();
  if (hOverflow_ == HorizontalWrapMode::Wrap) p.wrapWidth = std::max(1.0f, r.width);
  if (p.wrapWidth <= 0) return UnwrappedLayout().height();
  return Cached(measure_, p).height();
}

}  // namespace eng::ui
