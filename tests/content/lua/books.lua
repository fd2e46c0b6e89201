-- A book's road as the content scripts take it, run by the player (`player run books.lua BASE`)
-- against a server of the sample catalogue (tests/content/fixtures/books): the catalogue through
-- BookUpdateManager, the first book's resource list fetched, the book prepared, started and
-- followed through the polled notifications with each file's MD5 stored, and the book current
-- afterwards. Also checks that every script-facing member is there under its name and kind.
local base = assert(arg[1], "usage: books.lua BASE_URL")
local json = require("rapidjson")

local books = BookResDownLoadManager.Instance
assert(books == BookResDownLoadManager.Instance, "BookResDownLoadManager.Instance is not one object")
for _, name in ipairs { "Init", "CheckResNeedUpdate", "CheckNeedUpdate", "AddZipUpdate", "StartDownLoad",
                        "AddDownLoadModule", "GetQueueCnt", "GetCurQueue", "ResumeDownload", "StopDownLoad", "Abort" } do
  assert(type(books[name]) == "function", "BookResDownLoadManager." .. name .. " is not a method")
end
for _, name in ipairs { "DownLoad", "DownLoadId", "baseURL", "isDownLoadInit", "downLoadSavePath", "DownLoadSavePath",
                        "CancleDownLoad", "MaxRetryCount", "CurRetryCount", "PauseDownLoad", "RetryTimeSpace" } do
  local v = books[name]
  assert(v ~= nil and type(v) ~= "function", "BookResDownLoadManager." .. name .. " is not a property")
end
books.CancleDownLoad = true
assert(books.CancleDownLoad == true)
books.CancleDownLoad = false

-- The catalogue: the hub's component, addable by name.
local host = GameObject.New("Books")
local catalogue = host:AddComponent("BookUpdateManager")
assert(BookUpdateManager.Instance == catalogue, "BookUpdateManager.Instance is not the new component")
assert(type(catalogue.Init) == "function" and type(catalogue.configDownLoadUrl) == "string")
GameConfig.CdnResUrl = base
local picture
GameEvent.RegisterEvent("books", GameEventType.Loading_Refresh, function(entry) picture = entry end)
catalogue:Init()
assert(catalogue.configDownLoadUrl == base .. "/upload/book-app/", catalogue.configDownLoadUrl)
assert(Runner.WaitUntil(function() return PlayerPrefs.HasKey("book-tag-list.json") end, 20), "the catalogue was not stored")
local app = json.decode(PlayerPrefs.GetString("app.json"))
assert(json.decode(picture).uri == app.loading.list[1].uri, "the first loading picture was not sent")
assert(#json.decode(PlayerPrefs.GetString("book-tag-list.json")).tags > 0)

-- The first book's resource list.
local book = app.books[1]
local request = WebRequest.Get(base .. book.res)
request:SendWebRequest()
assert(Runner.WaitUntil(function() return request.isDone end, 20), "the resource list did not arrive")
assert(not request.isNetworkError and not request.isHttpError, "the resource list failed: " .. tostring(request.error))
local list = request.downloadHandler.text
local entries = 0
for _ in pairs(json.decode(list)) do entries = entries + 1 end

books.baseURL = base
books:Init()
assert(books.isDownLoadInit)
assert(books:CheckNeedUpdate(book.id, list, false), "a fresh book has nothing to download")
assert(books.DownLoad[book.id] == nil, "CheckNeedUpdate without addtodown prepared the book")
assert(books:CheckNeedUpdate(book.id, list, true))
local prepared = books.DownLoad[book.id]
assert(prepared and #prepared.filesItem == entries, "the book was not prepared")
for i = 2, #prepared.filesItem do
  assert(prepared.filesItem[i - 1].sortid <= prepared.filesItem[i].sortid, "the files are not in sort order")
end
books:StartDownLoad(book.id)

-- Follow it as the scripts do: poll, store each file's MD5 under its "uri", answer a pause.
local stored, ended, over = {}, false, false
while not over do
  assert(Runner.WaitUntil(function() return books:GetQueueCnt() > 0 end, 30), "the downloader went quiet")
  while books:GetQueueCnt() > 0 do
    local note = books:GetCurQueue()
    if note.eventType == 7005 then
      PlayerPrefs.SetString(note.args[1], note.args[2])
      stored[#stored + 1] = note.args[1]
    elseif note.eventType == 7001 then
      assert(note.args[1] > 0 and note.args[1] <= 1 and note.args[2] == book.id)
    elseif note.eventType == 7008 then
      books:ResumeDownload()
    elseif note.eventType == 7003 then
      assert(note.args[1] == book.id)
      ended = true
    elseif note.eventType == 7004 then
      over = true
    end
  end
end
PlayerPrefs.Save()
assert(ended and #stored == entries, "the book did not complete")
for _, uri in ipairs(stored) do
  local f = assert(io.open(books.DownLoadSavePath .. uri, "rb"), "missing " .. uri)
  f:close()
end
assert(not books:CheckNeedUpdate(book.id, list, true), "the downloaded book is not current")
assert(books.DownLoad[book.id] == nil and #books.DownLoadId == 0)
assert(not pcall(function() return books:GetCurQueue() end), "GetCurQueue on an empty queue must raise")
books:StopDownLoad()
assert(not books.isDownLoadInit)
print("books: " .. book.title .. " downloaded, " .. #stored .. " files")
