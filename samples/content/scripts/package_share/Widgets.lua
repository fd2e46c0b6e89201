-- Small helpers over the engine's UI for the packages' screens: children by path, texts, button
-- taps, pictures from the asset bundles and the image cache, clones of templates, fades.
local W = {}

function W.Child(root, path)
  local t = root.transform:Find(path)
  if not t then
    Log.Warn("ui", "no child " .. path .. " under " .. root.name)
    return nil
  end
  return t.gameObject
end

function W.Component(root, path, typeName)
  local go = path and W.Child(root, path) or root
  return go and go:GetComponent(typeName)
end

function W.SetText(root, path, text)
  local t = W.Component(root, path, "Text")
  if t then t.text = text end
end

function W.OnClick(root, path, fn)
  local b = W.Component(root, path, "Button")
  if b then
    b.onClick:RemoveAllListeners()
    b.onClick:AddListener(fn)
  end
end

function W.Show(root, path, on)
  local go = path and W.Child(root, path) or root
  if go then go:SetActive(on) end
end

-- A sprite from an asset bundle of the open modules ("bg/lobby.png" in "lobby_texture").
function W.Sprite(path, bundle)
  local s = ResouseManager.LoadSpriteForBundle(path, bundle .. ".brelpak")
  if not s then Log.Warn("ui", "no picture " .. path .. " in " .. bundle) end
  return s
end

function W.SetSprite(root, path, sprite)
  local img = W.Component(root, path, "Image")
  if img and sprite then
    img.sprite = sprite
    img.color = Color(1, 1, 1, 1)
  end
end

-- A picture of the content server ("/upload/books/101/cover.png", below GameConfig.CdnResUrl)
-- through the shell's image cache: downloaded once, then read from the cache folder.
function W.SetRemoteImage(root, path, uri)
  local img = W.Component(root, path, "Image")
  if img then GameManager.Instance.AsyncImage:SetAsyncImage(uri, img) end
end

-- A copy of a template object under `parent`, active, named `name`.
function W.Clone(template, parent, name)
  local go = Object.Instantiate(template, parent.transform)
  go.name = name or template.name
  go:SetActive(true)
  return go
end

function W.ClearChildren(parent)
  local t = parent.transform
  for i = t.childCount - 1, 0, -1 do Object.Destroy(t:GetChild(i).gameObject) end
end

-- Fades an object in (a canvas group's alpha from 0 to 1) with the engine's tween engine.
function W.FadeIn(go, seconds)
  local group = go:GetComponent("CanvasGroup") or go:AddComponent("CanvasGroup")
  group.alpha = 0
  return group:DOFade(1, seconds or 0.3)
end

return W
