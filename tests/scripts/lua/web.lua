-- Web requests from a script against the dev server (script_harness --http --content DIR).
-- arg[1]: the server's base URL; arg[2]: the folder it serves files from (the script writes there).
local base = assert(arg[1], "usage: web.lua BASE_URL CONTENT_DIR")
local content = assert(arg[2], "usage: web.lua BASE_URL CONTENT_DIR")
local json = require("rapidjson")

local host = GameObject.New("WebHost")
local web = host:AddComponent("WebRequestManager")
local images = host:AddComponent("AsyncImageDownload")
assert(WebRequestManager.Instance == web)

-- Waits for one callback of `start(done)`; returns what the callback was given.
local function await(what, start)
  local got, results = false, nil
  start(function(...) got, results = true, table.pack(...) end)
  assert(Runner.WaitUntil(function() return got end, 15), what .. ": the callback was not reached")
  return table.unpack(results, 1, results.n)
end
local function echoOf(req)
  assert(not req.isNetworkError and not req.isHttpError, "request failed: " .. tostring(req.error))
  assert(req.responseCode == 200)
  return json.decode(req.downloadHandler.text)
end

-- GET with a header map.
local req = await("Get", function(done) web:Get(base .. "/echo/get?a=1", done, { ["X-Shell-Test"] = "yes" }) end)
local e = echoOf(req)
assert(e.method == "GET" and e.path == "/echo/get" and e.params.a == "1")
assert(e.headers["x-shell-test"] == "yes")
assert(req.isDone and req.url == base .. "/echo/get?a=1")

-- The JSON requests send their body with their method; an empty header table sets nothing.
for _, case in ipairs { { "PostJson", "POST" }, { "PutJson", "PUT" }, { "DeleteJson", "DELETE" } } do
  local op, method = case[1], case[2]
  local body = '{"op":"' .. op .. '","n":[1,2,3]}'
  e = echoOf(await(op, function(done) web[op](web, base .. "/echo/json", body, done, {}) end))
  assert(e.method == method, op .. ": method " .. tostring(e.method))
  assert(e.body == body, op .. ": body " .. tostring(e.body))
  assert(e.headers["expect"] == nil, op .. ": asked for 100-continue")
end

-- A form with a field and a file part.
e = echoOf(await("PostForm", function(done)
  web:PostForm(base .. "/echo/form", {
    MultipartFormSection.Data("name", "value"),
    MultipartFormSection.File("upload", "file\0bytes", "a.bin", "application/octet-stream"),
  }, done)
end))
assert(e.method == "POST" and e.headers["content-type"]:find("multipart/form-data", 1, true))
local parts = {}
for _, p in ipairs(e.files) do parts[p.name] = p end
assert(parts.name and parts.name.content == "value" and parts.name.filename == "")
assert(parts.upload and parts.upload.filename == "a.bin" and parts.upload.content == "file\0bytes")

-- An error status reaches the callback as a finished request with the HTTP-error flag.
req = await("Get 404", function(done) web:Get(base .. "/status/404", done) end)
assert(req.isHttpError and not req.isNetworkError and req.responseCode == 404)

-- The engine's request itself, sent and polled by the script.
local raw = WebRequest.Get(base .. "/echo/raw")
raw:SetRequestHeader("X-Raw", "1")
raw:SendWebRequest()
assert(Runner.WaitUntil(function() return raw.isDone end, 15), "WebRequest did not finish")
e = echoOf(raw)
assert(e.path == "/echo/raw" and e.headers["x-raw"] == "1" and raw.result == "Success")

