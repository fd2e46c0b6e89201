-- The framework of the sample app's scripts, required once by the script host when the
-- environment starts (before any package). It sets up what every package uses (classes, routines
-- on the game clock, the log, the game-server messages) and the host's per-frame entry points.
Class = require("FrameWork/Base/Class")
Log = require("FrameWork/Base/Log")
Routine = require("FrameWork/Base/Routine")
Net = require("FrameWork/Base/Net")

-- The host calls these by name; they are looked up once, right after this module ran.
function Update(deltaTime, unscaledDeltaTime)
  Routine.Tick(deltaTime, unscaledDeltaTime)
end

function LateUpdate() end

function FixedUpdate(fixedDeltaTime) end

-- Every game-server message arrives here (the network component's pump, once per frame).
function CSToLuaSendNetMsg(msgId, body, para)
  Net.Dispatch(msgId, body, para)
end

Log.Info("framework", "ready (" .. _VERSION .. ", app " .. Application.version .. ")")
