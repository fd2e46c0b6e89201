#include "engine/assets/sprite_atlas_manager.h"

#include <utility>
#include <vector>

namespace eng {
namespace {

struct Entry {
  int id;
  SpriteAtlasManager::Listener listener;
};
std::vector<Entry>& Listeners() {
  static std::vector<Entry> listeners;
  return listeners;
}
int gNextId = 1;

}  // namespace

int SpriteAtlasManager::AddAtlasRequested(Listener listener) {
  const int id = gNextId++;
  Listeners().push_back({id, std::move(listener)});
  return id;
}

void SpriteAtlasManager::RemoveAtlasRequested(int id) {
  std::erase_if(Listeners(), [id](const Entry& e) { return e.id == id; });
}

bool SpriteAtlasManager::RequestAtlas(const std::string& tag, Answer answer) {
  // A copy: a listener may add or remove listeners.
  const std::vector<Entry> listeners = Listeners();
  for (const Entry& e : listeners) e.listener(tag, answer);
  return !listeners.empty();
}

int SpriteAtlasManager::listenerCount() { return static_cast<int>(Listeners().size()); }

}  // namespace eng
