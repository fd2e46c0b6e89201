-- A script error ends the run with status 1: at once, or (arg[1] == "later") in a later frame.
if arg[1] == "later" then
  Runner.Wait(0.05)
  coroutine.yield()
end
local t = nil
return t.field
