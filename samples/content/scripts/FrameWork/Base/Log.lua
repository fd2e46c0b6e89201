-- The scripts' log lines: "[tag] text" in the device log, which the player prints and the
-- publisher's log capture forwards.
local Log = {}
function Log.Info(tag, text) Debug.Log("[" .. tag .. "] " .. tostring(text)) end
function Log.Warn(tag, text) Debug.LogWarning("[" .. tag .. "] " .. tostring(text)) end
function Log.Error(tag, text) Debug.LogError("[" .. tag .. "] " .. tostring(text)) end
return Log
