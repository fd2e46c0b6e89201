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
