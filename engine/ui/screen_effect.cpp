#include "engine/ui/screen_effect.h"

#include <algorithm>
#include <vector>

namespace eng::ui {
namespace {
std::vector<ScreenEffect*>& Effects() {
  static std::vector<ScreenEffect*> effects;
  return effects;
}
}  // namespace

void AddScreenEffect(ScreenEffect* effect) {
  auto& e = Effects();
  if (effect && std::find(e.begin(), e.end(), effect) == e.end()) e.push_back(effect);
}

void RemoveScreenEffect(ScreenEffect* effect) { std::erase(Effects(), effect); }

bool AnyScreenEffectActive() {
  return std::any_of(Effects().begin(), Effects().end(), [](ScreenEffect* e) { return e->ScreenEffectActive(); });
}

std::vector<ScreenEffect*> ActiveScreenEffects() {
  std::vector<ScreenEffect*> out;
  for (ScreenEffect* e : Effects())
    if (e->ScreenEffectActive()) out.push_back(e);
  return out;
}

}  // namespace eng::ui
