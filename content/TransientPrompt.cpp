#include "content/TransientPrompt.h"

#include "engine/log.h"

namespace content {

void TransientPrompt::Show(const std::string& text) {
  if (show) show(text);
  else eng::Log::Info("prompt: " + text);
}

void TransientPrompt::Hide() {
  if (hide) hide();
}

}  // namespace content
