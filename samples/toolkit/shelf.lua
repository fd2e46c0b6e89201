-- The UI toolkit on one screen: a shelf of 10,000 books in a recycling list (LoopScrollView makes
-- the few covers that fit and re-binds them as the shelf scrolls), a carousel of chapters that
-- snaps the nearest card to the centre (CenterOnChildTween), a flip-book (UIAnimation) and
-- tweened elements (TweenAlpha, TweenScale, TweenPosition).
--
--   build/release/tools/player/player --window run --time-limit 3600 samples/toolkit/shelf.lua stay
--       shows it in a window: the wheel or a drag scrolls the shelf, dragging the carousel and
--       letting go snaps a card to the centre; closing the window ends the run
--   build/release/tools/player/player --screenshots /tmp/shelf run samples/toolkit/shelf.lua
--       the tour alone (flicks down the shelf, a jump to book 5,000 and to the last row, the
--       carousel dragged off centre and snapping back), a picture whenever the screen changed;
--       exits 0 when every check held
local stay = Runner.args[1] == "stay"
local BOOKS = 10000

local function UI(name, parent, w, h, x, y)
  local go = GameObject.NewUI(name, parent)
  local rt = go.transform
  rt.sizeDelta = Vector2(w, h)
  rt.anchoredPosition = Vector2(x or 0, y or 0)
  return go
end

local function Label(parent, text, size, w, h)
  local t = UI("Label", parent, w, h):AddComponent("Text")
  t.text = text
  t.fontSize = size
  t.alignment = TextAnchor.MiddleCenter
  t.color = Color(1, 1, 1, 1)
  return t
end

-- The colour of book `i`'s cover (and a darker one for its spine).
local function Cover(i)
  local hue = (i * 37 % 360) / 360
  local r = 0.35 + 0.5 * math.abs(math.sin(6.2832 * hue))
  local g = 0.35 + 0.4 * math.abs(math.cos(6.2832 * hue))
  local b = 0.45 + 0.4 * hue
  return Color(r, g, b, 1), Color(r * 0.6, g * 0.6, b * 0.6, 1)
end

-- The screen: a canvas over the whole 1080 x 1920 screen and the event system.
local canvas = GameObject.NewUI("ToolkitCanvas")
canvas:AddComponent("Canvas")
canvas:AddComponent("GraphicRaycaster")
if EventSystem.current == nil then GameObject.New("EventSystem"):AddComponent("EventSystem") end
local root = canvas.transform
UI("Background", root, 1080, 1920):AddComponent("Image").color = Color(0.12, 0.13, 0.17, 1)
local title = Label(root, "The Lantern Shelf", 64, 1000, 110)
title.transform.anchoredPosition = Vector2(0, 880)
local counter = Label(root, "", 34, 800, 50)
counter.transform.anchoredPosition = Vector2(60, 810)
counter.color = Color(0.8, 0.82, 0.88, 1)

-- The shelf: three columns of 300 x 260 covers in a 1000 x 1000 viewport.
local view = UI("Shelf", root, 1000, 1000, 0, 230)
view:AddComponent("Image").color = Color(0.09, 0.09, 0.11, 1)
view:AddComponent("RectMask2D")
local scroll = view:AddComponent("ScrollRect")
scroll.horizontal = false
scroll.decelerationRate = 0.2
local content = GameObject.NewUI("Content", view.transform)
local crt = content.transform
crt.anchorMin = Vector2(0, 1); crt.anchorMax = Vector2(1, 1); crt.pivot = Vector2(0, 1)
crt.sizeDelta = Vector2(0, 1000 - 260)
crt.anchoredPosition = Vector2(0, 0)
scroll.content = crt
local shelf = content:AddComponent("LoopScrollView")
shelf.CellSize = Vector2(300, 260)
shelf.SpacingSize = Vector2(35, 24)
shelf.rowcolCount = 3
shelf.initPos = Vector2(32, -272)
shelf.scrollRect = scroll
local made, rebound = 0, 0
local function Fill(item, i)
  local cover, spine = Cover(i)
  local t = item.transform
  item:GetComponent("Image").color = cover
  t:GetChild(0):GetComponent("Image").color = spine
  t:GetChild(1):GetComponent("Text").text = "Book " .. (i + 1)
