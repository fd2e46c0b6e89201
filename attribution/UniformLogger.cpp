#include "attribution/UniformLogger.h"

#include <cstring>

namespace attribution {

std::string UniformLogger::Format(std::string_view tag, std::string_view message) {
  std::string line;
  line.reserve(tag.size() + message.size() + 3);
  line += '[';
  line += tag;
  line += "]:";
  line += message;
  return line;
}

void UniformLogger::Write(eng::LogLevel level, std::string_view tag, std::initializer_list<std::string_view> pieces) {
  size_t size = tag.size() + 3;
  for (std::string_view p : pieces) size += p.size();
  // Most lines fit a buffer on the stack; a longer one gets a string of its own.
  char local[512];
  std::string heap;
  char* out = local;
  if (size > sizeof local) {
    heap.resize(size);
    out = heap.data();
  }
  char* at = out;
  *at++ = '[';
  std::memcpy(at, tag.data(), tag.size());
  at += tag.size();
  *at++ = ']';
  *at++ = ':';
  for (std::string_view p : pieces) {
    if (p.empty()) continue;
    std::memcpy(at, p.data(), p.size());
    at += p.size();
  }
  eng::Log::Write(level, std::string_view(out, size));
}

void UniformLogger::Exception(std::string_view tag, std::string_view message, const std::exception& exception) {
  Write(eng::LogLevel::Error, tag, {message});
  eng::Log::Error(exception.what());
}

}  // namespace attribution
