-- A book's files from the content server, with the shell's book downloader: the book's resource
-- list ("res.json": uri, md5, size, sort_id of every file), the files that are missing or changed
-- prepared and downloaded in sort order, each finished file's MD5 stored under its "uri" (so the
-- next open finds it current), and the downloader's pause after failed retries answered with a
-- resume.
local json = require("rapidjson")

local BookLoader = {}
local LIST_KEY = "book_res_"

local function Downloader()
  local books = BookResDownLoadManager.Instance
  books.baseURL = GameConfig.CdnResUrl
  books:Init()
  return books
end

-- The local path of a book file ("uri" as the resource list names it).
function BookLoader.Path(uri) return AppConfig.DataPath .. AppConfig.OsDir .. uri end

-- Whether every file of the book is on the device (from the resource list of the last download).
function BookLoader.IsComplete(book)
  local list = PlayerPrefs.GetString(LIST_KEY .. book.id, "")
  if list == "" then return false end
  return not Downloader():CheckNeedUpdate(book.id, list, false)
end

local function FetchList(book)
  local text, failure
  WebRequestManager.Instance:Get(GameConfig.CdnResUrl .. book.res, function(request)
    if request.isNetworkError or request.isHttpError then
      failure = tostring(request.error)
    else
      text = request.downloadHandler.text
    end
  end)
  Routine.WaitUntil(function() return text ~= nil or failure ~= nil end)
  if text and type(json.decode(text)) ~= "table" then return nil, "the resource list is not JSON" end
  return text, failure
end

-- Inside a routine: downloads what the book lacks; onProgress(share 0..1, bytes, total). True
-- when the book is complete, false and the reason when not.
function BookLoader.Fetch(book, onProgress)
  local list, failure = FetchList(book)
  if not list then return false, "no resource list: " .. tostring(failure) end
  local books = Downloader()
  if not books:CheckNeedUpdate(book.id, list, true) then
    PlayerPrefs.SetString(LIST_KEY .. book.id, list)
    return true
  end
  local files = #books.DownLoad[book.id].filesItem
  Log.Info("books", "downloads \"" .. book.title .. "\": " .. files .. " files")
  books:StartDownLoad(book.id)
  local ended, errors = false, 0
  while not ended do
    if not Routine.WaitUntil(function() return books:GetQueueCnt() > 0 end, 60) then
      return false, "the downloader went quiet"
    end
    while books:GetQueueCnt() > 0 do
      local note = books:GetCurQueue()
      local id, args = note.eventType, note.args
      if id == GameEventType.Res_ItemUpdateOver then
        PlayerPrefs.SetString(args[1], args[2])
      elseif id == GameEventType.Res_UpdateProgress and args[2] == book.id then
        onProgress(args[1], args[3], args[4])
      elseif id == GameEventType.Res_DownLoadError then
        errors = errors + 1
      elseif id == GameEventType.Res_ManualRecoverDownLoad then
        Log.Warn("books", "the download paused after its retries; resuming")
        books:ResumeDownload()
      elseif id == GameEventType.Res_EndUpdate and args[1] == book.id then
        ended = true
      end
    end
  end
  PlayerPrefs.SetString(LIST_KEY .. book.id, list)
  PlayerPrefs.Save()
  Log.Info("books", "\"" .. book.title .. "\" is on the device (" .. errors .. " failed attempts on the way)")
  return true
end

-- The book's story document, read from the device.
function BookLoader.Story(book)
  local text = Util.GetFileText(BookLoader.Path("/upload/books/" .. book.id .. "/story.json"))
  local story = text and json.decode(text)
  if type(story) ~= "table" or type(story.pages) ~= "table" then return nil end
  return story
end

return BookLoader
