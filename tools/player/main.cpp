// player: the desktop host of the shell. See PlayerOptions.cpp for the command line.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/player/Player.h"
#include "tools/player/PlayerOptions.h"

int main(int argc, char** argv) {
  std::string error;
  bool help = false;
  auto options = player::ParseOptions(argc, argv, error, help);
  if (!options) {
    std::fprintf(help ? stdout : stderr, "%s\n", error.c_str());
    return help ? 0 : 2;
  }
  if (!options->positional.empty()) {
    if (options->positional[0] == "run") {
      const std::vector<std::string> args(options->positional.begin() + 1, options->positional.end());
      return player::RunScript(*options, args);
    }
    std::fprintf(stderr, "player: unknown command '%s'\n%s", options->positional[0].c_str(), player::Usage().c_str());
    return 2;
  }
  return player::RunStartScene(*options);
}
