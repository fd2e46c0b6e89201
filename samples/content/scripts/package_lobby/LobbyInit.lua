-- package_lobby: the library's lobby screen (LobbyView, on Prefab/LobbyUI). Its initialisation
-- only says that it is there; module 1's own package opens the lobby once the reader is in.
local LobbyInit = {}

function LobbyInit.New()
  Log.Info("lobby", "package_lobby ready")
  return { name = "package_lobby" }
end

-- Opens the lobby screen (through the shell's UI manager, from module 1's bundle).
function LobbyInit.Open()
  CSUIManager.Instance:OpenUI("Prefab/LobbyUI", "lobby_ui.brelpak", nil)
end

return LobbyInit
