-- The night sky (Prefab/SkyUI): five stars of the Lantern constellation to light with a tap; each
-- one grows and glows (a tween), and when all five shine the constellation's lines appear. The
-- way back returns to the lobby (module 1).
local SkyView = {}
SkyView.__index = SkyView

local STARS = 5

function SkyView.New() return setmetatable({ lit = 0 }, SkyView) end

function SkyView:Awake()
  local root = self.gameObject
  self.root = root
  local bg = ResouseManager.LoadSpriteForBundle("sky.png", "stars_texture.brelpak")
  local image = root.transform:Find("Sky").gameObject:GetComponent("Image")
  if bg then
    image.sprite = bg
    image.color = Color(1, 1, 1, 1)
  end
  local starSprite = ResouseManager.LoadSpriteForBundle("star.png", "stars_texture.brelpak")
  self.stars = {}
  for i = 1, STARS do
    local star = root.transform:Find("Stars/Star" .. i).gameObject
    self.stars[i] = star
    if starSprite then star:GetComponent("Image").sprite = starSprite end
    star:GetComponent("Button").onClick:AddListener(function() self:Light(star) end)
  end
  root.transform:Find("Back").gameObject:GetComponent("Button").onClick:AddListener(function()
    Log.Info("sky", "back to the library")
    MoudleManager.BackToLobby()
  end)
  Log.Info("sky", "shows the sky: tap the five stars of the Lantern")
end

function SkyView:Light(star)
  if star.name:find("_lit") then return end
  star.name = star.name .. "_lit"
  local image = star:GetComponent("Image")
  image.color = Color(1, 0.86, 0.4, 1)
  star.transform:DOScale(Vector3(1.5, 1.5, 1), 0.4)
  local clip = ResouseManager.LoadAudioClipFromRes("star.wav", "stars_texture.brelpak")
  if clip then Log.Info("sound", string.format("plays star.wav (%.2f s)", clip.length)) end
  self.lit = self.lit + 1
  if self.lit == STARS then
    self:DrawLines()
    self.root.transform:Find("Caption").gameObject:GetComponent("Text").text =
      "The Lantern shines: <color=#ffe07a>a fox's light kept in the sky</color>"
    Log.Info("sky", "the Lantern constellation is complete")
  end
end

-- The constellation's lines: a dotted path from star to star, and back to the first.
function SkyView:DrawLines()
  local lines = self.root.transform:Find("Lines").gameObject
  local points = {}
  for i = 1, STARS do
    points[i] = self.stars[i]:GetComponent("RectTransform").anchoredPosition
  end
  for i = 1, STARS do
    local a, b = points[i], points[i % STARS + 1]
    for k = 1, 7 do
      local t = k / 8
      local dot = GameObject.NewUI("Dot", lines.transform)
      local image = dot:AddComponent("Image")
      image.color = Color(1, 0.88, 0.48, 0.85)
      image.raycastTarget = false
      local rect = dot:GetComponent("RectTransform")
      rect.sizeDelta = Vector2(10, 10)
      rect.anchoredPosition = Vector2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t)
    end
  end
  lines:SetActive(true)
end

return SkyView
