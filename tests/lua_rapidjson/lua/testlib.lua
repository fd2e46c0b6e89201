-- Assertions shared by the case files. Each case file returns a list of { name, function }.
local M = {}

local function show(v)
  if type(v) == "string" then return string.format("%q", v) end
  if math.type(v) == "float" then return string.format("%.17g (float)", v) end
  return tostring(v)
end
M.show = show

-- Deep comparison of plain data; numbers must also agree on integer/float.
local function same(a, b, path)
  path = path or "value"
  if type(a) ~= type(b) then
    return false, string.format("%s: expected %s, got %s", path, show(b), show(a))
  end
  if type(a) == "number" then
    if math.type(a) ~= math.type(b) or (a ~= b and not (a ~= a and b ~= b)) then
      return false, string.format("%s: expected %s, got %s", path, show(b), show(a))
    end
    return true
  end
  if type(a) ~= "table" then
    if a ~= b then return false, string.format("%s: expected %s, got %s", path, show(b), show(a)) end
    return true
  end
  for k, v in pairs(b) do
    local ok, why = same(a[k], v, path .. "[" .. show(k) .. "]")
    if not ok then return false, why end
  end
  for k in pairs(a) do
    if b[k] == nil then return false, string.format("%s: unexpected key %s", path, show(k)) end
  end
  return true
end

function M.same(actual, expected, what)
  local ok, why = same(actual, expected)
  if not ok then error((what and (what .. ": ") or "") .. why, 2) end
end

function M.eq(actual, expected, what)
  if actual ~= expected or math.type(actual) ~= math.type(expected) then
    error(string.format("%sexpected %s, got %s", what and (what .. ": ") or "", show(expected), show(actual)), 2)
  end
end

function M.truthy(v, what)
  if not v then error((what or "expected a true value") .. ", got " .. show(v), 2) end
end

function M.contains(text, fragment, what)
  if type(text) ~= "string" or not string.find(text, fragment, 1, true) then
    error(string.format("%sexpected text containing %q, got %s", what and (what .. ": ") or "", fragment,
      show(text)), 2)
  end
end

-- fn must raise; the message must contain `fragment` when given.
function M.raises(fn, fragment, what)
  local ok, err = pcall(fn)
  if ok then error((what and (what .. ": ") or "") .. "expected an error", 2) end
  if fragment and not string.find(tostring(err), fragment, 1, true) then
    error(string.format("%sexpected error containing %q, got %s", what and (what .. ": ") or "", fragment,
      show(err)), 2)
  end
  return err
end

function M.read(path)
  local f = assert(io.open(path, "rb"))
  local s = f:read("a")
  f:close()
  return s
end

function M.write(path, text)
  local f = assert(io.open(path, "wb"))
  f:write(text)
  f:close()
end

-- A fresh path inside the test's temporary folder.
local counter = 0
function M.tmp(name)
  counter = counter + 1
  return string.format("%s/%d-%s", TMPDIR, counter, name)
end

return M
