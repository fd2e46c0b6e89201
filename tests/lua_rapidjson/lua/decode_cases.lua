local json = require("rapidjson")
local t = require("testlib")
local null = json.null

local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end

-- Valid texts and the Lua values they decode to (integers and floats are told apart).
local valid = {
  { '"very funny"', "very funny" },
  { "1234", 1234 },
  { "-0", 0 },
  { "-0.0", -0.0 },
  { "12.34", 12.34 },
  { "2.0", 2.0 },
  { "1e2", 100.0 },
  { "-1.99E+3", -1990.0 },
  { "0.1", 0.1 },
  { "4.9e-324", 4.9e-324 },
  { "1e-400", 0.0 },
  { "2.2250738585072014e-308", 2.2250738585072014e-308 },
  { "9223372036854775807", math.maxinteger },
  { "-9223372036854775808", math.mininteger },
  { "9223372036854775808", 9223372036854775808.0 },
  { "18446744073709551616", 18446744073709551616.0 },
  { "123456789012345678901234567890", 1.2345678901234568e29 },
  { "true", true },
  { "false", false },
  { "null", null },
  { "[]", {} },
  { "{}", {} },
  { " \t\r\n 1 \n", 1 },
  { ' [1, 2, "3", true, null] ', { 1, 2, "3", true, null } },
  { '{"a":1, "b":2.5, "c":"", "d":false, "e":null}', { a = 1, b = 2.5, c = "", d = false, e = null } },
  { '{"a":[{"b":[1,2,3],"c":{}},{}]}', { a = { { b = { 1, 2, 3 }, c = {} }, {} } } },
  { [[ ["\"", "\\", "\/", "\b", "\f", "\n", "\r", "\t", "\u0021"] ]],
    { '"', "\\", "/", "\b", "\f", "\n", "\r", "\t", "!" } },
  { [["\u00e9\u4e2d"]], "é中" },
  { [["\ud83d\ude00"]], "😀" },
  { [["\u0000x"]], "\0x" },
  { '{"dup":1,"dup":2}', { dup = 2 } },
  -- Not validated as UTF-8, as in RapidJSON's default mode: bytes pass through.
  { '"\xff\xfe"', "\xff\xfe" },
  -- A lone low surrogate is kept as its three-byte form (RapidJSON 1.1 behaviour).
  { [["\udc00"]], "\xed\xb0\x80" },
  { string.rep("[", 1024) .. string.rep("]", 1024), (function()
      local v = {}
      for _ = 2, 1024 do v = { v } end
      return v
    end)() },
}

-- Invalid texts: the message is RapidJSON's, followed by the byte offset in parentheses.
local invalid = {
  { "", "The document is empty. (0)" },
  { "   ", "The document is empty. (3)" },
  { "\0", "The document is empty. (0)" },
  { "{}10", "The document root must not be followed by other values. (2)" },
  { "01", "The document root must not be followed by other values. (1)" },
  { "[1]\0[2]", "The document root must not be followed by other values. (3)" },
  -- trailing commas
  { "[1,2,]", "Invalid value. (5)" },
  { '{"a":1,}', "Missing a name for object member. (7)" },
  { "{,}", "Missing a name for object member. (1)" },
  -- bad escapes and lone surrogates
  { '"\\x"', "Invalid escape character in string. (1)" },
  { '"\\u12"', "Incorrect hex digit after \\u escape in string. (1)" },
  { '["\\uke"]', "Incorrect hex digit after \\u escape in string. (2)" },
  { '"\\ud800"', "The surrogate pair in string is invalid. (1)" },
  { '"\\ud800\\u0041"', "The surrogate pair in string is invalid. (1)" },
  { '"a\nb"', "Invalid escape character in string. (2)" },
  { '"abc', "Missing a closing quotation mark in string. (4)" },
  -- numbers
  { "1e400", "Number too big to be stored in double. (0)" },
  { "-1e400", "Number too big to be stored in double. (0)" },
  { "[999999999999999999e9999999999999999999]", "Number too big to be stored in double. (1)" },
  { "1.", "Miss fraction part in number. (2)" },
  { "1e", "Miss exponent in number. (2)" },
  { "-", "Invalid value. (1)" },
  { "+1", "Invalid value. (0)" },
  { ".5", "Invalid value. (0)" },
  { "NaN", "Invalid value. (0)" },
  { "Infinity", "Invalid value. (0)" },
  -- structure
  { "[1 2]", "Missing a comma or ']' after an array element. (3)" },
  { '{"a" 1}', "Missing a colon after a name of object member. (5)" },
  { '{"a":[] "b":[]}', "Missing a comma or '}' after an object member. (8)" },
  { "{1:2}", "Missing a name for object member. (1)" },
  { '{"a":}', "Invalid value. (5)" },
  { "tru", "Invalid value. (3)" },
  { "'single'", "Invalid value. (0)" },
  { "/* comment */ 1", "Invalid value. (0)" },
  { "[", "Invalid value. (1)" },
  -- nesting deeper than 1024 levels stops at the level that is one too many
  { string.rep("[", 1025) .. string.rep("]", 1025), "Arrays and objects are nested too deep. (1025)" },
  { string.rep("[", 200000), "Arrays and objects are nested too deep. (1025)" },
  { string.rep('{"a":', 2000) .. "1" .. string.rep("}", 2000), "Arrays and objects are nested too deep. (5121)" },
}

