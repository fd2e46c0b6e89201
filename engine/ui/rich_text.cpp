#include "engine/ui/rich_text.h"

#include <charconv>
#include <cmath>

namespace eng::ui {
namespace {

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct Named {
  std::string_view name;
  unsigned rgb;
};
constexpr Named kNames[] = {
    {"aqua", 0x00ffff},   {"black", 0x000000},     {"blue", 0x0000ff},   {"brown", 0xa52a2a},
    {"cyan", 0x00ffff},   {"darkblue", 0x0000a0},  {"fuchsia", 0xff00ff}, {"green", 0x008000},
    {"grey", 0x808080},   {"gray", 0x808080},      {"lightblue", 0xadd8e6}, {"lime", 0x00ff00},
    {"magenta", 0xff00ff}, {"maroon", 0x800000},   {"navy", 0x000080},   {"olive", 0x808000},
    {"orange", 0xffa500}, {"purple", 0x800080},    {"red", 0xff0000},    {"silver", 0xc0c0c0},
    {"teal", 0x008080},   {"white", 0xffffff},     {"yellow", 0xffff00},
};

std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) return v.substr(1, v.size() - 2);
  return v;
}

enum class TagKind { None, Bold, Italic, Color, Size };

struct Tag {
  TagKind kind = TagKind::None;
  bool closing = false;
  std::optional<Color> color;
  float size = 0;
};

// The tag inside "<...>" (without the brackets), or kind None when it is not one of ours.
Tag ReadTag(std::string_view body) {
  Tag t;
  if (!body.empty() && body.front() == '/') {
    t.closing = true;
    body.remove_prefix(1);
    if (body == "b") t.kind = TagKind::Bold;
    else if (body == "i") t.kind = TagKind::Italic;
    else if (body == "color") t.kind = TagKind::Color;
    else if (body == "size") t.kind = TagKind::Size;
    return t;
  }
  if (body == "b") {
    t.kind = TagKind::Bold;
  } else if (body == "i") {
    t.kind = TagKind::Italic;
  } else if (body.starts_with("color=")) {
    if (auto c = ParseTagColor(Unquote(body.substr(6)))) {
      t.kind = TagKind::Color;
      t.color = c;
    }
  } else if (body.starts_with("size=")) {
    const std::string_view v = Unquote(body.substr(5));
    float f = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), f);
    if (ec == std::errc() && end == v.data() + v.size() && std::isfinite(f) && f > 0 && f <= 4096) {
      t.kind = TagKind::Size;
      t.size = f;
    }
  }
  return t;
}

struct Style {
  TagKind opened = TagKind::None;
  std::optional<Color> color;
  std::optional<float> size;
  bool bold = false, italic = false;
};

}  // namespace

std::optional<Color> ParseTagColor(std::string_view v) {
  if (v.empty()) return std::nullopt;
  if (v.front() == '#') {
    v.remove_prefix(1);
    int d[8];
    for (size_t i = 0; i < v.size() && i < 8; ++i)
      if ((d[i] = Hex(v[i])) < 0) return std::nullopt;
    auto byte = [&](int i) { return (d[2 * i] * 16 + d[2 * i + 1]) / 255.0f; };
    if (v.size() == 3) return Color{d[0] / 15.0f, d[1] / 15.0f, d[2] / 15.0f, 1};
    if (v.size() == 4) return Color{d[0] / 15.0f, d[1] / 15.0f, d[2] / 15.0f, d[3] / 15.0f};
    if (v.size() == 6) return Color{byte(0), byte(1), byte(2), 1};
    if (v.size() == 8) return Color{byte(0), byte(1), byte(2), byte(3)};
    return std::nullopt;
  }
  for (const Named& n : kNames)
    if (n.name == v)
      return Color{((n.rgb >> 16) & 0xff) / 255.0f, ((n.rgb >> 8) & 0xff) / 255.0f, (n.rgb & 0xff) / 255.0f, 1};
  return std::nullopt;
}

RichText ParseRichText(std::string_view text) {
  RichText out;
  std::vector<Style> stack{Style{}};
  size_t spanStart = 0;
  auto closeSpan = [&] {
    const Style& s = stack.back();
    if (out.plain.size() > spanStart && (s.color || s.size || s.bold || s.italic))
      out.spans.push_back({spanStart, out.plain.size(), s.color, s.size, s.bold, s.italic});
    spanStart = out.plain.size();
  };
  auto fail = [&] {
    RichText plain;
    plain.plain.assign(text);
    plain.balanced = false;
    return plain;
  };

  size_t i = 0;
  while (i < text.size()) {
    const char ch = text[i];
    if (ch == '<') {
      const size_t close = text.find('>', i + 1);
      if (close != std::string_view::npos) {
        const Tag tag = ReadTag(text.substr(i + 1, close - i - 1));
        if (tag.kind != TagKind::None) {
          closeSpan();
          if (tag.closing) {
            if (stack.size() < 2 || stack.back().opened != tag.kind) return fail();
            stack.pop_back();
          } else {
            Style s = stack.back();
            s.opened = tag.kind;
            if (tag.kind == TagKind::Bold) s.bold = true;
            if (tag.kind == TagKind::Italic) s.italic = true;
            if (tag.kind == TagKind::Color) s.color = tag.color;
            if (tag.kind == TagKind::Size) s.size = tag.size;
            stack.push_back(s);
          }
          i = close + 1;
          continue;
        }
      }
    }
    out.plain.push_back(ch);
    ++i;
  }
  if (stack.size() != 1) return fail();
  closeSpan();
  return out;
}

}  // namespace eng::ui
