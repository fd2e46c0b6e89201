-- Routines: Lua coroutines resumed from the host's per-frame Update on the game clock, so a screen
-- can wait for seconds, for the next frame or for a condition without blocking the frame.
--
--   Routine.Start(fn, ...)        runs fn(...) as a routine; returns a handle for Routine.Stop
--   Routine.Wait(seconds)         (inside a routine) game seconds
--   Routine.NextFrame()           (inside a routine) the next frame
--   Routine.WaitUntil(cond [, timeout])   true once cond() holds, false after timeout seconds
--   Routine.After(seconds, fn)    calls fn once after that many seconds
local Routine = {}
local running = {}
local now = 0

-- Runs a routine until its next wait; false when it ended (or failed, logged).
local function Resume(r, ...)
  local ok, wake = coroutine.resume(r.co, ...)
  if not ok then
    Log.Error("routine", debug.traceback(r.co, wake))
    r.done = true
  elseif coroutine.status(r.co) == "dead" then
    r.done = true
  else
    r.wake = wake
  end
end

function Routine.Start(fn, ...)
  local r = { co = coroutine.create(fn), wake = nil, done = false }
  running[#running + 1] = r
  Resume(r, ...)
  return r
end

function Routine.Stop(r)
  if r then r.done = true end
end

function Routine.Wait(seconds)
  local untilTime = now + (seconds or 0)
  coroutine.yield(function() return now >= untilTime end)
end

function Routine.NextFrame()
  coroutine.yield(function() return true end)
end

function Routine.WaitUntil(cond, timeout)
  local limit = timeout and (now + timeout) or math.huge
  local met = cond()
  while not met and now < limit do
    coroutine.yield(function() return cond() or now >= limit end)
    met = cond()
  end
  return met and true or false
end

function Routine.After(seconds, fn)
  return Routine.Start(function()
    Routine.Wait(seconds)
    fn()
  end)
end

function Routine.Now() return now end

-- From Update: the clock moves, and every routine whose wait is over runs on.
function Routine.Tick(deltaTime)
  now = now + deltaTime
  local list = running
  running = {}
  for _, r in ipairs(list) do
    if not r.done then
      local wake = r.wake
      r.wake = nil
      if wake == nil or wake() then
        Resume(r)
      else
        r.wake = wake
      end
    end
    if not r.done then running[#running + 1] = r end
  end
end

return Routine
