-- The SDK's start and quick login against the dev server, from the player:
--   devserver --port 8091 --sdk samples/sdk &
--   player run samples/sdk/quick_login.lua
-- Prints the configuration answer, the signed-in account (masked), the support count and the
-- agreement status; the dev server's switches (README.md) change what each step hears.
local hub = GameManager.Instance
hub:Init()
local config
GameEvent.RegisterEvent("quick_login", 20002, function(conf) config = "fresh: " .. conf:GetName() end)
GameEvent.RegisterEvent("quick_login", 20001, function(backup)
  config = "cached copy" .. (backup.appconf and "" or " (none)")
end)
local login
GameEvent.RegisterEvent("quick_login", 20007, function(session) login = session:ToString() end)
GameEvent.RegisterEvent("quick_login", 20008, function(err) login = "failed: " .. err:GetCode() end)
local unread
GameEvent.RegisterEvent("quick_login", 7009, function(n) unread = n end)

hub:InitPemvoSDK(function() PemvoSDKMgr.Instance:InitSDK() end)
assert(Runner.WaitUntil(function() return config ~= nil end, 15), "no configuration answer")
print("configuration: " .. config)
PemvoSDKListener.Instance:QuickLoginWith(PemvoSDKMgr.Instance:GetTavrin())
assert(Runner.WaitUntil(function() return login ~= nil end, 15), "no login answer")
print("quick login: " .. login .. " (QuickLoginSuc " .. tostring(PemvoSDKConfig.QuickLoginSuc) .. ")")
PemvoSDKMgr.Instance:SDKInitVusk()
Runner.WaitUntil(function() return unread ~= nil end, 5)
print("support: " .. tostring(unread) .. " unread")
local status
PemvoSDKMgr.Instance:GetTavrin():GetPreparedAgreementSigning():RequestStatus(function(err, s)
  status = err and ("error " .. err:GetCode()) or s:ToString()
end)
Runner.WaitUntil(function() return status ~= nil end, 5)
print("agreements: " .. tostring(status))
