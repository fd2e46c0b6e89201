-- The story screen (Prefab/StoryUI): downloads the book on its first open (the overlay with the
-- cover and a progress bar), then plays its pages: the picture, the text with rich-text colours,
-- a sound clip, the sparkle flip-book on the pages that ask for it, and either the page-turn
-- button or the choices that branch the story. Pages change with a tweened fade and slide.
local W = require("package_share/Widgets")
local Catalogue = require("package_share/Catalogue")
local Signal = require("package_share/Signal")
local Sound = require("package_share/Sound")
local BookLoader = require("package_plotplayer/BookLoader")
local StoryPlayer = require("package_plotplayer/StoryPlayer")

local StoryView = Class()
local FLIP_FRAMES, FLIP_SECONDS = 8, 0.08

function StoryView:Awake()
  local root = self.gameObject
  self.root = root
  self.book = StoryPlayer.pending
  self.page = W.Child(root, "Page")
  self.group = self.page:GetComponent("CanvasGroup")
  W.OnClick(root, "Top/Back", function() self:Close() end)
  W.SetText(root, "Top/BookTitle", self.book.title)
  W.Show(root, "Page", false)
  Routine.Start(function() self:Run() end)
end

function StoryView:OnDestroy()
  self.closed = true
  if self.flip then Routine.Stop(self.flip) end
end

function StoryView:Close()
  Log.Info("story", "back to the library from \"" .. self.book.title .. "\"")
  Signal.Emit("book_state")
  StoryPlayer.Close()
end

function StoryView:Run()
  if not BookLoader.IsComplete(self.book) then
    W.Show(self.root, "Download", true)
    W.SetRemoteImage(self.root, "Download/Cover", self.book.cover)
    W.SetText(self.root, "Download/Label", "Fetching \u{201C}" .. self.book.title .. "\u{201D}...")
    local bar = W.Component(self.root, "Download/Bar", "Image")
    local ok, why = BookLoader.Fetch(self.book, function(share)
      bar.fillAmount = share
      W.SetText(self.root, "Download/Percent", math.floor(share * 100 + 0.5) .. "%")
    end)
    if self.closed then return end
    if not ok then
      Log.Error("story", "\"" .. self.book.title .. "\" could not be downloaded: " .. tostring(why))
      W.SetText(self.root, "Download/Label", "The book could not be fetched. Try again later.")
      return
    end
    bar.fillAmount = 1
    W.SetText(self.root, "Download/Percent", "100%")
    Routine.Wait(0.3)
    W.Show(self.root, "Download", false)
  end
  self.story = BookLoader.Story(self.book)
  if not self.story then
    Log.Error("story", "\"" .. self.book.title .. "\" has no readable story document")
    return
  end
  self.count = 0
  W.Show(self.root, "Page", true)
  self:ShowPage(self.story.start)
end

function StoryView:File(name) return BookLoader.Path("/upload/books/" .. self.book.id .. "/" .. name) end

function StoryView:ShowPage(id)
  local page = self.story.pages[id]
  if not page then
    Log.Error("story", "no page " .. tostring(id))
    return
  end
  self.count = self.count + 1
  self.pageId = id
  Log.Info("story", "\"" .. self.book.title .. "\" page " .. id)
  local root = self.root
  -- A fade and a slide from the right (the engine's tween engine).
  self.group.alpha = 0
  local rect = self.page:GetComponent("RectTransform")
  rect.anchoredPosition = Vector2(140, 0)
  self.group:DOFade(1, 0.35)
  rect:DOAnchorPosX(0, 0.35)

  local sprite = Util.GetSpriteByPath(self:File(page.picture))
  W.SetSprite(self.page, "Picture", sprite)
  W.SetText(self.page, "TextPanel/Text", page.text)
  W.SetText(root, "Top/PageNo", tostring(self.count))
  if page.sound then Sound.PlayFile(self:File(page.sound)) end
  self:Sparkle(page.effect == "sparkle")

  W.Show(self.page, "Choices/Choice1", false)
  W.Show(self.page, "Choices/Choice2", false)
  W.Show(self.page, "Choices/Next", false)
  if page.choices then
    for i, choice in ipairs(page.choices) do
      local path = "Choices/Choice" .. i
      W.SetText(self.page, path .. "/Label", choice.text)
      W.OnClick(self.page, path, function()
        Log.Info("story", "the reader chose \u{201C}" .. choice.text .. "\u{201D}")
        self:ShowPage(choice.to)
      end)
      W.Show(self.page, path, true)
    end
  elseif page["end"] then
    W.SetText(self.page, "Choices/Next/Label", "The End \u{00B7} back to the library")
    W.OnClick(self.page, "Choices/Next", function() self:Close() end)
    W.Show(self.page, "Choices/Next", true)
  else
    W.SetText(self.page, "Choices/Next/Label", "Turn the page")
    W.OnClick(self.page, "Choices/Next", function() self:ShowPage(page.next) end)
    W.Show(self.page, "Choices/Next", true)
  end
end

-- The sparkle flip-book: the frames sparkle01..08 of the story_atlas bundle's atlas, in turn.
function StoryView:Sparkle(on)
  if self.flip then Routine.Stop(self.flip) end
  self.flip = nil
  W.Show(self.page, "Sparkle", on)
  if not on then return end
  local image = W.Component(self.page, "Sparkle", "Image")
  local frames = {}
  for i = 1, FLIP_FRAMES do
    frames[i] = ResouseManager.LoadSpriteForAtlas(string.format("sparkle%02d", i), "story_atlas.brelpak")
  end
  self.flip = Routine.Start(function()
    local i = 0
    while not self.closed do
      i = i % FLIP_FRAMES + 1
      if frames[i] then image.sprite = frames[i] end
      Routine.Wait(FLIP_SECONDS)
    end
  end)
end

return StoryView
