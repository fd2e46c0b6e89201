local json = require("rapidjson")
local t = require("testlib")
local null = json.null

local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end

local sample = { name = "Moon Book", chapters = { { id = 1, title = "Start", done = false }, { id = 2, score = 9.5 } },
  cover = null, tags = json.array() }

case("dump then load gives the value back, plain and pretty", function()
  for _, options in ipairs({ {}, { pretty = true }, { pretty = true, sort_keys = true }, nil }) do
    local path = t.tmp("sample.json")
    t.eq(json.dump(sample, path, options), true)
    t.same(json.load(path), sample)
  end
end)

case("dump writes exactly what encode returns", function()
  local path = t.tmp("exact.json")
  local options = { sort_keys = true, pretty = true }
  t.eq(json.dump(sample, path, options), true)
  t.eq(t.read(path), json.encode(sample, options))
end)

case("load skips a UTF-8 byte order mark", function()
  local path = t.tmp("bom.json")
  t.write(path, "\xEF\xBB\xBF" .. '{"ja":"私はガラスを食べられます"}')
  t.same(json.load(path), { ja = "私はガラスを食べられます" })
end)

case("load of a missing file raises; an empty or invalid one gives nil and a message", function()
  local missing = TMPDIR .. "/does-not-exist.json"
  local ok, err = pcall(function() return json.load(missing) end)
  t.eq(ok, false)
  t.eq((err:gsub("^[^:]*:%d+: ", "")), "error while open file: " .. missing)
  local empty = t.tmp("empty.json")
  t.write(empty, "")
  local v
  v, err = json.load(empty)
  t.eq(v, nil)
  t.eq(err, "The document is empty. (0)")
  local bad = t.tmp("bad.json")
  t.write(bad, '{"a": [1, 2,]}')
  v, err = json.load(bad)
  t.eq(v, nil)
  t.eq(err, "Invalid value. (12)")
  t.write(bad, "\xEF\xBB\xBF[1,,2]")
  v, err = json.load(bad)
  t.eq(err, "Invalid value. (6)", "offsets count the byte order mark")
end)

-- Only regular files are read, and only up to 64 MiB: /dev/zero used to grow without end.
case("load and parseFile read regular files only, up to a bound", function()
  local doc = json.Document()
  local function refused(path, reason)
    local v, err = json.load(path)
    t.eq(v, nil, path)
    t.eq(err, "error while read file: " .. path .. " (" .. reason .. ")", path)
    local r, m = doc:parseFile(path)
    t.eq(r, nil, path)
    t.eq(m, "error while read file: " .. path .. " (" .. reason .. ")", path)
  end
  refused("/dev/zero", "not a regular file")
  refused("/dev/null", "not a regular file")
  refused(TMPDIR, "not a regular file")
  -- a FIFO without a writer: opening it must not wait
  local fifo = TMPDIR .. "/fifo.json"
  t.truthy(os.execute("mkfifo " .. fifo), "mkfifo")
  refused(fifo, "not a regular file")
  -- a (sparse) file one byte over the bound
  local big = t.tmp("big.json")
  local f = assert(io.open(big, "wb"))
  f:seek("set", 64 * 1024 * 1024)
  f:write("]")
  f:close()
  refused(big, "larger than 67108864 bytes")
  -- a name with a NUL byte is refused, never cut short
  local real = t.tmp("real.json")
  t.write(real, "[1]")
  t.raises(function() json.load(real .. "\0.txt") end, "file name contains a NUL byte")
  t.raises(function() doc:parseFile(real .. "\0.txt") end, "file name contains a NUL byte")
  t.raises(function() json.dump({}, real .. "\0.txt") end, "file name contains a NUL byte")
  t.same(json.load(real), { 1 })
end)

case("dump to a path that cannot be written gives false and a message", function()
  local ok, err = json.dump({ 1 }, TMPDIR .. "/no/such/folder/x.json")
  t.eq(ok, false)
  t.contains(err, "error while open file: " .. TMPDIR .. "/no/such/folder/x.json")
  ok, err = json.dump({ 1 }, TMPDIR)
  t.eq(ok, false)
  t.contains(err, "error while open file")
end)

case("dump of a value that cannot be encoded raises and leaves the file alone", function()
  local path = t.tmp("kept.json")
  t.write(path, "[1]")
  t.raises(function() json.dump({ print }, path) end, "unsupported value type : function")
  local cyclic = {}
  cyclic[1] = cyclic
  t.raises(function() json.dump(cyclic, path) end, "nested too depth")
  t.eq(t.read(path), "[1]")
end)

case("file functions check their arguments", function()
  t.raises(function() json.dump({}, t.tmp("x.json"), 1) end, "bad argument #3 to 'dump' (table expected, got number)")
  t.raises(function() json.dump({}, nil, {}) end, "bad argument #2 to 'dump' (string expected, got nil)")
  t.raises(function() json.load() end, "bad argument #1 to 'load' (string expected, got no value)")
  t.raises(function() json.load({}) end, "bad argument #1 to 'load'")
end)

case("a large file round-trips", function()
  local items = {}
  for i = 1, 20000 do items[i] = { id = i, title = "Book " .. i, price = i + 0.25, tags = { "a", "b" } } end
  local path = t.tmp("large.json")
  t.eq(json.dump({ items = items }, path), true)
  t.same(json.load(path), { items = items })
end)

return cases
