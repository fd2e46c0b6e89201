local json = require("rapidjson")
local t = require("testlib")

local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end

local BOOK = [[{
  "type": "object",
  "required": ["id", "title"],
  "properties": {
    "id": {"type": "integer", "minimum": 1},
    "title": {"type": "string", "minLength": 1},
    "tags": {"type": "array", "items": {"type": "string"}, "uniqueItems": true},
    "state": {"enum": ["draft", "live"]},
    "price": {"type": "number", "maximum": 100}
  },
  "additionalProperties": false
}]]

case("SchemaDocument takes nothing, a text, a table or a Document", function()
  t.eq(type(json.SchemaDocument()), "userdata")
  t.eq(type(json.SchemaDocument("")), "userdata")
  t.eq(type(json.SchemaDocument("{ }")), "userdata")
  t.eq(type(json.SchemaDocument('{ "type": ["number", "string"] }')), "userdata")
  t.eq(type(json.SchemaDocument(json.Document('{ "type": ["number", "string"] }'))), "userdata")
  t.eq(type(json.SchemaDocument({ type = { "number", "string" } })), "userdata")
  for _, bad in ipairs({ 10, true, print }) do
    t.raises(function() json.SchemaDocument(bad) end, "none, string, table or rapidjson.Document expected", type(bad))
  end
  t.raises(function() json.SchemaDocument(nil) end, "none, string, table or rapidjson.Document expected")
  t.raises(function() json.SchemaDocument(io.stdout) end, "rapidjson.Document expected")
  t.raises(function() json.SchemaDocument({ print }) end, "not a valid json value")
end)

case("SchemaValidator needs a SchemaDocument", function()
  t.eq(type(json.SchemaValidator(json.SchemaDocument())), "userdata")
  for _, bad in ipairs({ 1, false, io.stdout, print, json.Document() }) do
    t.raises(function() json.SchemaValidator(bad) end, "rapidjson.SchemaDocument expected", tostring(bad))
  end
  t.raises(function() json.SchemaValidator() end, "rapidjson.SchemaDocument expected")
end)

