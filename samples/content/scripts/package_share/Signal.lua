-- A small publish/subscribe helper between the packages' screens (the shell's event bus carries
-- the shell's own events): Signal.On(name, owner, fn), Signal.Off(owner), Signal.Emit(name, ...).
local Signal = {}
local listeners = {}

function Signal.On(name, owner, fn)
  listeners[name] = listeners[name] or {}
  listeners[name][owner] = fn
end

function Signal.Off(owner)
  for _, byOwner in pairs(listeners) do byOwner[owner] = nil end
end

function Signal.Emit(name, ...)
  for owner, fn in pairs(listeners[name] or {}) do
    local ok, err = pcall(fn, ...)
    if not ok then Log.Error("signal", name .. " -> " .. tostring(owner) .. ": " .. tostring(err)) end
  end
end

return Signal
