// Late binding of sprite atlases: something that needs an atlas the engine has not loaded (an
// image whose sprite lives in an atlas of a bundle) asks for it by name, and whoever knows where
// atlases come from answers through the callback it is given. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/assets/sprite_atlas.h"

namespace eng {

class SpriteAtlasManager {
 public:
  using Answer = std::function<void(std::shared_ptr<SpriteAtlas>)>;
  using Listener = std::function<void(const std::string& tag, Answer answer)>;

  // A listener of atlas requests; the id removes it.
  static int AddAtlasRequested(Listener listener);
  static void RemoveAtlasRequested(int id);
  // Asks every listener for the atlas `tag`; false when none listens. A listener may answer at
  // once, later, or never (an atlas nobody has).
  static bool RequestAtlas(const std::string& tag, Answer answer);
  static int listenerCount();
};

}  // namespace eng
