-- package_plotplayer: the story player (StoryPlayer opens a book, BookLoader downloads it,
-- StoryView plays its pages on Prefab/StoryUI).
local PlotInit = {}

function PlotInit.New()
  Log.Info("story", "package_plotplayer ready")
  return { name = "package_plotplayer" }
end

return PlotInit
