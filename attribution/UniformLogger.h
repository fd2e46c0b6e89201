// The attribution SDK's log lines: "[" tag "]:" message, at information or error level.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace attribution {

class UniformLogger {
 public:
  static void Info(std::string_view tag, std::string_view message);
  static void Error(std::string_view tag, std::string_view message);
  // The error line, then the exception's own entry (its message, at error level).
  static void Exception(std::string_view tag, std::string_view message, const std::exception& exception);
  static std::string Format(std::string_view tag, std::string_view message);
};

}  // namespace attribution
