local json = require("rapidjson")
local t = require("testlib")
local null = json.null

local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end

local sorted = { sort_keys = true }
local holes = { 1, nil, 3 }

-- { value, options, expected text }
local encodes = {
  { "very funny", nil, '"very funny"' },
  { 1234, nil, "1234" },
  { -0, nil, "0" },
  { 12.34, nil, "12.34" },
  -- floats with a whole value that fits an int64 are written as integers
  { 2.0, nil, "2" },
  { -0.0, nil, "0" },
  { -1e7, nil, "-10000000" },
  { -100E5, nil, "-10000000" },
  { 1.99e3, nil, "1990" },
  { 2^53, nil, "9007199254740992" },
  { -2^63, nil, "-9223372036854775808" },
  { 2^63, nil, "9223372036854776000.0" },
  { 1e20, nil, "100000000000000000000.0" },
  { -0.001, nil, "-0.001" },
  { 4.9e-324, nil, "5e-324" },
  { 2.2250738585072014e-308, nil, "2.2250738585072014e-308" },
  { 1.7976931348623157e308, nil, "1.7976931348623157e308" },
  { { 1000, -1000, 23.4, -23.4, 1.99e3, -100E5, -100e-5, 100e5, 1.99E3, -1.99e-3, -1.99e3, 1E20 }, nil,
    "[1000,-1000,23.4,-23.4,1990,-10000000,-0.001,10000000,1990,-0.00199,-1990,100000000000000000000.0]" },
  { 2.3456789012e76, nil, "2.3456789012e76" },
  { 0.1, nil, "0.1" },
  { math.maxinteger, nil, "9223372036854775807" },
  { math.mininteger, nil, "-9223372036854775808" },
  { true, nil, "true" },
  { false, nil, "false" },
  { null, nil, "null" },
  { nil, nil, "null" },
  { {}, nil, "{}" },
  { {}, { empty_table_as_array = true }, "[]" },
  { { a = {} }, { empty_table_as_array = true }, '{"a":[]}' },
  { json.object(), { empty_table_as_array = true }, "{}" },
  { json.array(), nil, "[]" },
  { setmetatable({}, { __jsontype = "array" }), nil, "[]" },
  { setmetatable({}, { __jsontype = "object" }), nil, "{}" },
  { setmetatable({ 1, 2 }, { __jsontype = "object" }), nil, "{}" },
  { setmetatable({ a = 1 }, { __jsontype = "array" }), nil, "[]" },
  { setmetatable({ 1, 2 }, {}), nil, "[1,2]" },
  { { 1, 2.1, "3", true, null }, nil, '[1,2.1,"3",true,null]' },
  { holes, nil, "[1,null,3]" },
  { { 1, 2, x = "dropped" }, nil, "[1,2]" },
  { { a = 1, [2.5] = "dropped", [true] = "dropped" }, nil, '{"a":1}' },
  { { a = 1, b = 2.1, c = "", d = false }, sorted, '{"a":1,"b":2.1,"c":"","d":false}' },
  { { Z = true, a = true, z = true, b = true, A = true, B = true }, sorted,
    '{"A":true,"B":true,"Z":true,"a":true,"b":true,"z":true}' },
  { { ab = 1, a = 2, ["a\0b"] = 3, [""] = 4 }, sorted, '{"":4,"a":2,"a\\u0000b":3,"ab":1}' },
  { { a = { { b = { 1.1, 2.2, 3.3 }, c = {} }, {} } }, sorted, '{"a":[{"b":[1.1,2.2,3.3],"c":{}},{}]}' },
  { { '"', "\\", "/", "\b", "\f", "\n", "\r", "\t", "\1", "\31", "\127" }, nil,
    '["\\"","\\\\","/","\\b","\\f","\\n","\\r","\\t","\\u0001","\\u001F","\127"]' },
  { "\0", nil, '"\\u0000"' },
  { "é中😀", nil, '"é中😀"' },
  { "\xff", nil, '"\xff"' },
  { { a = { 1, { b = 2 } } }, { pretty = true }, '{\n    "a": [\n        1,\n        {\n            "b": 2\n        }\n    ]\n}' },
  { { a = {}, b = json.array() }, { pretty = true, sort_keys = true }, '{\n    "a": {},\n    "b": []\n}' },
  { { b = 1, a = 2 }, { sort_keys = true, pretty = true }, '{\n    "a": 2,\n    "b": 1\n}' },
  -- options read by truth, as Lua reads them
  { { b = 1, a = 2 }, { sort_keys = 1 }, '{"a":2,"b":1}' },
  { { 1 }, { pretty = false, sort_keys = false, empty_table_as_array = false }, "[1]" },
  -- max_depth counts tables: the outermost is 1
  { { { {} } }, { max_depth = 3 }, "[[{}]]" },
}

case("values encode to the expected text", function()
  for i, c in ipairs(encodes) do
    t.eq(json.encode(c[1], c[2]), c[3], "case " .. i)
  end
end)

