-- package_stars: module 2, the night sky, downloaded from the lobby on demand. Its initialisation
-- opens the sky screen; the release hook (gc), run when the app returns to the lobby, closes it.
local StarsInit = {}
local SCREEN = "Prefab/SkyUI"

function StarsInit.New()
  Log.Info("sky", "package_stars opens the night sky")
  CSUIManager.Instance:OpenUI(SCREEN, "stars_ui.brelpak", nil)
  local o = { name = "package_stars" }
  function o.gc(self)
    Log.Info("sky", "the night sky closes")
    CSUIManager.Instance:CloseUI(SCREEN)
  end
  return o
end

return StarsInit