end
shelf.itemForRowAtIndexPath = function(parent, index)
  local book = GameObject.NewUI("Book", parent.transform)
  local brt = book.transform
  brt.anchorMin = Vector2(0, 1); brt.anchorMax = Vector2(0, 1); brt.pivot = Vector2(0, 0)
  brt.sizeDelta = Vector2(300, 260)
  book:AddComponent("Image")
  local spineRt = GameObject.NewUI("Spine", brt)
  spineRt.transform.anchorMin = Vector2(0, 0); spineRt.transform.anchorMax = Vector2(0, 1)
  spineRt.transform.sizeDelta = Vector2(30, 0); spineRt.transform.anchoredPosition = Vector2(15, 0)
  spineRt:AddComponent("Image")
  Label(brt, "", 40, 260, 60).transform.anchoredPosition = Vector2(15, 0)
  local item = book:AddComponent("ListItemBase")
  item.OnUpdateDataHandler = function(i, it)
    rebound = rebound + 1
    Fill(it, i)
  end
  Fill(item, index)
  made = made + 1
  return item
end
local ready = false
shelf:InitScrollView(BOOKS, function() ready = true end)

-- The carousel: six chapter cards in a row that snaps the nearest one to the centre.
local strip = UI("Carousel", root, 1080, 520, 0, -560)
strip:AddComponent("Image").color = Color(0.09, 0.09, 0.11, 1)
strip:AddComponent("RectMask2D")
local cscroll = strip:AddComponent("ScrollRect")
cscroll.vertical = false
cscroll.inertia = false
local cards = GameObject.NewUI("Cards", strip.transform)
cards.transform.sizeDelta = Vector2(1080, 520)
cscroll.content = cards.transform
local row = cards:AddComponent("HorizontalLayoutGroup")
row.spacing = 40
row.childAlignment = TextAnchor.MiddleLeft
row.childControlWidth = false; row.childControlHeight = false
row.childForceExpandWidth = false; row.childForceExpandHeight = false
local colours = { Color(0.85, 0.33, 0.3, 1), Color(0.95, 0.65, 0.25, 1), Color(0.35, 0.7, 0.45, 1),
                  Color(0.3, 0.55, 0.85, 1), Color(0.6, 0.4, 0.8, 1), Color(0.85, 0.45, 0.65, 1) }
for i = 1, #colours do
  local card = UI("Card" .. i, cards.transform, 320, 440)
  card:AddComponent("Image").color = colours[i]
  Label(card.transform, "Chapter " .. i, 44, 300, 80)
end
local carousel = strip:AddComponent("CenterOnChildTween")
carousel.UnCenterScale = 0.8
carousel.ToCenterTime = 0.35

-- The flip-book: eight pictures of a lantern's flame drawn into one sheet.
local side, n = 32, 8
local sheet = Texture2D.New(side * n, side)
for f = 0, n - 1 do
  local sway = 3 * math.sin(6.2832 * f / n)
  local tall = 9 + 2 * math.cos(6.2832 * f / n)
  for y = 0, side - 1 do
    for x = 0, side - 1 do
      local c = Color(0.16, 0.15, 0.2, 1)
      if y < 6 and x >= 10 and x < 22 then c = Color(0.45, 0.32, 0.2, 1) end
      local dx, dy = (x - 16 - sway * (y - 8) / 16) / 5, (y - 8) / tall
      if y >= 7 and dx * dx + dy * dy < 1 then
        c = dx * dx + dy * dy < 0.35 and Color(1, 0.92, 0.55, 1) or Color(0.95, 0.5, 0.15, 1)
      end
      sheet:SetPixel(side * f + x, y, c)
    end
  end
