// Builds the publisher dialogs that the SDK shows: a template of the engine's resource folder,
// copied under the UI manager's root for the publisher's dialogs (its `UI_RootPemvo`, the scene's
// "CanvasPemvoUI"). Without a UI manager or that canvas, the root is a plain persistent scene
// object named "UI_RootPemvo". The templates are drawn with the engine's UI (panel, texts, buttons;
// PemvoDialogView wires them to the SDK), whose component types Build registers. Main thread.
#pragma once

#include <memory>
#include <string_view>

#include "engine/object.h"

namespace app {

class PemvoDialogs {
 public:
  // The root object of the publisher's dialogs (found or created).
  static std::shared_ptr<eng::GameObject> Root();
  // Loads the template at `path` (ResouseManager.LoadFromRes) and copies it under the root, active.
  // None (logged) when the path names no object template.
  static std::shared_ptr<eng::GameObject> Build(std::string_view path);
};

}  // namespace app
