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
  -- nesting deeper than 200,000 levels stops at the bracket that is one too many
  { string.rep("[", 200001) .. string.rep("]", 200001), "Arrays and objects are nested too deep. (200000)" },
  { string.rep('{"a":', 200001), "Arrays and objects are nested too deep. (1000000)" },
  { string.rep("[", 200000), "Invalid value. (200000)" },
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

-- Each text decodes to what the C library's strtod gives, bit for bit (so -0.0 and 0.0 differ),
-- or, where strtod overflows, to nil and "Number too big". Some used to crash the process
-- (UBSan: signed overflow in RapidJSON's full-precision conversion) or decode to garbage.
local HARD_NUMBERS = {
  "0." .. string.rep("0", 400) .. "1",
  "0." .. string.rep("0", 330) .. "1",
  "-0." .. string.rep("0", 400) .. "1",
  "0." .. string.rep("0", 322) .. "1",
  "4.9e-324", "-4.9e-324", "5e-324", "2.4703282292062328e-324", "2.4703282292062327e-324",
  "2.2250738585072011e-308", "2.2250738585072012e-308", "2.2250738585072014e-308",
  "2.225073858507201136057409796709131975934819546351645648e-308",
  "1e-400", "-1e-400", "1e-99999999999", "-1e-99999999999",
  "0e999999999", "-0e999999999", "0.000e400", "0E+400",
  "1e308", "1.7976931348623157e308", "1.7976931348623158e308", "0.1e309", "0.00001e312",
  "1" .. string.rep("0", 308),
  "17976931348623157" .. string.rep("0", 292),
  "1.00000000000000011102230246251565404236316680908203125",
  "1.00000000000000011102230246251565404236316680908203125" .. string.rep("0", 700) .. "1",
  "9007199254740993.0", "9007199254740993.00000000000000000000000000000001",
  string.rep("9", 800) .. "e-800",
  string.rep("1234567890", 80) .. "e-790",
  "0." .. string.rep("1234567890", 80),
  "-" .. string.rep("1234567890", 30),
  "1e-5", "123456789e-20", "-0.0", "-0e0", "0.0", "1.5", "3.0e0",
  -- overflows
  "1e309", "-1e309", "10e308", "1.7976931348623159e308", "17976931348623159" .. string.rep("0", 292),
  "1" .. string.rep("0", 309), "1e99999999999999999999", "-" .. string.rep("9", 800),
}

case("numbers convert exactly: hard cases against strtod", function()
  local bits = function(d) return string.pack("<d", d) end
  for _, text in ipairs(HARD_NUMBERS) do
    local expected, overflow = strtod(text)
    local shown = #text > 60 and (text:sub(1, 30) .. "..." .. text:sub(-20) .. " (" .. #text .. " chars)") or text
    for _, form in ipairs({ "%s", "[%s]", '{"n":%s}', " [1, %s, 2] " }) do
      local wrapped = string.format(form, text)
      local v, err = json.decode(wrapped)
      if overflow then
        t.eq(v, nil, shown)
        t.contains(err, "Number too big to be stored in double.", shown)
      else
        t.eq(err, nil, shown)
        if type(v) == "table" then v = v[1] == 1 and v[2] or v[1] or v.n end
        t.eq(math.type(v), "float", shown)
        t.truthy(bits(v) == bits(expected), shown .. ": got " .. string.format("%.17g", v) .. ", strtod gives " ..
          string.format("%.17g", expected))
      end
    end
    -- documents convert the same way
    local doc = json.Document()
    local ok, err = doc:parse("[" .. text .. "]")
    if overflow then
      t.eq(ok, nil, shown)
      t.contains(err, "Number too big to be stored in double.", shown)
    else
      t.eq(ok, true, shown)
      t.truthy(bits(doc:get("/0")) == bits(expected), shown .. " in a document")
    end
  end
  -- the offset is the number's start, and a text after a refused-but-fitting number is still checked
  t.same({ json.decode("[1, 1e400]") }, { nil, "Number too big to be stored in double. (4)" })
  t.same({ json.decode("[0e400, 10e308]") }, { nil, "Number too big to be stored in double. (8)" })
  t.same({ json.decode('[0e400, "0e400", x]') }, { nil, "Invalid value. (17)" })
  t.same(json.decode('{"0e999":0e999, "s":"\\\\", "q":"\\"0e999"}'), { ["0e999"] = 0.0, s = "\\", q = '"0e999' })
end)

case("integers keep their kind up to the int64 edges", function()
  local cases = {
    { "0", 0 }, { "-0", 0 }, { "-1", -1 }, { "2147483648", 2147483648 }, { "-2147483649", -2147483649 },
    { "9223372036854775807", math.maxinteger }, { "-9223372036854775808", math.mininteger },
    { "9223372036854775808", 9223372036854775808.0 }, { "-9223372036854775809", -9223372036854775808.0 },
    { "18446744073709551615", 18446744073709551615.0 }, { "18446744073709551616", 18446744073709551616.0 },
    { "-18446744073709551617", -18446744073709551617.0 },
  }
  for _, c in ipairs(cases) do
    t.eq(json.decode(c[1]), c[2], c[1])
    t.eq(json.decode("[" .. c[1] .. "]")[1], c[2], c[1] .. " in an array")
    t.eq(json.Document("[" .. c[1] .. "]"):get("/0"), c[2], c[1] .. " in a document")
  end
  -- a document keeps an unsigned 64-bit integer exactly
  t.eq(json.Document("[18446744073709551615]"):stringify(), "[18446744073709551615]")
end)

case("floats are parsed exactly", function()
  for _, s in ipairs({ "0.1", "2.718281828459045", "1.7976931348623157e308", "5e-324", "0.30000000000000004",
    "123456.789e-3", "9007199254740993.0", "2.4703282292062328e-324" }) do
    t.eq(json.decode(s), tonumber(s), s)
  end
end)

case("100,000 levels of nesting decode without recursion on the C stack", function()
  local n = 100000
  for _, shape in ipairs({ { "[", "]" }, { '{"k":', "}" }, { '[1,{"k":', "}]" } }) do
    local text = string.rep(shape[1], n) .. "null" .. string.rep(shape[2], n)
    local v, err = json.decode(text)
    t.eq(err, nil, shape[1])
    local depth = 0
    while type(v) == "table" do
      v = v.k or v[2] or v[1]
      depth = depth + 1
    end
    t.eq(depth, shape[1] == "[" and n or shape[1] == '{"k":' and n or 2 * n, shape[1])
    t.truthy(v == null, shape[1])
  end
  -- and exactly to the limit
  local v = json.decode(string.rep("[", 200000) .. string.rep("]", 200000))
  t.eq(type(v), "table")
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
  collectgarbage()  -- start a fresh cycle, whatever the cases before left behind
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
