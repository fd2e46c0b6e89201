-- The game-server connection as the packages use it: one connection through the shell's network
-- manager, status changes from the bus (G_NetStatus), and messages by id.
--
--   Net.Connect(host, port)          Net.OnStatus(owner, fn(status))
--   Net.On(msgId, fn(body, para))    Net.Send(msgId, body) -> true when sent
--   Net.IsConnected()
local Net = {}
local handlers = {}
local statusHandlers = {}
local status = ConnectionStatus.NONE

GameEvent.RegisterEvent("framework_net", GameEventType.G_NetStatus, function(s)
  status = s
  for _, fn in pairs(statusHandlers) do fn(s) end
end)

function Net.Connect(host, port)
  Log.Info("net", "connecting to the game server " .. host .. ":" .. tostring(port))
  NetWorkManager.Connect(host, port)
end

function Net.OnStatus(owner, fn) statusHandlers[owner] = fn end
function Net.On(msgId, fn) handlers[msgId] = fn end
function Net.IsConnected() return status == ConnectionStatus.CONNECTED end
function Net.Send(msgId, body) return NetWorkManager.SendMessage(msgId, body) end

function Net.Dispatch(msgId, body, para)
  local fn = handlers[msgId]
  if fn then
    fn(body, para)
  else
    Log.Warn("net", "no handler for message " .. tostring(msgId))
  end
end

return Net