case("validate gives true, or false and the keyword and pointer", function()
  local validator = json.SchemaValidator(json.SchemaDocument(BOOK))
  local checks = {
    { '{"id": 1, "title": "Moon"}', true },
    { '{"id": 2, "title": "Sun", "tags": ["a", "b"], "state": "live", "price": 9.5}', true },
    { '{"title": "Moon"}', 'invalid "required" in docuement at pointer "#"' },
    { '{"id": 0, "title": "Moon"}', 'invalid "minimum" in docuement at pointer "#/id"' },
    { '{"id": 1.5, "title": "Moon"}', 'invalid "type" in docuement at pointer "#/id"' },
    { '{"id": 1, "title": ""}', 'invalid "minLength" in docuement at pointer "#/title"' },
    { '{"id": 1, "title": "x", "tags": ["a", 2]}', 'invalid "type" in docuement at pointer "#/tags/1"' },
    { '{"id": 1, "title": "x", "tags": ["a", "a"]}', 'invalid "uniqueItems" in docuement at pointer "#/tags/1"' },
    { '{"id": 1, "title": "x", "state": "gone"}', 'invalid "enum" in docuement at pointer "#/state"' },
    { '{"id": 1, "title": "x", "price": 1000}', 'invalid "maximum" in docuement at pointer "#/price"' },
    { '{"id": 1, "title": "x", "extra": 1}', 'invalid "additionalProperties" in docuement at pointer "#/extra"' },
    { '[1]', 'invalid "type" in docuement at pointer "#"' },
  }
  checks[#checks + 1] = { '{"id": 1, "title": "x", "tags": []}', true }
  -- twice, so a failed validation leaves nothing behind for the next one
  for _ = 1, 2 do
    for _, c in ipairs(checks) do
      local ok, message = validator:validate(json.Document(c[1]))
      if c[2] == true then
        t.eq(ok, true, c[1])
        t.eq(message, nil, c[1])
      else
        t.eq(ok, false, c[1])
        t.eq(message, c[2], c[1])
      end
    end
  end
end)

case("validate names the failing keyword as the open-source module does", function()
  local checks = {
    { '{"items": [{"type": "integer"}], "additionalItems": false}', "[1, 2]",
      'invalid "additionalItems" in docuement at pointer "#/1"' },
    { '{"items": [{"type": "integer"}], "additionalItems": {"type": "string"}}', '[1, 2]',
      'invalid "type" in docuement at pointer "#/1"' },
    { '{"properties": {"a": {"type": "integer", "exclusiveMinimum": true, "minimum": 0}}}', '{"a": 0}',
      'invalid "minimum" in docuement at pointer "#/a"' },
    { '{"properties": {"a": {"type": "string", "pattern": "^x"}}}', '{"a": "y"}',
      'invalid "pattern" in docuement at pointer "#/a"' },
    { '{"dependencies": {"a": ["b"]}}', '{"a": 1}', 'invalid "dependencies" in docuement at pointer "#"' },
    { '{"not": {"type": "integer"}}', "1", 'invalid "not" in docuement at pointer "#"' },
    { '{"oneOf": [{"required": ["a"]}, {"required": ["b"]}]}', "{}", 'invalid "oneOf" in docuement at pointer "#"' },
    { '{"properties": {"id": {"anyOf": [{"type": "string"}, {"minimum": 1}]}}}', '{"id": -100}',
      'invalid "anyOf" in docuement at pointer "#/id"' },
    { '{"properties": {"nodes": {"minProperties": 1}}}', '{"nodes": {}}',
      'invalid "minProperties" in docuement at pointer "#/nodes"' },
    { '{"properties": {"a/b": {"properties": {"c~d": {"type": "string"}}}}}', '{"a/b": {"c~d": 1}}',
      'invalid "type" in docuement at pointer "#/a~1b/c~0d"' },
    { '{"properties": {"é x": {"type": "string"}}}', '{"é x": 1}', 'invalid "type" in docuement at pointer "#/%C3%A9%20x"' },
    -- keys need not be UTF-8: a cut-short character at the end of a name (this read past the name)
    { '{"properties": {"ok": {}}, "additionalProperties": false}', '{"ok": 1, "\xf0": 1}', 'invalid "additionalProperties" in docuement at pointer "#/%F0"' },
    { '{"additionalProperties": false}', '{"\xe2\x82": 1}', 'invalid "additionalProperties" in docuement at pointer "#/%E2%82"' },
  }
  for _, c in ipairs(checks) do
    local ok, message = json.SchemaValidator(json.SchemaDocument(c[1])):validate(json.Document(c[2]))
    t.eq(ok, false, c[1])
    t.eq(message, c[3], c[1])
  end
end)

-- Schemas that RapidJSON 1.1's compiler or validator cannot handle. Each of these crashed the
-- process (a stack overflow, a null or uninitialised subschema, a failed assertion that left
-- the compiled part leaked) or took gigabytes; they are refused.
local HOSTILE = {
  { '{"$ref": "#"}', '"$ref" at "#" is part of a reference cycle' },
  { '{"id": "s", "$ref": "#"}', '"$ref" at "#" is part of a reference cycle' },
  { '{"definitions": {"a": {"$ref": "#/definitions/b"}, "b": {"$ref": "#/definitions/a"}},'
    .. ' "properties": {"x": {"$ref": "#/definitions/a"}}}', '"$ref" at "#/definitions/a" is part of a reference cycle' },
  { '{"enum": [{"$ref": "#/enum/0"}]}', '"$ref" at "#/enum/0" is part of a reference cycle' },
  { '{"allOf": [{"$ref": "#"}]}', '"allOf" at "#" applies a schema that leads back to itself' },
  { '{"anyOf": [{"not": {"$ref": "#"}}]}', 'applies a schema that leads back to itself' },
  { '{"definitions": {"a": {"oneOf": [{"$ref": "#/definitions/b"}]}, "b": {"allOf": [{"$ref": "#/definitions/a"}]}},'
    .. ' "$ref": "#/definitions/a"}', 'applies a schema that leads back to itself' },
  { '{"dependencies": {"x": {"$ref": "#"}}}', '"dependencies" at "#" applies a schema that leads back to itself' },
  { '{"items": [1, 2]}', '"items" at "#" must hold schema objects' },
  { '{"not": 1}', '"not" at "#" must hold schema objects' },
  { '{"anyOf": [1]}', '"anyOf" at "#" must hold schema objects' },
  { '{"oneOf": [{}, "x"]}', '"oneOf" at "#" must hold schema objects' },
  { '{"properties": {"a": {"not": 1}}}', '"not" at "#/properties/a" must hold schema objects' },
  { '{"patternProperties": 1}', '"patternProperties" at "#" must be an object' },
  { '{"properties": {"a": {"patternProperties": {"x": 1}}}}', '"patternProperties" at "#/properties/a" must hold schema objects' },
  { '{"allOf": [{"$ref": "#/definitions/missing"}]}', '"allOf" at "#" must hold schema objects' },
  { '{"definitions": {"x": 1}, "$ref": "#/definitions/x"}', '"$ref" at "#" does not lead to a schema object' },
  { '{"definitions": {"0": {}}, "not": {"$ref": "#/definitions/0"}}', '"not" at "#" must hold schema objects' },
  { '{"pattern": "a{999999999}"}', '"pattern" at "#" is too large or malformed' },
  -- RapidJSON's count wraps around to 4015948003 here
  { '{"pattern": "[a3z]{55555555555}"}', '"pattern" at "#" is too large or malformed' },
  -- and repeats before it finds the brace missing
  { '{"pattern": "z{99999999"}', '"pattern" at "#" is too large or malformed' },
  { '{"pattern": "{3}"}', '"pattern" at "#" is too large or malformed' },
  { '{"properties": {"a": {"pattern": "^{2}"}}}', '"pattern" at "#/properties/a" is too large or malformed' },
  { '{"pattern": "(unclosed"}', '"pattern" at "#" is too large or malformed' },
  { '{"pattern": "^[a-z]{1,8}()"}', '"pattern" at "#" is too large or malformed' },
  { '{"pattern": "^([a-f0-9]{2}){1,3}-(|\\\\+)?.$"}', '"pattern" at "#" is too large or malformed' },
  { '{"pattern": "x(a|)y"}', '"pattern" at "#" is too large or malformed' },
  -- a repeated part that can match nothing: the matcher recursed until the stack overflowed
  { '{"pattern": "^(a|b)*c?+"}', '"pattern" at "#" is too large or malformed' },
  { '{"pattern": "(a?)*"}', '"pattern" at "#" is too large or malformed' },
  { '{"pattern": "(x|y*){2,}"}', '"pattern" at "#" is too large or malformed' },
  { '{"patternProperties": {"x(y|k*)+": {}}}', 'a pattern of "patternProperties" at "#" is too large or malformed' },
  -- parts with two ways to match nothing: the matcher's paths multiply with each (seconds, or 2^30 paths)
  { '{"pattern": "2' .. string.rep("?", 300) .. "=" .. string.rep("?", 300) .. "%" .. string.rep("?", 300) .. '"}',
    '"pattern" at "#" is too large or malformed' },
  { '{"pattern": "' .. string.rep("(a?|b?)", 30) .. 'c"}', '"pattern" at "#" is too large or malformed' },
  -- the parser takes a byte that is not UTF-8 for the end of the pattern
  { '{"pattern": "(a\xbb)"}', '"pattern" at "#" is too large or malformed' },
}

-- Bounds that keep compiling and matching within reach (these were slow or large, not fatal).
local TOO_LARGE = {
  { '{"pattern": "((a{100}){100}){100}"}', '"pattern" at "#" is too large or malformed' },
  { '{"patternProperties": {"a{99999}": {}}}', 'a pattern of "patternProperties" at "#" is too large or malformed' },
  { string.rep('{"not":', 100) .. "{}" .. string.rep("}", 100), "nested deeper than 100 levels" },
  { '{"definitions": {' .. (function()
      local parts = {}
      for i = 1, 5000 do parts[i] = string.format('"d%d": {}', i) end
      return table.concat(parts, ",")
    end)() .. "}}", "more than 4096 objects" },
  { '{"required": [' .. string.rep('"a",', 1100) .. '"b"]}', 'the schema at "#" names more than 1024 properties' },
  { '{"definitions": {' .. (function()
      local parts = {}
      for i = 1, 40 do parts[i] = string.format('"r%d": {"$ref": "#/definitions/r%d"}', i, i + 1) end
      return table.concat(parts, ",") .. ', "r41": {}'
    end)() .. '}, "$ref": "#/definitions/r1"}', '"$ref" chain from "#" is too long' },
}

case("schemas that RapidJSON cannot handle are refused with a clear error", function()
  for _, list in ipairs({ HOSTILE, TOO_LARGE }) do
    for _, c in ipairs(list) do
      local shown = #c[1] > 80 and c[1]:sub(1, 80) .. "..." or c[1]
      local err = t.raises(function() json.SchemaDocument(c[1]) end, c[2], shown)
      t.truthy(err:find(": invalid schema: ", 1, true), shown .. ": " .. err)
      -- the same schema given as a document or a table
      t.raises(function() json.SchemaDocument(json.Document(c[1])) end, c[2], shown .. " (document)")
      t.raises(function() json.SchemaDocument(json.decode(c[1])) end, "invalid schema: ", shown .. " (table)")
    end
  end
  -- refusing leaks nothing (the sanitizer build checks) and the module keeps working
  for _ = 1, 50 do
    for _, c in ipairs(HOSTILE) do pcall(json.SchemaDocument, c[1]) end
  end
  t.eq(json.SchemaValidator(json.SchemaDocument('{"type": "integer"}')):validate(json.Document("3")), true)
end)

case("patterns match as RapidJSON matches them", function()
  local checks = {
    { "^[a-z]{1,8}$", { "abc", "abcdefgh" }, { "", "abcdefghi", "ab1" } },
    { "^(ab|cd)+x?$", { "ab", "cdabx" }, { "x", "abc" } },
    { "^a?b?c?$", { "", "ac", "abc" }, { "ca" } },
    { "^(a*b)*$", { "", "aab", "bab" }, { "a" } },
    { "^[^0-9]{0,3}\\.$", { ".", "ab." }, { "1.", "abcd." } },
    { "^x{2,}$", { "xx", "xxxxx" }, { "x" } },
  }
  for _, c in ipairs(checks) do
    local v = json.SchemaValidator(json.SchemaDocument({ pattern = c[1] }))
    for _, s in ipairs(c[2]) do t.eq(v:validate(json.Document(json.encode(s))), true, c[1] .. " / " .. s) end
    for _, s in ipairs(c[3]) do t.eq(v:validate(json.Document(json.encode(s))), false, c[1] .. " / " .. s) end
  end
  -- as large as allowed: 4,000 states
  local v = json.SchemaValidator(json.SchemaDocument({ pattern = "^[a-z]{0,1900}$" }))
  t.eq(v:validate(json.Document(json.encode(string.rep("q", 1900)))), true)
  t.eq(v:validate(json.Document(json.encode(string.rep("q", 1901)))), false)
end)

case("what RapidJSON ignores in a schema is accepted and ignored, as the open-source module does", function()
  for _, schema in ipairs({ '{"items": 7}', '{"allOf": {}}', '{"anyOf": []}', '{"properties": 1}',
    '{"properties": {"a": 1}}', '{"additionalProperties": 1}', '{"additionalItems": "no"}', '{"dependencies": {"a": 1}}',
    '{"properties": {"a": {"$ref": "#/missing"}}}', '{"items": {"$ref": "#/definitions/0"}, "definitions": {"0": {}}}',
    '{"$ref": "http://example.org/schema#"}', '{"$ref": "#/~9"}', '{"pattern": 7}', '{"pattern": "unopened)"}',
    '{"pattern": "a|"}', '{"pattern": "|a"}', '{"pattern": "(|k)+"}' }) do
    local validator = json.SchemaValidator(json.SchemaDocument(schema))
    for _, doc in ipairs({ "1", '"x"', "[1, [2]]", '{"a": {"b": 1}}', "null" }) do
      t.eq(validator:validate(json.Document(doc)), true, schema .. " / " .. doc)
    end
  end
end)

case("recursive schemas that go deeper into the document keep working", function()
  local tree = json.SchemaValidator(json.SchemaDocument([[{
    "definitions": {"node": {"type": "object", "required": ["name"], "properties": {
      "name": {"type": "string"}, "kids": {"type": "array", "items": {"$ref": "#/definitions/node"}}}}},
    "$ref": "#/definitions/node"}]]))
  local function nest(depth, leafName)
    local node = { name = leafName }
    for i = 1, depth do node = { name = "n" .. i, kids = { node } } end
    return node
  end
  t.eq(tree:validate(json.Document(nest(50, "leaf"))), true)
  local ok, message = tree:validate(json.Document(nest(3, 7)))
  t.eq(ok, false)
  t.eq(message, 'invalid "type" in docuement at pointer "#/kids/0/kids/0/kids/0/name"')
  local lists = json.SchemaValidator(json.SchemaDocument(
    '{"anyOf": [{"type": "integer"}, {"type": "array", "items": {"$ref": "#"}}]}'))
  t.eq(lists:validate(json.Document(string.rep("[", 30) .. "1" .. string.rep("]", 30))), true)
  t.eq(lists:validate(json.Document(string.rep("[", 30) .. '"x"' .. string.rep("]", 30))), false)
end)

case("a validation that would take too much stops with a message, and the validator recovers", function()
  local function fanOut(levels)
    local defs = { '"a0": {"type": "integer"}' }
    for i = 1, levels do
      defs[#defs + 1] = string.format('"a%d": {"allOf": [{"$ref": "#/definitions/a%d"}, {"$ref": "#/definitions/a%d"}]}',
        i, i - 1, i - 1)
    end
    return string.format('{"definitions": {%s}, "$ref": "#/definitions/a%d"}', table.concat(defs, ","), levels)
  end
  local cases = {
    -- 2^30 validators for the first value
    { fanOut(30), "1" },
    -- validators nested one level more at every level of the document
    { '{"anyOf": [{"type": "integer"}, {"type": "array", "items": {"$ref": "#"}}]}',
      string.rep("[", 100000) .. "1" .. string.rep("]", 100000) },
    -- a context for every level, visited for every value below it
    { '{"items": {"$ref": "#"}}', string.rep("[", 100000) .. string.rep("]", 100000) },
  }
  for _, c in ipairs(cases) do
    local validator = json.SchemaValidator(json.SchemaDocument(c[1]))
    local doc = json.Document(c[2])
    t.same({ validator:validate(doc) }, { false, "document too deep or too complex to validate against this schema" },
      c[1]:sub(1, 60))
    t.eq(validator:validate(json.Document("[]")), c[1]:find('"anyOf"') ~= nil or c[1]:find('"items"') ~= nil, c[1]:sub(1, 60))
  end
  t.eq(json.SchemaValidator(json.SchemaDocument(fanOut(8))):validate(json.Document("1")), true)
  t.eq(json.SchemaValidator(json.SchemaDocument('{"items": {"$ref": "#"}}')):validate(
    json.Document(string.rep("[", 2000) .. string.rep("]", 2000))), true)
end)

case("empty keyword values validate without touching null memory", function()
  for _, schema in ipairs({ '{"dependencies": {}}', '{"required": []}', '{"properties": {}, "required": []}',
    '{"patternProperties": {}}', '{"enum": []}', '{"items": []}' }) do
    local v = json.SchemaValidator(json.SchemaDocument(schema))
    t.eq(v:validate(json.Document('{"a": [1, {}]}')), true, schema)
    t.eq(v:validate(json.Document("[]")), true, schema)
  end
end)

case("numbers at the int64 edges validate without overflow", function()
  local v3 = json.SchemaValidator(json.SchemaDocument('{"multipleOf": 3}'))
  local v2 = json.SchemaValidator(json.SchemaDocument('{"multipleOf": 2}'))
  t.same({ v3:validate(json.Document("-9223372036854775808")) }, { false, 'invalid "multipleOf" in docuement at pointer "#"' })
  t.eq(v2:validate(json.Document("-9223372036854775808")), true)
  t.eq(v3:validate(json.Document("9223372036854775806")), true)
  local e = json.SchemaValidator(json.SchemaDocument('{"enum": [1e300, -1e300, 18446744073709551615, 0.5]}'))
  t.eq(e:validate(json.Document("1e300")), true)
  t.eq(e:validate(json.Document("-1e300")), true)
  t.eq(e:validate(json.Document("18446744073709551615")), true)
  t.eq(e:validate(json.Document("2")), false)
end)

case("schemas from tables and documents validate the same", function()
  local schema = { type = { "number", "string" } }
  for _, sd in ipairs({ json.SchemaDocument(schema), json.SchemaDocument(json.Document(schema)),
    json.SchemaDocument(json.encode(schema)) }) do
    local v = json.SchemaValidator(sd)
    t.eq(v:validate(json.Document("42")), true)
    t.eq(v:validate(json.Document('"text"')), true)
    t.same({ v:validate(json.Document('{"a": "b"}')) }, { false, 'invalid "type" in docuement at pointer "#"' })
  end
  t.eq(json.SchemaValidator(json.SchemaDocument()):validate(json.Document('{"any":[1]}')), true)
end)

case("a validator keeps its schema alive and the schema outlives its source", function()
  local doc = json.Document('{"type": "string"}')
  local validator = json.SchemaValidator(json.SchemaDocument(doc))
  doc:parse('{"type": "number"}')
  doc = nil
  collectgarbage()
  collectgarbage()
  t.eq(validator:validate(json.Document('"x"')), true)
  t.eq(validator:validate(json.Document("1")), false)
end)

case("validate checks its arguments", function()
  local validator = json.SchemaValidator(json.SchemaDocument())
  t.raises(function() validator:validate("{}") end, "rapidjson.Document expected")
  t.raises(function() validator:validate() end, "rapidjson.Document expected")
end)

return cases
