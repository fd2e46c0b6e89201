#include "content/ContentFileName.h"

namespace content {
namespace {
void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}
}  // namespace

bool IsSafeBareFileName(std::string_view name, std::string* error) {
  // The message's quoted name is built only for a refusal: this runs once per manifest line.
  const auto quoted = [name] {
    std::string q(1, '"');
    q.append(name).push_back('"');
    return q;
  };
  if (name.empty()) {
    SetError(error, "empty file name");
    return false;
  }
  if (name == "." || name == "..") {
    SetError(error, "file name " + quoted() + " names a folder");
    return false;
  }
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\') {
      SetError(error, "file name " + quoted() + " contains a folder separator");
      return false;
    }
    if (u < 0x20 || u == 0x7f) {
      SetError(error, "file name " + quoted() + " contains a control character");
      return false;
    }
  }
  if (name.size() >= 2 && name[1] == ':') {
    SetError(error, "file name " + quoted() + " has a drive prefix");
    return false;
  }
  return true;
}

bool IsSafeManifestPath(std::string_view path, std::string* error) {
  if (path.empty() || path.front() != '/') {
    SetError(error, "manifest path \"" + std::string(path) + "\" does not start with \"/\"");
    return false;
  }
  size_t start = 1;
  for (;;) {
    const size_t slash = path.find('/', start);
    const std::string_view part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (!IsSafeBareFileName(part, nullptr)) {
      std::string why;
      IsSafeBareFileName(part, &why);
      SetError(error, "manifest path \"" + std::string(path) + "\" is refused: " + why);
      return false;
    }
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

std::string UrlEscape(std::string_view text, bool keepSlashes) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || (keepSlashes && c == '/');
    if (plain) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

}  // namespace content