case("encode failures raise with a reason", function()
  local cyclic = {}
  cyclic.self = cyclic
  local list = { 1 }
  list[2] = list
  local deep = {}
  local cur = deep
  for _ = 1, 128 do cur.next = {}; cur = cur.next end
  local raising = {
    { print, nil, "unsupported value type : function" },
    { { f = print }, nil, "unsupported value type : function" },
    { { io.stdout }, nil, "unsupported value type : userdata" },
    { coroutine.create(print), nil, "unsupported value type : thread" },
    { buffer("x"), nil, "unsupported value type : userdata" },
    { 0 / 0, nil, "error while encode double value." },
    { { math.huge }, nil, "error while encode double value." },
    { -math.huge, nil, "error while encode double value." },
    { cyclic, nil, "nested too depth" },
    { list, nil, "nested too depth" },
    { cyclic, { max_depth = 100000 }, "nested too depth" },
    { cyclic, { max_depth = 1e9 }, "nested too depth" },
    { deep, nil, "nested too depth" },
    { { b = { c = { e = {} } } }, { max_depth = 2 }, "nested too depth" },
    { {}, { max_depth = 0 }, "nested too depth" },
  }
  for i, c in ipairs(raising) do
    t.raises(function() json.encode(c[1], c[2]) end, c[3], "case " .. i)
  end
  -- 128 levels are fine by default, as are 100,000 when asked for (no recursion on the C stack)
  local function chain(n)
    local root, cur = {}, nil
    cur = root
    local open, close = {}, {}
    for i = 1, n - 1 do
      local nxt = {}
      if i % 2 == 1 then cur[1] = nxt; open[i], close[n - i] = "[", "]"
      else cur.k = nxt; open[i], close[n - i] = '{"k":', "}" end
      cur = nxt
    end
    return root, table.concat(open) .. "{}" .. table.concat(close)
  end
  local root, text = chain(128)
  t.eq(json.encode(root), text)
  t.raises(function() json.encode({ root }) end, "nested too depth")
  root, text = chain(100000)
  t.eq(json.encode(root, { max_depth = 100000 }), text)
  t.eq(json.encode(root, { max_depth = 1e9, sort_keys = true }), text)
  -- a pretty text grows with the square of the depth: past 256 MiB it is refused
  t.raises(function() json.encode(root, { max_depth = 100000, pretty = true }) end,
    "encoded text longer than 67108864 bytes")
  local doc = json.Document()
  doc:set("", root)
  t.eq(doc:stringify(), text)
  t.raises(function() doc:stringify({ pretty = true }) end, "encoded text longer than 67108864 bytes")
  t.same(json.decode(json.encode(chain(2000), { pretty = true, max_depth = 2000 })), chain(2000))
  t.raises(function() json.encode(root, { max_depth = 99999 }) end, "nested too depth")
end)

case("options must be a table", function()
  t.raises(function() json.encode({}, 1) end, "bad argument #2 to 'encode' (table expected, got number)")
  t.raises(function() json.encode({}, "pretty") end, "table expected, got string")
  t.eq(json.encode({}, nil), "{}")
end)

case("decode of encode keeps values, integers and floats", function()
  local values = {
    { 1, 2.5, -3, -4.5, 1e300, 5e-324, math.maxinteger, math.mininteger, 0.1 + 0.2, 2^63, 1e20 },
    { name = "x", list = { true, false, null }, nested = { deeper = { "é", "\0", "\"\\" } } },
    "plain",
    42,
    4.25,
  }
  for _, pretty in ipairs({ false, true }) do
    for _, v in ipairs(values) do
      t.same(json.decode(json.encode(v, { pretty = pretty })), v)
    end
  end
  local text = '{"a":[1,2.5,"x",null,true,{}],"b":{"c":[]}}'
  t.eq(json.encode(json.decode(text), sorted), text)
  -- a whole float comes back as an integer
  t.same(json.decode(json.encode({ 2.0, -0.0, 1e15 })), { 2, 0, 1000000000000000 })
end)

case("object() and array() mark tables", function()
  local o, a = json.object(), json.array()
  t.eq(getmetatable(o).__jsontype, "object")
  t.eq(getmetatable(a).__jsontype, "array")
  t.truthy(json.object() ~= o and getmetatable(json.object()) == getmetatable(o), "one shared metatable")
  local plain = { my = true }
  t.truthy(json.array(plain) == plain)
  t.eq(json.encode(plain), "[]")
  -- a table with a metatable of its own keeps it; the field is set there
  local mt = {}
  local owned = setmetatable({ 1, 2 }, mt)
  t.truthy(json.object(owned) == owned and getmetatable(owned) == mt)
  t.eq(mt.__jsontype, "object")
  t.eq(json.encode(owned), "{}")
  -- a decoded table is switched to the other shared metatable; the shared ones do not change
  local decoded = json.decode("{}")
  json.array(decoded)
  t.eq(json.encode(decoded), "[]")
  t.eq(getmetatable(json.decode("{}")).__jsontype, "object")
  t.eq(json.encode(json.decode("{}")), "{}")
  t.raises(function() json.object(1) end, "optional table expected")
  t.raises(function() json.array("x") end, "optional table expected")
end)

case("__jsontype is read from the metatable itself", function()
  -- a metatable inheriting __jsontype through __index does not count
  local base = { __jsontype = "array" }
  local mt = setmetatable({}, { __index = base })
  t.eq(json.encode(setmetatable({}, mt)), "{}")
  t.eq(json.encode(setmetatable({}, { __jsontype = 1 })), "{}")
  t.eq(json.encode(setmetatable({ 1 }, { __jsontype = true })), "[1]")
  -- __index and __pairs of the table are not used either
  local proxy = setmetatable({}, { __index = function() return 1 end, __pairs = function() error("no") end })
  t.eq(json.encode(proxy), "{}")
end)

case("large tables and long strings encode", function()
  local list = {}
  for i = 1, 100000 do list[i] = i end
  local text = json.encode(list)
  t.eq(#text, #table.concat(list, ",") + 2)
  local long = string.rep("é\"x", 100000)
  t.eq(json.decode(json.encode(long)), long)
end)

return cases
