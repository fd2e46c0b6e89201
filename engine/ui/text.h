// Text: a UI text laid out with Pango (fontconfig finds the fonts; a CJK font covers Chinese).
//
// The font is a family name ("DejaVu Sans"; empty for the default); glyphs missing from it come from
// the fallback fonts. fontSize is in canvas units. With supportRichText the tags of rich_text.h
// style parts of the text; tags that do not balance are shown as text. horizontalOverflow Wrap
// breaks lines at the rectangle's width (words, or characters where there are no spaces, as in
// Chinese); verticalOverflow Truncate shows only the lines that fit the rectangle's height whole.
// resizeTextForBestFit picks the largest size between the two limits that fits.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/ui/graphic.h"

typedef struct _PangoLayout PangoLayout;

namespace eng::ui {

enum class TextAnchor {
  UpperLeft = 0, UpperCenter = 1, UpperRight = 2,
  MiddleLeft = 3, MiddleCenter = 4, MiddleRight = 5,
  LowerLeft = 6, LowerCenter = 7, LowerRight = 8,
};
enum class FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };
enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode { Truncate = 0, Overflow = 1 };

inline constexpr std::string_view kDefaultFontFamily = "DejaVu Sans";

// One laid-out text (shared by measuring and drawing). Sizes in canvas units, y down from the top.
class TextLayout {
 public:
  struct Params {
    std::string text;
    std::string font;
    float fontSize = 14;
    FontStyle style = FontStyle::Normal;
    float lineSpacing = 1;
    float letterSpacing = 0;  // extra canvas units between characters
    bool rich = true;
    float wrapWidth = -1;  // <= 0: no wrapping
    int align = 0;         // 0 left, 1 centre, 2 right
    friend bool operator==(const Params&, const Params&) = default;
  };

  explicit TextLayout(const Params& p);
  ~TextLayout();
  TextLayout(const TextLayout&) = delete;
  TextLayout& operator=(const TextLayout&) = delete;

  const Params& params() const { return params_; }
  PangoLayout* pango() const { return layout_; }
  float width() const { return width_; }
  float height() const { return height_; }
  float inkLeft() const { return inkLeft_; }
  int lineCount() const { return static_cast<int>(lineBottoms_.size()); }
  // Distance from the top of the text to the bottom of line i.
  float LineBottom(int i) const { return lineBottoms_[static_cast<size_t>(i)]; }
  // Whether some part has a colour of its own (drawn over the text's colour).
  bool hasColoredSpans() const { return coloredSpans_; }
  bool balanced() const { return balanced_; }

 private:
  Params params_;
  PangoLayout* layout_ = nullptr;
  float width_ = 0, height_ = 0, inkLeft_ = 0;
  std::vector<float> lineBottoms_;
  bool coloredSpans_ = false;
  bool balanced_ = true;
};

// Whether fontconfig knows a font family of that name (case-insensitive).
bool FontFamilyAvailable(std::string_view family);

class Text : public Graphic {
 public:
  std::string_view TypeName() const override { return "Text"; }
  Kind kind() const override { return Kind::Text; }

  const std::string& text() const { return text_; }
  void SetText(std::string t);
  const std::string& font() const { return font_; }
  // Unknown families are logged (naming the document place when a document sets it) and the
  // fallback fonts draw the text.
  void SetFont(std::string family);
  int fontSize() const { return fontSize_; }
  void SetFontSize(int s);
  FontStyle fontStyle() const { return fontStyle_; }
  void SetFontStyle(FontStyle s);
  float lineSpacing() const { return lineSpacing_; }
  void SetLineSpacing(float s);
  // Extra canvas units between characters (letter-spacing effects build on it).
  float letterSpacing() const { return letterSpacing_; }
  void SetLetterSpacing(float s);
  bool supportRichText() const { return richText_; }
  void SetSupportRichText(bool on);
  TextAnchor alignment() const { return alignment_; }
  void SetAlignment(TextAnchor a);
  bool alignByGeometry = false;
  HorizontalWrapMode horizontalOverflow() const { return hOverflow_; }
  void SetHorizontalOverflow(HorizontalWrapMode m);
  VerticalWrapMode verticalOverflow() const { return vOverflow_; }
  void SetVerticalOverflow(VerticalWrapMode m);
  bool resizeTextForBestFit() const { return bestFit_; }
  void SetResizeTextForBestFit(bool on);
  int resizeTextMinSize() const { return bestMin_; }
  void SetResizeTextMinSize(int s);
  int resizeTextMaxSize() const { return bestMax_; }
  void SetResizeTextMaxSize(int s);

  // The layout for the current rectangle (wrapped at its width, best-fit size applied).
  const TextLayout& LayoutForRect() const;
  // The unwrapped layout (for preferredWidth).
  const TextLayout& UnwrappedLayout() const;
  // The number of lines drawn and the height they take (truncation applied).
  int VisibleLineCount(const TextLayout& layout, float rectHeight) const;

  float minWidth() const override { return 0; }
  float preferredWidth() const override;
  float flexibleWidth() const override { return -1; }
  float minHeight() const override { return 0; }
  float preferredHeight() const override;
  float flexibleHeight() const override { return -1; }

 private:
  TextLayout::Params BaseParams() const;
  const TextLayout& Cached(std::shared_ptr<TextLayout>& slot, const TextLayout::Params& p) const;

  std::string text_;
  std::string font_;
  int fontSize_ = 14;
  FontStyle fontStyle_ = FontStyle::Normal;
  float lineSpacing_ = 1;
  float letterSpacing_ = 0;
  bool richText_ = true;
  TextAnchor alignment_ = TextAnchor::UpperLeft;
  HorizontalWrapMode hOverflow_ = HorizontalWrapMode::Wrap;
  VerticalWrapMode vOverflow_ = VerticalWrapMode::Truncate;
  bool bestFit_ = false;
  int bestMin_ = 10, bestMax_ = 40;

  mutable std::shared_ptr<TextLayout> rectLayout_, unwrapped_, measure_;
  mutable Vector2 bestFitFor_{-1, -1};
  mutable float bestFitSize_ = 0;
  mutable uint64_t bestFitVersion_ = 0;
};

}  // namespace eng::ui
