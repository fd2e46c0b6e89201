-- package_share: what the lobby, the story player and the modules share. Its initialisation (run
-- by the module loader right after the environment starts) begins the two things every screen
-- waits for: the book catalogue from the content server and the game server's greeting.
local Catalogue = require("package_share/Catalogue")
local GameLink = require("package_share/GameLink")

local ShareInit = {}

function ShareInit.New()
  Log.Info("share", "package_share starts: content server " .. GameConfig.CdnResUrl)
  Catalogue.Load()
  GameLink.Start()
  return { name = "package_share" }
end

return ShareInit
