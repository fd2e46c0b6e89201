-- The game server's greeting: the lobby's connection to the game server (its address is the
-- login-address answer's "loginUrl", "host:port"; a tester's "dev_game_server" setting overrides
-- it), a hello (message 1001) and the server's answer (1002), which the lobby shows.
local Signal = require("package_share/Signal")

local GameLink = { greeting = nil, state = "idle" }
local HELLO, WELCOME = 1001, 1002

local function Address()
  local text = PlayerPrefs.GetString("dev_game_server", "")
  if text == "" then text = GameConfig.LoginURL end
  text = text:gsub("^tcp://", "")
  local host, port = text:match("^([^:/]+):(%d+)$")
  return host, tonumber(port)
end

function GameLink.Start()
  if GameLink.state ~= "idle" then return end
  local host, port = Address()
  if not host then
    GameLink.state = "none"
    Log.Warn("gamelink", "no game server address in \"" .. tostring(GameConfig.LoginURL) .. "\"")
    Signal.Emit("greeting", nil)
    return
  end
  GameLink.state = "connecting"
  Net.On(WELCOME, function(body)
    GameLink.greeting = body
    GameLink.state = "greeted"
    Log.Info("gamelink", "the game server says: " .. body)
    Signal.Emit("greeting", body)
  end)
  Net.OnStatus("gamelink", function(status)
    if status == ConnectionStatus.CONNECTED then
      Net.Send(HELLO, "hello from the Lantern Library, app " .. Application.version)
    elseif status ~= ConnectionStatus.TRY_CONNECTING and GameLink.state == "connecting" then
      GameLink.state = "failed"
      Log.Warn("gamelink", "the game server did not take the connection (status " .. tostring(status) .. ")")
      Signal.Emit("greeting", nil)
    end
  end)
  Net.Connect(host, port)
end

return GameLink
