-- A small class helper: Class(base) returns a class table whose New(...) makes an object and
-- calls its ctor(...). Methods are looked up in the class, then in its base.
local function Class(base)
  local cls = {}
  cls.__index = cls
  if base then setmetatable(cls, { __index = base }) end
  function cls.New(...)
    local o = setmetatable({}, cls)
    if o.ctor then o:ctor(...) end
    return o
  end
  cls.super = base
  return cls
end
return Class
