local json = require("rapidjson")
local t = require("testlib")

local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end

-- A small fixed generator, so every run sees the same inputs.
local function generator(seed)
  local state = seed
  return function(n)
    state = (state * 1103515245 + 12345) % 2147483648
    return state % n + 1
  end
end

local SEEDS = {
  '{"books":[{"id":1,"title":"Moon \\u00e9","tags":["a","b"],"price":9.99,"free":false,"cover":null}]}',
  '[1,-2.5e10,"x\\n\\"y",{"a":{"b":[true,null,{}]}},[],[[[]]]]',
  '{"s":"\\ud83d\\ude00","n":123456789012345678901234567890,"e":1e-300}',
}
local ALPHABET = '{}[]:,"\\/ \t\n0123456789.eE+-truefalsnu\0\255\xed\xa0\x80'

local function mutate(text, rnd)
  local bytes = { text:byte(1, -1) }
  for _ = 1, rnd(4) do
    local op, pos = rnd(4), rnd(#bytes + 1)
    local c = ALPHABET:byte(rnd(#ALPHABET))
    if op == 1 and #bytes > 0 then table.remove(bytes, math.min(pos, #bytes))
    elseif op == 2 then table.insert(bytes, pos, c)
    elseif op == 3 and #bytes > 0 then bytes[math.min(pos, #bytes)] = c
    else
      -- cut the text short
      for i = #bytes, pos, -1 do bytes[i] = nil end
    end
  end
  local parts = {}
  for i, b in ipairs(bytes) do parts[i] = string.char(b) end
  return table.concat(parts)
end

case("mutated texts decode to a value or to nil and a message, never an error", function()
  local rnd = generator(20240601)
  local decoded, refused = 0, 0
  for _ = 1, 3000 do
    local text = mutate(SEEDS[rnd(#SEEDS)], rnd)
    local ok, v, err = pcall(json.decode, text)
    t.truthy(ok, "decode raised for " .. string.format("%q", text) .. ": " .. tostring(v))
    if v == nil then
      t.eq(type(err), "string")
      t.truthy(err:match("%(%d+%)$"), "message ends with the offset: " .. err)
      refused = refused + 1
    else
      decoded = decoded + 1
      -- what decodes also encodes
      local okEncode, out = pcall(json.encode, v)
      t.truthy(okEncode, tostring(out))
    end
  end
  t.truthy(decoded > 0 and refused > 0)
end)

case("mutated texts parse into documents or report an error, never raise", function()
  local rnd = generator(77)
  local doc = json.Document()
  for _ = 1, 1000 do
    local text = mutate(SEEDS[rnd(#SEEDS)], rnd)
    local ok, r, err = pcall(doc.parse, doc, text)
    t.truthy(ok, tostring(r))
    t.truthy(r == true or type(err) == "string")
  end
end)

case("every prefix of a valid text is handled", function()
  for _, seed in ipairs(SEEDS) do
    for n = 0, #seed - 1 do
      local v, err = json.decode(seed:sub(1, n))
      local p, len = buffer(seed)
      local v2, err2 = json.decode(p, n)
      t.eq(err, err2, "string and memory forms agree")
      if n > 0 and (seed:sub(1, n):match("%d$") == nil) then
        t.eq(v, nil, seed:sub(1, n))
      end
    end
  end
end)

case("pathological nesting is refused without harm", function()
  for _, text in ipairs({
    string.rep("[", 500000),
    string.rep('{"a":', 300000),
    string.rep("[{}", 100000),
    string.rep("[", 1024) .. string.rep("]", 1023),
    -- many waiting elements on every level: more than the Lua stack can hold
    string.rep("[" .. string.rep("1,", 1100), 1000),
  }) do
    local v, err = json.decode(text)
    t.eq(v, nil)
    t.eq(type(err), "string")
    local doc = json.Document()
    local r, m = doc:parse(text)
    t.eq(r, nil)
    t.eq(type(m), "string")
  end
end)

return cases
