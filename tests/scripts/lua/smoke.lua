-- Touches every class the shell binds for scripts, at least one static call or one instance member
-- each, checked with assert. A class that failed to register (RegisterShellBindings logs and goes
-- on) fails here. Bound globals this file does not know are listed at the end, so new bindings
-- get a line here.
local checked = {}
local function check(name, fn)
  assert(_G[name] ~= nil, name .. " is not bound")
  local ok, err = xpcall(fn, debug.traceback)
  assert(ok, name .. ": " .. tostring(err))
  checked[name] = true
end

local go = GameObject.New("Smoke")
local child = GameObject.New("Child")

-- Engine types --------------------------------------------------------------------------------
check("Object", function()
  assert(go.name == "Smoke" and math.type(go:GetInstanceID()) == "integer")
  local tmp = GameObject.New("Tmp")
  Object.DestroyImmediate(tmp)
  assert(IsNull(tmp) and not IsNull(go))
end)
check("GameObject", function()
  assert(GameObject.Find("Smoke") == go)
  go:SetActive(false)
  assert(not go.activeSelf)
  go:SetActive(true)
  assert(go.activeInHierarchy)
end)
check("Transform", function()
  child.transform:SetParent(go.transform, false)
  assert(go.transform.childCount == 1 and go.transform:GetChild(0) == child.transform)
  go.transform.localPosition = Vector3(1, 2, 3)
  assert(child.transform.position == Vector3(1, 2, 3))
  assert(go.transform:Find("Child") == child.transform)
end)
check("Component", function()
  assert(go.transform.gameObject == go and go:GetComponent("Transform") == go.transform)
end)
check("Behaviour", function()
  local c = go:AddComponent("Collider")
  assert(go:GetComponent("Behaviour") == c and c.enabled)
  c.enabled = false
  assert(not c.enabled)
end)
check("Collider", function()
  local c = go:GetComponent("Collider")
  c.isTrigger = true
  assert(c.isTrigger)
end)
check("EngineEvents", function()
  assert(EngineEvents.RaisePointerDown(go) ~= nil)
end)
check("Time", function()
  assert(Time.frameCount >= 0 and Time.deltaTime >= 0 and Time.fixedDeltaTime > 0)
  local before = Time.frameCount
  coroutine.yield()
  assert(Time.frameCount == before + 1)
end)
check("Application", function()
  assert(Application.platform == RuntimePlatform.Android and Application.isPlaying)
  assert(#Application.persistentDataPath > 0)
end)
check("RuntimePlatform", function() assert(RuntimePlatform.Android ~= RuntimePlatform.IPhonePlayer) end)
check("NetworkReachability", function() assert(NetworkReachability.NotReachable == 0) end)
check("Debug", function() Debug.Log("smoke", 1, true); Debug.LogWarning("smoke warning") end)
check("Vector2", function() assert(Vector2(3, 4).magnitude == 5) end)
check("Vector3", function() assert(Vector3.Cross(Vector3(1, 0, 0), Vector3(0, 1, 0)) == Vector3(0, 0, 1)) end)
check("Vector4", function() assert(Vector4.Dot(Vector4(1, 2, 3, 4), Vector4(1, 1, 1, 1)) == 10) end)
check("Quaternion", function()
  local v = Quaternion.Euler(0, 90, 0) * Vector3(0, 0, 1)
  assert(math.abs(v.x - 1) < 1e-5 and math.abs(v.z) < 1e-5)
end)
check("Color", function() assert(Color.Lerp(Color(0, 0, 0, 1), Color(1, 1, 1, 1), 0.5).r == 0.5) end)
check("Rect", function() assert(Rect(0, 0, 2, 2):Contains(Vector2(1, 1))) end)
check("PlayerPrefs", function()
  PlayerPrefs.SetInt("smoke.int", 42)
  PlayerPrefs.SetString("smoke.text", "héllo")
  assert(PlayerPrefs.GetInt("smoke.int") == 42 and PlayerPrefs.GetString("smoke.text") == "héllo")
  assert(PlayerPrefs.GetInt("smoke.none", 7) == 7)
  PlayerPrefs.DeleteKey("smoke.int")
  assert(not PlayerPrefs.HasKey("smoke.int"))
  PlayerPrefs.Save()
end)
check("TextAsset", function()
  local t = TextAsset.New("note", "a\0b")
  assert(t.text == "a\0b" and t.dataSize == 3 and t.name == "note")
end)
check("Texture2D", function()
  local t = Texture2D.New(2, 3)
  t:SetPixel(1, 2, Color(0, 0, 1, 1))
  assert(t.width == 2 and t.height == 3 and t:GetPixel(1, 2) == Color(0, 0, 1, 1))
  local back = Texture2D.New(1, 1)
  assert(back:LoadImage(t:EncodeToPNG()) and back.width == 2 and back:GetPixel(1, 2) == Color(0, 0, 1, 1))
end)
check("TextureFormat", function() assert(Texture2D.New(1, 1, TextureFormat.RGB24).format == TextureFormat.RGB24) end)
check("Sprite", function()
  local s = Sprite.Create(Texture2D.New(4, 4), Rect(0, 0, 4, 2))
  assert(s.rect.height == 2 and s.texture.width == 4)
end)
check("AudioClip", function()
  -- A clip comes from downloads or bundles; the class table is there for the values they give.
  assert(getmetatable(AudioClip) ~= nil or type(AudioClip) == "table")
  assert(Resources.Load("no/such/clip", "AudioClip") == nil)
end)
check("AudioType", function() assert(AudioType.WAV == 20 and AudioType.MPEG == 13) end)
check("Resources", function() assert(Resources.Load("no/such/asset") == nil) end)
check("AssetBundle", function() assert(AssetBundle.LoadFromFile("/no/such/bundle.brelpak") == nil) end)
check("SceneManager", function() assert(type(SceneManager.activeSceneName) == "string") end)
check("WebRequest", function()
  local r = WebRequest.Get("http://127.0.0.1:1/x")
  r:SetRequestHeader("X-A", "b")
  assert(r:GetRequestHeader("X-A") == "b" and not r.isDone and r.method == "GET")
end)
check("DownloadHandler", function() assert(WebRequest.Get("http://127.0.0.1:1/").downloadHandler.text == "") end)
check("MultipartFormSection", function()
  local s = MultipartFormSection.File("f", "\1\2", "f.bin")
  assert(s.name == "f" and s.data == "\1\2" and s.fileName == "f.bin")
end)

-- App base and utilities ----------------------------------------------------------------------
check("GameEvent", function()
  local got
  GameEvent.RegisterEvent("smoke", GameEventType.G_Base, function(a, b) got = { a, b } end)
  GameEvent.SendEvent(GameEventType.G_Base, { "x", 2 })
  GameEvent.RemoveEvent("smoke")
  GameEvent.SendEvent(GameEventType.G_Base, { "y" })
  assert(got[1] == "x" and got[2] == 2)
end)
check("GameEventType", function() assert(GameEventType.G_NetStatus == 10 and GameEventType.SDKInit_ConfigSucc == 20002) end)
check("AppConfig", function()
  AppConfig.LuaBundleMode = false
  assert(AppConfig.LuaBundleMode == false and type(AppConfig.DataPath) == "string")
end)
check("GameConfig", function()
  GameConfig.CdnResUrl = "http://cdn.example"
  assert(GameConfig.CdnResUrl == "http://cdn.example")
end)
check("NetType", function() assert(NetType.net_Test_In == 0 and NetType.net_Test_ZX == 7) end)
check("Util", function()
  assert(Util.md5("abc") == "900150983cd24fb0d6963f7d28e17f72")
  assert(not pcall(Util.GetFileText, "/no/such/file"), "reading a missing file raises")
  assert(Util.SwapInt16(0x0102) == 0x0201)
end)
check("DateTime", function()
  local d = DateTime.FromWallSeconds(0)
  assert(d.year == 1970 and d.month == 1 and d.day == 1)
end)
check("GameHelpUtil", function()
  assert(GameHelpUtil.GetMD5HashFromString("abc") == "900150983cd24fb0d6963f7d28e17f72")
  assert(GameHelpUtil.IsWebUrl("http://a/b") and not GameHelpUtil.IsWebUrl("a/b"))
end)

-- Script host ---------------------------------------------------------------------------------
check("LuaManager", function()
  local m = LuaManager.Instance
  assert(m ~= nil)
  local r = m:SafeDoString("return 1 + 1, 'two'")
  assert(r[1] == 2 and r[2] == "two")
  assert(m:SafeDoString("error('smoke: an expected failure')") == nil)
end)
check("LuaFileManager", function()
  local f = LuaFileManager.Instance
  assert(f ~= nil and type(f.beZip) == "boolean")
  assert(f:FindFile("no/such/module") == nil or f:FindFile("no/such/module") == "")
end)
check("LuaComponent", function()
  local built
  package.preload["SmokeComponent"] = function()
    return { New = function() local o = {}; function o:Awake(args) built = args end; return o end }
  end
  local obj = LuaComponent.AddLuaComponent(go, "SmokeComponent")
  assert(obj ~= nil and obj.gameObject == go, "no script object")
  assert(LuaComponent.GetLuaComponent(go, "SmokeComponent") == obj)
  assert(built ~= nil, "Awake was not forwarded")
  checked.ObjectArray = built.Length == 2 and built[1] == go
  assert(checked.ObjectArray, "Awake's arguments")
  assert(LuaComponent.NormalizeName("a/b/c.lua") == LuaComponent.NormalizeName("a.b.c"))
end)
check("ResouseManager", function() assert(ResouseManager.LoadAsset("no/such/asset", "") == nil) end)
check("ResObjectArray", function()
  local a = ResObjectArray()
  assert(a:Contains("no_such_bundle") == false)
end)
check("ResObject", function() assert(ResObject.FromFile("/no/such/bundle.brelpak").Bundle == nil) end)
check("PoolInflationType", function() assert(PoolInflationType.INCREMENT ~= PoolInflationType.DOUBLE) end)
check("LoopScrollResourceManager", function()
  local m = assert(LoopScrollResourceManager.Instance, "no pool manager")
  local tpl = GameObject.New("PoolTemplate")
  m:InitPool(tpl, 2, PoolInflationType.INCREMENT)
  local obj = m:GetObjectFromPool(tpl)
  assert(obj ~= nil and obj ~= tpl)
  local pool = m.poolDict["PoolTemplate"]
  checked.Pool = pool ~= nil and pool.objectsInUse == 1 and pool.availableCount >= 1
  assert(checked.Pool, "the pool's counts")
  local po = obj:GetComponent("PoolObject")
  checked.PoolObject = po ~= nil and po.poolName == "PoolTemplate"
  assert(checked.PoolObject, "the pooled object's PoolObject")
  m:ReturnObjectToPool(obj)
  assert(pool.objectsInUse == 0)
end)
check("ResQueueItem", function()
  local item = ResQueueItem.New(GameEventType.Res_UpdateProgress, { 5, "a" })
  assert(item.eventType == GameEventType.Res_UpdateProgress and item.args[2] == "a")
end)
check("ResDownLoadManager", function()
  local m = assert(ResDownLoadManager.Instance)
  local q = m.NotifyQueue
  checked.GameQueue = true
  q:Clear()
  m:AddNotify(GameEventType.Res_UpdateStatus, { "x" })
  assert(q.Count == 1)
  local item = q:Get()
  assert(item.eventType == GameEventType.Res_UpdateStatus and item.args[1] == "x")
  assert(q:Get() == nil and q.Count == 0)
end)

-- Network -------------------------------------------------------------------------------------
check("ConnectionStatus", function() assert(ConnectionStatus.NONE == 0 and ConnectionStatus.TIMEOUT == 10) end)
check("NetWorkManager", function()
  local frame = NetWorkManager.LuaToBytes(7, "abc")
  assert(#frame == 32 + 3 and frame:sub(33) == "abc")
  assert(NetWorkManager.Instance.simpleClient ~= nil)
end)
check("SimpleClient", function()
  local c = SimpleClient.New()
  assert(c.IsActive == false or c.IsActive == true)
  assert(c:SendMessage("x") == false, "sent without a connection")
end)
check("NetTcpClient", function()
  assert(NetTcpClient.ConnectTimeoutMs == 5000)
  local t = NetWorkManager.Instance.simpleClient.m_TcpClient
  assert(t == nil or t.IsConnected == false)
end)
check("NetComponent", function()
  local n = GameObject.New("Net"):AddComponent("NetComponent")
  assert(n.enabled)
end)

-- Web -----------------------------------------------------------------------------------------
check("WebRequestManager", function()
  local m = go:AddComponent("WebRequestManager")
  assert(WebRequestManager.Instance == m and WebRequestManager.requestTimeoutMs == 5000)
  local got
  m:GetTextureCut(Texture2D.New(4, 4), TextureFormat.RGBA32, 0.5, function(t) got = t end)
  assert(Runner.WaitUntil(function() return got ~= nil end, 5), "GetTextureCut gave nothing")
  assert(got.width == 2)
end)
check("Stopwatch", function()
  local s = WebRequestManager.Instance.stopWatch
  s:Start()
  assert(s.IsRunning)
  s:Stop()
  assert(not s.IsRunning and s.ElapsedMilliseconds >= 0)
end)
check("AsyncImageDownload", function()
  local a = go:AddComponent("AsyncImageDownload")
  coroutine.yield() -- Start sets the cache paths
  assert(a.SavePath == AppConfig.DataPath .. "Android")
  a:SetAsyncImage("", {}) -- an empty path changes nothing
  assert(a:CachePath("/../x.png") == nil)
end)
check("NetHttpPost", function() assert(type(NetHttpPost.HttpSend) == "function") end)
check("HttpPost", function()
  local result, content
  HttpPost.HttpSend("http://127.0.0.1:1/refused", function(r, c) result, content = r, c end)
  assert(result == "error" and #content > 0)
end)
check("YP_SMS_Verify", function()
  assert(not pcall(YP_SMS_Verify.YP_SMS_Send, "http://127.0.0.1:1/refused", "a=1", function() end),
    "a body that cannot be sent raises")
end)

-- App shell -----------------------------------------------------------------------------------
check("GameManager", function()
  assert(GameManager.gameMarName == "GameManager")
  local g = GameManager.Instance
  assert(g.gameManager ~= nil and g.gameManager.name == "GameManager")
  assert(g.sHasInit == false)
end)
check("PemvoSDKComponent", function()
  local g, inited = GameManager.Instance, false
  g:InitPemvoSDK(function() inited = true end)
  local c = g.sdkCompt
  assert(c ~= nil and g.gameManager:GetComponent("PemvoSDKComponent") == c)
  assert(Runner.WaitUntil(function() return inited end, 5) and g.sHasInit, "the SDK start did not complete")
  local ran = false
  c:RunInMainThread(function() ran = true end)
  assert(Runner.WaitUntil(function() return ran end, 5), "the queued action did not run")
end)

-- Globals this file does not know (bound since it was written).
local std = {}
for _, n in ipairs { "_G", "coroutine", "debug", "io", "math", "os", "package", "string", "table", "utf8", "arg",
  "Runner" } do std[n] = true end
local unknown = {}
for k, v in pairs(_G) do
  if not std[k] and not checked[k] and (type(v) == "table" or type(v) == "userdata") then unknown[#unknown + 1] = k end
end
table.sort(unknown)
if #unknown > 0 then Debug.LogWarning("smoke: bound but not checked here: " .. table.concat(unknown, ", ")) end
local n = 0
for _ in pairs(checked) do n = n + 1 end
print("smoke: " .. n .. " classes checked")
return 0
