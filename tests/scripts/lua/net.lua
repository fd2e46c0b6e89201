-- The game-server road from a script: connect, see CONNECTED through G_NetStatus, send messages and
-- receive the answers in CSToLuaSendNetMsg. arg[1]: the game server's port (script_harness --game,
-- which answers 2001 with 2002 "pong" para 7 and echoes other ids).
local port = assert(tonumber(arg[1]), "usage: net.lua GAME_PORT")

local statuses = {}
GameEvent.RegisterEvent("net_test", GameEventType.G_NetStatus, function(status)
  statuses[#statuses + 1] = status
end)
-- The host keeps the handler it found first, so this one stays; a body equal to `failOn` fails.
local received, failOn, failures = {}, nil, 0
function CSToLuaSendNetMsg(msgId, body, para)
  if body == failOn then
    failures = failures + 1
    error("handler failure")
  end
  received[#received + 1] = { id = msgId, body = body, para = para }
end

local function last() return statuses[#statuses] end
NetWorkManager.Connect("127.0.0.1", port)
assert(Runner.WaitUntil(function() return last() == ConnectionStatus.CONNECTED end, 10),
  "no CONNECTED status; seen: " .. table.concat(statuses, ","))
assert(NetWorkManager.Instance.curConnectPort == port)

local big = string.rep("\0\1\2\3", 16384) -- 64 KiB with zero bytes
assert(NetWorkManager.SendMessage(1001, "hello"))
assert(NetWorkManager.Instance:SendMessage(2001, "ping"))
assert(NetWorkManager.SendMessage(1002, big))
assert(NetWorkManager.SendMessage(1003, ""))
assert(NetWorkManager.SendMessage(60002, string.pack("<I4", 50))) -- 50 frames in one write
assert(NetWorkManager.SendMessage(1004, nil) == false, "a nil body is not sent")

assert(Runner.WaitUntil(function() return #received >= 54 end, 10), "answers received: " .. #received)
local function expect(i, id, body, para)
  local r = received[i]
  assert(r.id == id, ("answer %d: id %s, expected %s"):format(i, r.id, id))
  assert(r.body == body, ("answer %d (id %d): body of %d bytes differs"):format(i, id, #r.body))
  assert(r.para == para, ("answer %d: para %s, expected %s"):format(i, r.para, para))
end
expect(1, 1001, "hello", 0)
expect(2, 2002, "pong", 7)
expect(3, 1002, big, 0)
expect(4, 1003, "", 0)
for k = 0, 49 do expect(5 + k, 60002, string.pack("<I4", k), 0) end
Runner.Wait(0.1)
assert(#received == 54, "extra answers: " .. #received)

-- A failing handler is logged and the next message still arrives.
failOn = "boom"
assert(NetWorkManager.SendMessage(1005, "boom"))
assert(NetWorkManager.SendMessage(1006, "after"))
assert(Runner.WaitUntil(function() return #received >= 55 end, 10), "no answer after a failing handler")
expect(55, 1006, "after", 0)
assert(failures == 1)

NetWorkManager.DisConnect()
GameEvent.RemoveEvent("net_test")
print("net: " .. #received .. " answers, statuses " .. table.concat(statuses, ","))
return 0