end
sheet:Apply(false)
local frames = {}
for f = 0, n - 1 do frames[#frames + 1] = Sprite.Create(sheet, Rect(side * f, 0, side, side), Vector2(0.5, 0.5)) end
local lantern = UI("Lantern", root, 160, 160, -420, 860)
lantern:AddComponent("Image")
local flame = lantern:AddComponent("UIAnimation")
flame.sprite_frame = frames
flame.duration = 0.09
flame:PlayLoop()

-- The tweens: the title fades in, the counter slides up, the lantern breathes for ever.
local fade = title.gameObject:AddComponent("TweenAlpha")
fade.from = 0; fade.to = 1; fade.duration = 0.8
fade:PlayForward()
local slide = counter.gameObject:AddComponent("TweenPosition")
slide.from = Vector3(60, 760, 0); slide.to = Vector3(60, 810, 0); slide.duration = 0.6
slide:PlayForward()
local breathe = lantern:AddComponent("TweenScale")
breathe.from = Vector3(1, 1, 1); breathe.to = Vector3(1.15, 1.15, 1); breathe.duration = 0.7
breathe.loop = -1; breathe.loopType = 1
breathe:PlayForward()

local function FirstShown()
  local shown = shelf:GetOverlapDraw()
  return shown[1] and shown[1].Index or -1
end
-- Every frame: which books the shelf shows.
function Update()
  local first = FirstShown()
  counter.text = string.format("books %d-%d of %d, %d covers made", first + 1, math.min(first + 12, BOOKS), BOOKS, made)
end

coroutine.yield() -- the layout settles: the cards have their places, the shelf its items
carousel:Init()
carousel:CenterOn(2)
assert(Runner.WaitUntil(function() return ready end, 5), "the shelf did not report its items")


-- The tour: flicks down the shelf (the scroll view glides and slows down).
local budget = made
for _ = 1, 3 do
  scroll.velocity = Vector2(0, 4500)
  Runner.Wait(0.6)
end
assert(FirstShown() > 20, "the flicks did not scroll the shelf: " .. FirstShown())
shelf:LocateRenderItemAtIndex(4999, 0)
Runner.Wait(0.3)
assert(FirstShown() >= 4995 and FirstShown() <= 5001, "no jump to book 5,000: " .. FirstShown())
scroll.velocity = Vector2(0, -3000)
Runner.Wait(0.5)
shelf:LocateRenderItemAtIndex(BOOKS - 1, 0) -- a few rows before the end; a flick reaches it
Runner.Wait(0.3)
scroll.velocity = Vector2(0, 3000)
Runner.Wait(0.8)
local shown = shelf:GetOverlapDraw()
assert(shown[#shown].Index == BOOKS - 1, "the last book is not shown: " .. shown[#shown].Index)
assert(made == budget, "covers were made while scrolling: " .. made .. " after " .. budget)

-- The carousel dragged 1.7 cards to the left and let go: card 4 (the nearest) comes to the centre.
carousel:OnBeginDrag()
local x = cards.transform.anchoredPosition.x
for i = 1, 20 do
  cards.transform.anchoredPosition = Vector2(x - 620 * i / 20, 0)
  carousel:OnDrag()
  coroutine.yield()
end
carousel:OnEndDrag()
Runner.Wait(0.6)
local centred = carousel.CurCenterChildItem
assert(centred and centred.name == "Card4", "the carousel centred " .. (centred and centred.name or "nothing"))
assert(flame.is_playing, "the flip-book stopped")
print(string.format("toolkit: %d books on the shelf, %d covers made, %d re-bound; the carousel centred %s",
                    BOOKS, made, rebound, centred.name))

if stay then
  while true do coroutine.yield() end -- until the window is closed
end
return 0
