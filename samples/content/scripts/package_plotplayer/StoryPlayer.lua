-- Opening a book: the story screen (Prefab/StoryUI from the story_ui bundle) for the book, which
-- downloads the book first when it is not on the device.
local BookLoader = require("package_plotplayer/BookLoader")

local StoryPlayer = { pending = nil }
local SCREEN = "Prefab/StoryUI"

function StoryPlayer.IsDownloaded(book) return BookLoader.IsComplete(book) end

function StoryPlayer.Open(book)
  StoryPlayer.pending = book
  CSUIManager.Instance:OpenUI(SCREEN, "story_ui.brelpak", nil)
end

function StoryPlayer.Close()
  CSUIManager.Instance:CloseUI(SCREEN)
end

return StoryPlayer
