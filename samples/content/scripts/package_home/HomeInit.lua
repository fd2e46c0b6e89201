-- package_home: module 1's own package, initialised last when module 1 opens. It runs the
-- scripts' login sequence (LuaMain, through the host's StartLogin) and then takes the reader to
-- the lobby, closing the shell's loading screen.
local LobbyInit = require("package_lobby/LobbyInit")

local HomeInit = {}

function HomeInit.New()
  local home = { name = "package_home" }
  LuaManager.Instance:StartLogin(function()
    Log.Info("home", "the reader is in: to the lobby")
    LobbyInit.Open()
    CSUIManager.Instance:CloseUI("Prefab/LoadingUI")
  end)
  return home
end

return HomeInit
