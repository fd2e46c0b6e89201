// The model of "gamelist.json": the modules the content server offers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "content/GameItem.h"

namespace content {

class GameList {
 public:
  std::vector<GameItemPtr> gameitem;

  // The first module with that id, or none.
  GameItemPtr GetGameItem(int32_t pkID) const;

  std::string ToString() const;
  // None (and `error`) when the text does not parse or a field has the wrong type. Missing keys
  // keep their defaults.
  static std::shared_ptr<GameList> ToObject(std::string_view jsonStr, std::string* error = nullptr);
};

using GameListPtr = std::shared_ptr<GameList>;

}  // namespace content