case("valid texts decode to the expected values", function()
  for _, c in ipairs(valid) do
    local v, err = json.decode(c[1])
    t.eq(err, nil, c[1]:sub(1, 40))
    t.same(v, c[2], c[1]:sub(1, 40))
  end
end)

case("invalid texts give nil and the message with the offset", function()
  for _, c in ipairs(invalid) do
    local v, err = json.decode(c[1])
    local shown = c[1]:sub(1, 40):gsub("%z", "\\0")
    t.eq(v, nil, shown)
    t.eq(err, c[2], shown)
  end
end)

case("null decodes to the one rapidjson.null", function()
  t.eq(type(null), "userdata")
  t.truthy(json.decode("null") == null)
  t.truthy(json.decode("[null]")[1] == null)
  t.truthy(json.decode('{"a":null}').a == null)
  local co = coroutine.wrap(function() return json.decode("null") end)
  t.truthy(co() == null, "decoded in a coroutine")
end)

case("decoded tables carry the shared json.object and json.array metatables", function()
  local o, a = json.decode('{"x":{}}'), json.decode("[[]]")
  t.eq(getmetatable(o).__jsontype, "object")
  t.eq(getmetatable(a).__jsontype, "array")
  t.truthy(getmetatable(o) == getmetatable(o.x))
  t.truthy(getmetatable(a) == getmetatable(a[1]))
  t.truthy(getmetatable(o) == getmetatable(json.object()))
  t.truthy(getmetatable(a) == getmetatable(json.array()))
  -- so empty containers keep their kind when encoded again
  t.eq(json.encode(json.decode('{"a":[],"b":{}}'), { sort_keys = true }), '{"a":[],"b":{}}')
end)

case("long arrays and objects keep every member in order, the last duplicate winning", function()
  local parts, expected = {}, {}
  for i = 1, 5000 do
    parts[i] = string.format('"k%d":%d', i, i)
    expected["k" .. i] = i
  end
  parts[#parts + 1] = '"k1":"last"'
  expected.k1 = "last"
  t.same(json.decode("{" .. table.concat(parts, ",") .. "}"), expected)
  local list = {}
  for i = 1, 10000 do list[i] = i % 3 == 0 and { i } or i end
  t.same(json.decode(json.encode(list)), list)
  -- nested long containers
  local nested = {}
  for i = 1, 3000 do nested[i] = { n = i, list = { i, i + 1, i + 2 } } end
  t.same(json.decode(json.encode({ a = nested, b = nested })), { a = nested, b = nested })
end)

case("numbers keep their integer or float kind", function()
  local v = json.decode("[1, 1.0, -7, 3e0, 9007199254740993, 1.5]")
  t.eq(v[1], 1)
  t.eq(v[2], 1.0)
  t.eq(v[3], -7)
  t.eq(v[4], 3.0)
  t.eq(v[5], 9007199254740993)
  t.eq(v[6], 1.5)
end)

case("floats are parsed exactly", function()
  for _, s in ipairs({ "0.1", "2.718281828459045", "1.7976931348623157e308", "5e-324", "0.30000000000000004",
    "123456.789e-3", "9007199254740993.0", "2.4703282292062328e-324" }) do
    t.eq(json.decode(s), tonumber(s), s)
  end
end)

case("numbers and strings are accepted as text; other arguments raise", function()
  t.eq(json.decode(1234), 1234)
  for _, bad in ipairs({ true, false, {}, print, io.stdout }) do
    t.raises(function() json.decode(bad) end, "required string or lightuserdata", type(bad))
  end
  t.raises(function() json.decode() end, "required string or lightuserdata")
  t.raises(function() json.decode(nil) end, "required string or lightuserdata")
end)

case("the module can be called from finalizers that run while it decodes or encodes", function()
  local results, during = {}, 0
  local busy = false
  local function garbage(n)
    for i = 1, n do
      setmetatable({}, { __gc = function()
        if busy then during = during + 1 end
        results[#results + 1] = json.encode(json.decode('[' .. i .. ',{"k":"v"}]'))
      end })
    end
  end
  local big = {}
  for i = 1, 2000 do big[i] = { id = i, name = "n" .. i, list = { i, i + 0.5 } } end
  local text = json.encode(big)
  collectgarbage("incremental", 120, 200)
  for _ = 1, 10 do
    garbage(100)
    busy = true
    local decoded = json.decode(text)
    busy = false
    t.same(decoded, big)
    garbage(100)
    busy = true
    local encoded = json.encode(big)
    busy = false
    t.eq(encoded, text)
  end
  collectgarbage("incremental", 200, 100)
  collectgarbage()
  t.truthy(during > 0, "finalizers ran during the module's calls")
  for _, r in ipairs(results) do
    t.truthy(r:match('^%[%d+,{"k":"v"}%]$'), r)
  end
end)

return cases
