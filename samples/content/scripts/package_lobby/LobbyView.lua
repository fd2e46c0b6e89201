-- The lobby (Prefab/LobbyUI): the catalogue's featured books in a carousel, the tags, every book
-- in a list, the game server's greeting, the night-sky module (downloaded on demand) and the
-- bonus-star offer. A LuaComponent builds one per screen.
local W = require("package_share/Widgets")
local Catalogue = require("package_share/Catalogue")
local GameLink = require("package_share/GameLink")
local Signal = require("package_share/Signal")
local Promo = require("package_share/Promo")

local LobbyView = Class()
local SKY_MODULE = 2
local CELL_HEIGHT, CELL_GAP = 250, 22

function LobbyView:Awake()
  local root = self.gameObject
  self.root = root
  W.SetSprite(root, "Background", W.Sprite("bg/lobby.png", "lobby_texture"))
  W.SetSprite(root, "Bottom/NightSky/Icon", W.Sprite("icons/stars.png", "lobby_texture"))
  W.SetSprite(root, "Bottom/Bonus/Icon", W.Sprite("icons/gift.png", "lobby_texture"))
  W.OnClick(root, "Bottom/NightSky", function() self:OpenNightSky() end)
  W.OnClick(root, "Bottom/Bonus", function() Promo.OfferBonusStar() end)
  self.templates = {
    card = W.Child(root, "Templates/FeaturedCard"),
    tag = W.Child(root, "Templates/TagButton"),
    cell = W.Child(root, "Templates/BookCell"),
  }
  self.featured = W.Child(root, "Featured/Viewport/Content")
  self.tags = W.Child(root, "Tags")
  self.list = W.Child(root, "Books/Viewport/Content")

  Signal.On("catalogue", self, function() self:Fill() end)
  Signal.On("greeting", self, function(text) self:ShowGreeting(text) end)
  Signal.On("stars", self, function(n) self:ShowStars(n) end)
  Signal.On("book_state", self, function() self:FillList() end)
  GameEvent.RegisterEvent("lobby", GameEventType.Res_UpdateProgress, function(progress, id)
    if id == SKY_MODULE then self:ShowSkyProgress(progress) end
  end)
  GameEvent.RegisterEvent("lobby", GameEventType.Res_EndUpdate, function(id)
    if id == SKY_MODULE then
      Log.Info("lobby", "the night sky is downloaded")
      self:OpenNightSky()
    end
  end)

  self:ShowGreeting(GameLink.greeting)
  self:ShowStars(Promo.Stars())
  self:ShowSkyStatus()
  if Catalogue.ready then self:Fill() end
  Promo.LobbyOpened()
end

function LobbyView:OnDestroy()
  Signal.Off(self)
  GameEvent.RemoveEvent("lobby")
end

-- Back from another module: the lobby scene is loaded again (the lobby stayed under the
-- module's screen all along).
function LobbyView:OnLevelWasLoaded()
  if MoudleManager.currentMoudle == 1 then
    self:ShowSkyStatus()
    Log.Info("lobby", "back in the lobby")
  end
end

function LobbyView:ShowGreeting(text)
  if text then
    W.SetText(self.root, "Greeting", "\u{201C}" .. text .. "\u{201D}")
  elseif GameLink.state == "failed" or GameLink.state == "none" then
    W.SetText(self.root, "Greeting", "The reading room is closed tonight.")
  end
end

function LobbyView:ShowStars(n)
  W.SetText(self.root, "Stars", n == 1 and "1 star" or (tostring(n) .. " stars"))
end

function LobbyView:Fill()
  self:FillFeatured()
  self:FillTags()
  self:FillList()
  Log.Info("lobby", "shows " .. #Catalogue.books .. " books, " .. #Catalogue.Featured() .. " featured")
end

function LobbyView:FillFeatured()
  W.ClearChildren(self.featured)
  for _, book in ipairs(Catalogue.Featured()) do
    local card = W.Clone(self.templates.card, self.featured, "Featured_" .. book.id)
    W.SetText(card, "Title", book.title)
    W.SetRemoteImage(card, "Cover", book.cover)
    W.OnClick(card, nil, function() self:OpenBook(book) end)
  end
end

function LobbyView:FillTags()
  W.ClearChildren(self.tags)
  local function add(id, name)
    local b = W.Clone(self.templates.tag, self.tags, "Tag_" .. (id or "all"))
    W.SetText(b, "Label", name)
    W.OnClick(b, nil, function()
      self.tag = id
      self:FillList()
    end)
  end
  add(nil, "All")
  for _, t in ipairs(Catalogue.tags) do add(t.id, t.name) end
end

function LobbyView:FillList()
  if not Catalogue.ready then return end
  local Story = require("package_plotplayer/StoryPlayer")
  W.ClearChildren(self.list)
  local books = Catalogue.WithTag(self.tag)
  for i, book in ipairs(books) do
    local cell = W.Clone(self.templates.cell, self.list, "Book_" .. book.id)
    cell:GetComponent("RectTransform").anchoredPosition = Vector2(0, -(i - 1) * (CELL_HEIGHT + CELL_GAP) - 10)
    W.SetText(cell, "Title", book.title)
    W.SetText(cell, "Blurb", book.blurb .. "\n" .. table.concat(Catalogue.TagNames(book), " \u{00B7} "))
    W.SetText(cell, "State", Story.IsDownloaded(book) and "<color=#3a8a4a>Ready to read</color>"
      or ("Download and read \u{00B7} " .. book.size))
    W.SetRemoteImage(cell, "Cover", book.cover)
    W.OnClick(cell, nil, function() self:OpenBook(book) end)
  end
  local size = self.list:GetComponent("RectTransform").sizeDelta
  self.list:GetComponent("RectTransform").sizeDelta = Vector2(size.x, #books * (CELL_HEIGHT + CELL_GAP) + 20)
end

function LobbyView:OpenBook(book)
  Log.Info("lobby", "opens \"" .. book.title .. "\"")
  require("package_plotplayer/StoryPlayer").Open(book)
end

-- The night sky is module 2: opened when it is on the device, downloaded first when it is not.
function LobbyView:ShowSkyStatus()
  local status = ResUpdateManager.Instance:GetDownLoadStatus(SKY_MODULE)
  W.SetText(self.root, "Bottom/NightSky/Status",
    status == 0 and "tap to look up" or status == 2 and "downloading..." or "to download")
end

function LobbyView:ShowSkyProgress(progress)
  -- The module downloads report 0.8 + 0.1 x the share downloaded.
  local share = math.max(0, math.min(1, (progress - 0.8) / 0.1))
  W.SetText(self.root, "Bottom/NightSky/Status", string.format("downloading %d%%", math.floor(share * 100)))
end

function LobbyView:OpenNightSky()
  if ResUpdateManager.Instance:GetDownLoadStatus(SKY_MODULE) == 2 then return end
  MoudleManager.LoadIntoMoudle(SKY_MODULE)
  if MoudleManager.currentMoudle == SKY_MODULE then
    Log.Info("lobby", "opens the night sky")
  else
    Log.Info("lobby", "downloads the night sky first")
    self:ShowSkyStatus()
  end
end

return LobbyView
