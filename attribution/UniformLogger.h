// The attribution SDK's log lines: "[" tag "]:" message, at information or error level. The
// message may be given in pieces (texts, string views, literals), joined without separators:
// Info(tag, "PemvoADVendorFacebook ", name, " is discard") builds the line once, in a per-thread
// buffer, and hands it to the device log.
#pragma once

#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/log.h"

namespace attribution {

class UniformLogger {
 public:
  template <class... Pieces>
  static void Info(std::string_view tag, const Pieces&... message) {
    Write(eng::LogLevel::Info, tag, {std::string_view(message)...});
  }
  template <class... Pieces>
  static void Error(std::string_view tag, const Pieces&... message) {
    Write(eng::LogLevel::Error, tag, {std::string_view(message)...});
  }
  // The error line, then the exception's own entry (its message, at error level).
  static void Exception(std::string_view tag, std::string_view message, const std::exception& exception);
  static std::string Format(std::string_view tag, std::string_view message);

  static void Write(eng::LogLevel level, std::string_view tag, std::initializer_list<std::string_view> pieces);
};

}  // namespace attribution
