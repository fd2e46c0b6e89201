-- The book catalogue: "app.json" (the books, their covers and resource lists, the featured ones)
-- and "book-tag-list.json" (the tags) from the content server, fetched with the shell's request
-- manager, kept in the settings store under their names like the shell's catalogue loader keeps
-- them, and read from there when the server cannot be reached.
local json = require("rapidjson")
local Signal = require("package_share/Signal")

local Catalogue = { ready = false, books = {}, tags = {}, byId = {} }
local files = { "app.json", "book-tag-list.json" }
local retrySeconds = 5

local function Url(name) return GameConfig.CdnResUrl .. "/upload/book-app/" .. name end

local function Read()
  local app = json.decode(PlayerPrefs.GetString("app.json", ""))
  local tags = json.decode(PlayerPrefs.GetString("book-tag-list.json", ""))
  if type(app) ~= "table" or type(app.books) ~= "table" or type(tags) ~= "table" then return false end
  Catalogue.books, Catalogue.byId = app.books, {}
  for _, b in ipairs(app.books) do Catalogue.byId[b.id] = b end
  Catalogue.tags = tags.tags or {}
  Catalogue.ready = true
  return true
end

-- Fetches both files (again after a failure, every 5 s); Signal "catalogue" when they are in.
function Catalogue.Load()
  if Catalogue.loading then return end
  Catalogue.loading = true
  Routine.Start(function()
    while true do
      local got, failed = {}, nil
      for _, name in ipairs(files) do
        local done = false
        WebRequestManager.Instance:Get(Url(name), function(request)
          if request.isNetworkError or request.isHttpError then
            failed = name .. ": " .. tostring(request.error)
          else
            got[name] = request.downloadHandler.text
          end
          done = true
        end)
        Routine.WaitUntil(function() return done end)
        if failed then break end
      end
      if not failed and json.decode(got["app.json"]) and json.decode(got["book-tag-list.json"]) then
        for name, text in pairs(got) do PlayerPrefs.SetString(name, text) end
        PlayerPrefs.Save()
        break
      end
      Log.Warn("catalogue", "the catalogue did not arrive (" .. tostring(failed or "not JSON") .. "); again in "
        .. retrySeconds .. " s")
      if Read() then Signal.Emit("catalogue") end -- the copy of an earlier run, meanwhile
      Routine.Wait(retrySeconds)
    end
    Catalogue.loading = false
    if Read() then
      Log.Info("catalogue", #Catalogue.books .. " books, " .. #Catalogue.tags .. " tags")
      Signal.Emit("catalogue")
    end
  end)
end

function Catalogue.ResUrl(book) return GameConfig.CdnResUrl .. book.res end

function Catalogue.Featured()
  local out = {}
  for _, b in ipairs(Catalogue.books) do if b.featured then out[#out + 1] = b end end
  return out
end

-- The books with a tag (every book for nil), in catalogue order.
function Catalogue.WithTag(tagId)
  if not tagId then return Catalogue.books end
  local wanted = {}
  for _, t in ipairs(Catalogue.tags) do
    if t.id == tagId then for _, id in ipairs(t.books) do wanted[id] = true end end
  end
  local out = {}
  for _, b in ipairs(Catalogue.books) do if wanted[b.id] then out[#out + 1] = b end end
  return out
end

function Catalogue.TagNames(book)
  local names = {}
  for _, t in ipairs(Catalogue.tags) do
    for _, id in ipairs(t.books) do if id == book.id then names[#names + 1] = t.name end end
  end
  return names
end

return Catalogue
