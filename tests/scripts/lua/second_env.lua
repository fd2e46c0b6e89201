-- What used to free the running Lua state: starting the hub's environment from a running script,
-- in the app's world (arg[1] == "world": the hub's LuaManager runs this file) and in the bare one
-- (the runner's LuaManager runs it, so the hub's is refused).
local hub = GameManager.Instance
hub:Init()
local manager = hub.luaMar
assert(manager ~= nil, "Init attached no LuaManager")
manager:InitLuaEnv()
hub:StartGame()
local t = {}
for i = 1, 10000 do t[i] = { i } end
collectgarbage()
coroutine.yield()
assert(#t == 10000)
if arg[1] == "world" then
  assert(manager:GetLuaEnv() == _G, "the hub's manager lost its environment")
else
  assert(manager:GetLuaEnv() == nil, "a second environment was made")
end
return 0