-- No server: the finished request carries the network-error flag.
req = await("Get refused", function(done) web:Get("http://127.0.0.1:1/refused", done) end)
assert(req.isNetworkError and not req.isHttpError and #req.error > 0)

-- GetTextAsset: the request is released right after the callback returns.
local text
req = await("GetTextAsset", function(done)
  web:GetTextAsset(base .. "/echo/text", function(r) text = r.downloadHandler.text; done(r) end)
end)
assert(json.decode(text).path == "/echo/text")
assert(req.isDisposed, "GetTextAsset did not release the request")

-- GetTexture: a body that is no picture gives no texture.
assert(await("GetTexture", function(done) web:GetTexture(base .. "/echo/notapicture", done) end) == nil)

-- GetTextureCut halves a texture by sampling.
local src = Texture2D.New(4, 2)
src:SetPixel(2, 0, Color(1, 0, 0, 1))
local cut = await("GetTextureCut", function(done) web:GetTextureCut(src, TextureFormat.RGBA32, 0.5, done) end)
assert(cut.width == 2 and cut.height == 1)
assert(cut:GetPixel(1, 0) == Color(1, 0, 0, 1) and cut:GetPixel(0, 0) == Color(0, 0, 0, 0))

-- A picture of the server shown through AsyncImageDownload, then cached as PNG.
local pic = Texture2D.New(3, 5)
pic:SetPixel(0, 0, Color(0, 1, 0, 1))
local f = assert(io.open(content .. "/pic.png", "wb"))
f:write(pic:EncodeToPNG())
f:close()
GameConfig.CdnResUrl = base
local cache = content .. "/cache"
os.remove(cache .. "/pic.png") -- left by an earlier run: this one downloads
images.SavePath = cache
images.LoadPath = "file://" .. cache
local image = { color = Color(0, 0, 0, 0.5) }
images:SetAsyncImage("/pic.png", image)
assert(Runner.WaitUntil(function() return image.sprite ~= nil end, 15), "the picture was not shown")
assert(image.sprite.rect.width == 3 and image.sprite.rect.height == 5)
assert(image.color == Color(1, 1, 1, 1))
local cached = assert(io.open(cache .. "/pic.png", "rb"), "no cache file")
assert(cached:read(8) == "\137PNG\r\n\26\n", "the cache file is no PNG")
cached:close()
assert(images:CachePath("/../escape.png") == nil)

-- Audio: a 16-bit mono WAV of 2000 samples, whole and streamed.
local samples = {}
for i = 1, 2000 do samples[i] = string.pack("<i2", (i * 37) % 20000 - 10000) end
local pcm = table.concat(samples)
local wav = "RIFF" .. string.pack("<I4", 36 + #pcm) .. "WAVE" .. "fmt " ..
    string.pack("<I4I2I2I4I4I2I2", 16, 1, 1, 8000, 16000, 2, 16) .. "data" .. string.pack("<I4", #pcm) .. pcm
f = assert(io.open(content .. "/tone.wav", "wb"))
f:write(wav)
f:close()
local clip = await("GetAudioClip", function(done) web:GetAudioClip(base .. "/tone.wav", AudioType.WAV, done) end)
assert(clip.samples == 2000 and clip.channels == 1 and clip.frequency == 8000)
local streamed = await("GetSteamAudioClip", function(done)
  web:GetSteamAudioClip(base .. "/tone.wav", AudioType.WAV, done)
end)
assert(streamed ~= nil and streamed.frequency == 8000)

-- A callback that raises costs the clip: the manager logs the failure and destroys the clip (and
-- aborts the stream).
for _, op in ipairs { "GetAudioClip", "GetSteamAudioClip" } do
  local held
  web[op](web, base .. "/tone.wav", AudioType.WAV, function(c)
    held = c
    error(op .. ": the callback broke")
  end)
  assert(Runner.WaitUntil(function() return held ~= nil end, 15), op .. ": the callback was not reached")
  coroutine.yield() -- destruction happens at the end of the frame
  assert(IsNull(held), op .. ": the clip of a failing callback was kept")
end

-- The blocking posts: ("success", body) and ("error", ...).
local result, body = await("NetHttpPost", function(done) NetHttpPost.HttpSend(base .. "/echo/nethttp", done) end)
assert(result == "success" and json.decode(body).headers["content-type"] == "text/html;charset=UTF-8")
result, body = await("HttpPost.HttpSend", function(done) HttpPost.HttpSend(base .. "/status/500", done) end)
assert(result == "error" and #body > 0)
result, body = await("SMS_Send", function(done) HttpPost.SMS_Send(base .. "/echo/sms", "phone=1&code=2", done) end)
assert(result == "success" and json.decode(body).body == "phone=1&code=2")
result, body = await("YP_SMS_Send", function(done) YP_SMS_Verify.YP_SMS_Send(base .. "/echo/yp", "", done) end)
assert(result == "success" and json.decode(body).body_size == 0)

-- The fire-and-forget posts reach the server; nobody is told.
local function served()
  local _, b = await("requests", function(done) NetHttpPost.HttpSend(base .. "/__requests", done) end)
  return json.decode(b).count
end
local before = served()
HttpPost.PostString(base .. "/echo/post", "héllo")
HttpPost.PostBytes(base .. "/echo/post", "\1\2\3")
assert(Runner.WaitUntil(function() return served() >= before + 2 end, 15), "the fire-and-forget posts did not arrive")

print("web: every request answered")
return 0
