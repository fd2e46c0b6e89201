-- The app's world as `player run` builds it before the file runs, with the scripts of
-- tests/scripts/world (arg[1]: "loose" with --loose, "bundles" when they were packed into the data
-- folder). A second start of the environment never replaces the running one.
local mode = assert(arg[1], "usage: world.lua loose|bundles")

-- The framework ran and its Update is called each frame.
assert(FrameworkLoaded == true, "the framework module did not run")
assert(AppConfig.LuaBundleMode == (mode == "bundles"), "LuaBundleMode is " .. tostring(AppConfig.LuaBundleMode))
local ticks = FrameworkTicks
coroutine.yield()
coroutine.yield()
assert(FrameworkTicks >= ticks + 2, "the framework's Update is not called")

-- The hub with its managers, the network manager started, the start component's settings.
local hub = GameManager.Instance
assert(hub.luaMar ~= nil and hub.luaMar == LuaManager.Instance, "the hub's LuaManager runs the file")
assert(hub.gameManager.name == "GameManager")
assert(hub.netCompt ~= nil and hub.gameManager:GetComponent("NetComponent") == hub.netCompt)
assert(hub.AsyncImage ~= nil and WebRequestManager.Instance ~= nil)
assert(NetWorkManager.Instance.simpleClient ~= nil, "the network manager was not started")
assert(Application.targetFrameRate == 60)

-- Modules come from the shell's loader, and from nowhere else (not the working folder).
assert(require("mod.Greeting").text == "hello from mod")
local ok, err = pcall(require, "tests.scripts.lua.status_return")
assert(not ok and err:find("no shell script", 1, true), tostring(err))

-- Starting again leaves the running environment alone.
kept = "alive"
hub:Init()
assert(hub.luaMar == LuaManager.Instance, "a second Init lost the hub's LuaManager")
hub.luaMar:InitLuaEnv()
hub:StartGame()
coroutine.yield()
assert(kept == "alive" and LuaManager.Instance:SafeDoString("return kept")[1] == "alive")
print("world: " .. mode .. " ok")
return 0
