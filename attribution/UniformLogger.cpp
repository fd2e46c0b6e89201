#include "attribution/UniformLogger.h"

#include "engine/log.h"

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

void UniformLogger::Info(std::string_view tag, std::string_view message) { eng::Log::Info(Format(tag, message)); }
void UniformLogger::Error(std::string_view tag, std::string_view message) { eng::Log::Error(Format(tag, message)); }

void UniformLogger::Exception(std::string_view tag, std::string_view message, const std::exception& exception) {
  eng::Log::Error(Format(tag, message));
  eng::Log::Error(exception.what());
}

}  // namespace attribution
