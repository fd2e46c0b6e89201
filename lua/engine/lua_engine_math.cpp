// The engine's value types on the script side: Vector2, Vector3, Vector4, Quaternion, Color, Rect.
// Values are small Lua tables ({x=, y=, z=}...) so scripts create and change them cheaply; the
// binder reads any such table and gives the tables it pushes the metatables defined here.
#include "engine/math.h"
#include "lua/binder/binder.h"

namespace lua {
namespace {

eng::Quaternion QuatEuler(eng::Vector3 e) { return eng::Quaternion::Euler(e); }
eng::Vector3 QuatToEuler(eng::Quaternion q) { return q.eulerAngles(); }
eng::Quaternion QuatMul(eng::Quaternion a, eng::Quaternion b) { return a * b; }
eng::Vector3 QuatRotate(eng::Quaternion q, eng::Vector3 v) { return q * v; }

constexpr const char kMathLua[] = R"lua(
local H = ...
local sqrt, abs, acos, min, max, floor = math.sqrt, math.abs, math.acos, math.min, math.max, math.floor
local setmetatable, rawget, type, format = setmetatable, rawget, type, string.format
local kEpsilon = 1e-5

local function clamp01(t) if t < 0 then return 0 elseif t > 1 then return 1 end return t end

-- A value type: `methods` holds statics and methods, `props` computed fields, `statics` fresh
-- constants (Vector3.zero returns a new vector each time).
local function valueType(name, methods, props, statics, new)
  local mt = {__name = name}
  mt.__index = function(v, k)
    local m = rawget(methods, k)
    if m ~= nil then return m end
    local p = props[k]
    if p then return p(v) end
  end
  setmetatable(methods, {
    __index = function(_, k) local s = statics[k] if s then return s() end end,
    __call = function(_, ...) return new(...) end,
  })
  methods.New = new
  _G[name] = methods
  return mt
end

-- Vector3 ---------------------------------------------------------------------------------------
local V3, V3props, V3statics = {}, {}, {}
local V3mt
local function v3(x, y, z) return setmetatable({x = x or 0, y = y or 0, z = z or 0}, V3mt) end
V3mt = valueType("Vector3", V3, V3props, V3statics, v3)
function V3.Set(v, x, y, z) v.x, v.y, v.z = x or 0, y or 0, z or 0 return v end
function V3.Clone(v) return v3(v.x, v.y, v.z) end
function V3.Dot(a, b) return a.x * b.x + a.y * b.y + a.z * b.z end
function V3.Cross(a, b) return v3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x) end
function V3.Scale(a, b) return v3(a.x * b.x, a.y * b.y, a.z * b.z) end
function V3.Magnitude(v) return sqrt(v.x * v.x + v.y * v.y + v.z * v.z) end
function V3.SqrMagnitude(v) return v.x * v.x + v.y * v.y + v.z * v.z end
function V3.Distance(a, b) local x, y, z = a.x - b.x, a.y - b.y, a.z - b.z return sqrt(x * x + y * y + z * z) end
function V3.Normalize(v)
  local m = V3.Magnitude(v)
  if m > kEpsilon then return v3(v.x / m, v.y / m, v.z / m) end
  return v3(0, 0, 0)
end
function V3.LerpUnclamped(a, b, t) return v3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t) end
function V3.Lerp(a, b, t) return V3.LerpUnclamped(a, b, clamp01(t)) end
function V3.Min(a, b) return v3(min(a.x, b.x), min(a.y, b.y), min(a.z, b.z)) end
function V3.Max(a, b) return v3(max(a.x, b.x), max(a.y, b.y), max(a.z, b.z)) end
function V3.Angle(a, b)
  local d = sqrt(V3.SqrMagnitude(a) * V3.SqrMagnitude(b))
  if d < 1e-15 then return 0 end
  return acos(max(-1, min(1, V3.Dot(a, b) / d))) * 57.29578
end
function V3.MoveTowards(cur, target, maxDelta)
  local x, y, z = target.x - cur.x, target.y - cur.y, target.z - cur.z
  local d = sqrt(x * x + y * y + z * z)
  if d <= maxDelta or d == 0 then return v3(target.x, target.y, target.z) end
  return v3(cur.x + x / d * maxDelta, cur.y + y / d * maxDelta, cur.z + z / d * maxDelta)
end
V3props.magnitude = V3.Magnitude
V3props.sqrMagnitude = V3.SqrMagnitude
V3props.normalized = V3.Normalize
V3statics.zero = function() return v3(0, 0, 0) end
V3statics.one = function() return v3(1, 1, 1) end
V3statics.up = function() return v3(0, 1, 0) end
V3statics.down = function() return v3(0, -1, 0) end
V3statics.left = function() return v3(-1, 0, 0) end
V3statics.right = function() return v3(1, 0, 0) end
V3statics.forward = function() return v3(0, 0, 1) end
V3statics.back = function() return v3(0, 0, -1) end
V3mt.__add = function(a, b) return v3(a.x + b.x, a.y + b.y, a.z + b.z) end
V3mt.__sub = function(a, b) return v3(a.x - b.x, a.y - b.y, a.z - b.z) end
V3mt.__unm = function(a) return v3(-a.x, -a.y, -a.z) end
V3mt.__mul = function(a, b)
  if type(a) == "number" then return v3(b.x * a, b.y * a, b.z * a) end
  if type(b) == "number" then return v3(a.x * b, a.y * b, a.z * b) end
  return v3(a.x * b.x, a.y * b.y, a.z * b.z)
end
V3mt.__div = function(a, d) return v3(a.x / d, a.y / d, a.z / d) end
V3mt.__eq = function(a, b)
  local x, y, z = a.x - b.x, a.y - b.y, a.z - b.z
  return x * x + y * y + z * z < kEpsilon * kEpsilon
end
V3mt.__tostring = function(v) return format("(%.2f, %.2f, %.2f)", v.x, v.y, v.z) end

-- Vector2 ---------------------------------------------------------------------------------------
local V2, V2props, V2statics = {}, {}, {}
local V2mt
local function v2(x, y) return setmetatable({x = x or 0, y = y or 0}, V2mt) end
V2mt = valueType("Vector2", V2, V2props, V2statics, v2)
function V2.Set(v, x, y) v.x, v.y = x or 0, y or 0 return v end
function V2.Clone(v) return v2(v.x, v.y) end
function V2.Dot(a, b) return a.x * b.x + a.y * b.y end
function V2.Scale(a, b) return v2(a.x * b.x, a.y * b.y) end
function V2.Magnitude(v) return sqrt(v.x * v.x + v.y * v.y) end
function V2.SqrMagnitude(v) return v.x * v.x + v.y * v.y end
function V2.Distance(a, b) local x, y = a.x - b.x, a.y - b.y return sqrt(x * x + y * y) end
function V2.Normalize(v)
  local m = V2.Magnitude(v)
  if m > kEpsilon then return v2(v.x / m, v.y / m) end
  return v2(0, 0)
end
function V2.LerpUnclamped(a, b, t) return v2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t) end
function V2.Lerp(a, b, t) return V2.LerpUnclamped(a, b, clamp01(t)) end
function V2.Min(a, b) return v2(min(a.x, b.x), min(a.y, b.y)) end
function V2.Max(a, b) return v2(max(a.x, b.x), max(a.y, b.y)) end
V2props.magnitude = V2.Magnitude
V2props.sqrMagnitude = V2.SqrMagnitude
V2props.normalized = V2.Normalize
V2statics.zero = function() return v2(0, 0) end
V2statics.one = function() return v2(1, 1) end
V2statics.up = function() return v2(0, 1) end
V2statics.down = function() return v2(0, -1) end
V2statics.left = function() return v2(-1, 0) end
V2statics.right = function() return v2(1, 0) end
V2mt.__add = function(a, b) return v2(a.x + b.x, a.y + b.y) end
V2mt.__sub = function(a, b) return v2(a.x - b.x, a.y - b.y) end
V2mt.__unm = function(a) return v2(-a.x, -a.y) end
V2mt.__mul = function(a, b)
  if type(a) == "number" then return v2(b.x * a, b.y * a) end
  if type(b) == "number" then return v2(a.x * b, a.y * b) end
  return v2(a.x * b.x, a.y * b.y)
end
V2mt.__div = function(a, d) return v2(a.x / d, a.y / d) end
V2mt.__eq = function(a, b)
  local x, y = a.x - b.x, a.y - b.y
  return x * x + y * y < kEpsilon * kEpsilon
end
V2mt.__tostring = function(v) return format("(%.2f, %.2f)", v.x, v.y) end

-- Vector4 ---------------------------------------------------------------------------------------
local V4, V4props, V4statics = {}, {}, {}
local V4mt
local function v4(x, y, z, w) return setmetatable({x = x or 0, y = y or 0, z = z or 0, w = w or 0}, V4mt) end
V4mt = valueType("Vector4", V4, V4props, V4statics, v4)
function V4.Dot(a, b) return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w end
function V4.Magnitude(v) return sqrt(V4.Dot(v, v)) end
V4props.magnitude = V4.Magnitude
V4statics.zero = function() return v4(0, 0, 0, 0) end
V4statics.one = function() return v4(1, 1, 1, 1) end
V4mt.__add = function(a, b) return v4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w) end
V4mt.__sub = function(a, b) return v4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w) end
V4mt.__mul = function(a, b)
  if type(a) == "number" then a, b = b, a end
  return v4(a.x * b, a.y * b, a.z * b, a.w * b)
end
V4mt.__eq = function(a, b)
  local x, y, z, w = a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w
  return x * x + y * y + z * z + w * w < kEpsilon * kEpsilon
end
V4mt.__tostring = function(v) return format("(%.2f, %.2f, %.2f, %.2f)", v.x, v.y, v.z, v.w) end

-- Quaternion ------------------------------------------------------------------------------------
local Q, Qprops, Qstatics = {}, {}, {}
local Qmt
local function quat(x, y, z, w) return setmetatable({x = x or 0, y = y or 0, z = z or 0, w = w or 1}, Qmt) end
Qmt = valueType("Quaternion", Q, Qprops, Qstatics, quat)
function Q.Euler(x, y, z)
  if type(x) == "table" then return H.euler(x) end
  return H.euler(v3(x, y, z))
end
function Q.AngleAxis(angle, axis)
  local n = V3.Normalize(axis)
  local h = angle * 0.00872664626  -- half the angle in radians
  local s = math.sin(h)
  return quat(n.x * s, n.y * s, n.z * s, math.cos(h))
end
function Q.Inverse(q) return quat(-q.x, -q.y, -q.z, q.w) end
function Q.Dot(a, b) return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w end
function Q.Angle(a, b) local d = min(abs(Q.Dot(a, b)), 1) return d > 1 - 1e-6 and 0 or acos(d) * 2 * 57.29578 end
Qprops.eulerAngles = function(q) return H.toEuler(q) end
Qstatics.identity = function() return quat(0, 0, 0, 1) end
Qmt.__mul = function(a, b)
  if rawget(b, "w") ~= nil then return H.mul(a, b) end
  return H.rotate(a, b)
end
Qmt.__eq = function(a, b) return Q.Dot(a, b) > 1 - 1e-6 end
Qmt.__tostring = function(q) return format("(%.5f, %.5f, %.5f, %.5f)", q.x, q.y, q.z, q.w) end

-- Color -----------------------------------------------------------------------------------------
local C, Cprops, Cstatics = {}, {}, {}
local Cmt
local function color(r, g, b, a) return setmetatable({r = r or 0, g = g or 0, b = b or 0, a = a or 1}, Cmt) end
Cmt = valueType("Color", C, Cprops, Cstatics, color)
function C.Lerp(p, q, t)
  t = clamp01(t)
  return color(p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t, p.a + (q.a - p.a) * t)
end
Cstatics.white = function() return color(1, 1, 1, 1) end
Cstatics.black = function() return color(0, 0, 0, 1) end
Cstatics.red = function() return color(1, 0, 0, 1) end
Cstatics.green = function() return color(0, 1, 0, 1) end
Cstatics.blue = function() return color(0, 0, 1, 1) end
Cstatics.yellow = function() return color(1, 0.92156863, 0.015686275, 1) end
Cstatics.gray = function() return color(0.5, 0.5, 0.5, 1) end
Cstatics.clear = function() return color(0, 0, 0, 0) end
Cmt.__add = function(p, q) return color(p.r + q.r, p.g + q.g, p.b + q.b, p.a + q.a) end
Cmt.__sub = function(p, q) return color(p.r - q.r, p.g - q.g, p.b - q.b, p.a - q.a) end
Cmt.__mul = function(p, q)
  if type(p) == "number" then p, q = q, p end
  if type(q) == "number" then return color(p.r * q, p.g * q, p.b * q, p.a * q) end
  return color(p.r * q.r, p.g * q.g, p.b * q.b, p.a * q.a)
end
Cmt.__eq = function(p, q)
  return abs(p.r - q.r) < kEpsilon and abs(p.g - q.g) < kEpsilon and abs(p.b - q.b) < kEpsilon and abs(p.a - q.a) < kEpsilon
end
Cmt.__tostring = function(c) return format("RGBA(%.3f, %.3f, %.3f, %.3f)", c.r, c.g, c.b, c.a) end

-- Rect ------------------------------------------------------------------------------------------
local R, Rprops, Rstatics = {}, {}, {}
local Rmt
local function rect(x, y, w, h) return setmetatable({x = x or 0, y = y or 0, width = w or 0, height = h or 0}, Rmt) end
Rmt = valueType("Rect", R, Rprops, Rstatics, rect)
function R.Contains(r, p) return p.x >= r.x and p.x < r.x + r.width and p.y >= r.y and p.y < r.y + r.height end
function R.Overlaps(a, b)
  return b.x < a.x + a.width and b.x + b.width > a.x and b.y < a.y + a.height and b.y + b.height > a.y
end
Rprops.xMin = function(r) return r.x end
Rprops.yMin = function(r) return r.y end
Rprops.xMax = function(r) return r.x + r.width end
Rprops.yMax = function(r) return r.y + r.height end
Rprops.center = function(r) return v2(r.x + r.width / 2, r.y + r.height / 2) end
Rprops.size = function(r) return v2(r.width, r.height) end
Rprops.position = function(r) return v2(r.x, r.y) end
Rstatics.zero = function() return rect(0, 0, 0, 0) end
Rmt.__eq = function(a, b) return a.x == b.x and a.y == b.y and a.width == b.width and a.height == b.height end
Rmt.__tostring = function(r) return format("(x:%.2f, y:%.2f, width:%.2f, height:%.2f)", r.x, r.y, r.width, r.height) end

return {Vector2 = V2mt, Vector3 = V3mt, Vector4 = V4mt, Quaternion = Qmt, Color = Cmt, Rect = Rmt}
)lua";

void PushHelper(lua_State* L, const char* name, lua_CFunction fn) {
  lua_pushstring(L, name);
  lua_pushcclosure(L, fn, 1);
  lua_setfield(L, -2, name + sizeof("Quaternion.") - 1);
}

template <class T>
void TakeMetatable(lua_State* L, const char* name) {
  lua_getfield(L, -1, name);
  SetValueMetatable<T>(L);
}

}  // namespace

void OpenEngineMath(Binder& binder) {
  lua_State* L = binder.state();
  StackCheck check(L, 0, "engine math");
  if (luaL_loadbuffer(L, kMathLua, sizeof kMathLua - 1, "=engine_math") != LUA_OK)
    throw std::logic_error(std::string("engine math failed to load: ") + lua_tostring(L, -1));
  lua_createtable(L, 0, 4);
  PushHelper(L, "Quaternion.euler", kThunk<&QuatEuler>);
  PushHelper(L, "Quaternion.toEuler", kThunk<&QuatToEuler>);
  PushHelper(L, "Quaternion.mul", kThunk<&QuatMul>);
  PushHelper(L, "Quaternion.rotate", kThunk<&QuatRotate>);
  if (lua_pcall(L, 1, 1, 0) != LUA_OK) {
    std::string err = lua_tostring(L, -1);
    lua_pop(L, 1);
    throw std::logic_error("engine math failed: " + err);
  }
  TakeMetatable<eng::Vector2>(L, "Vector2");
  TakeMetatable<eng::Vector3>(L, "Vector3");
  TakeMetatable<eng::Vector4>(L, "Vector4");
  TakeMetatable<eng::Quaternion>(L, "Quaternion");
  TakeMetatable<eng::Color>(L, "Color");
  TakeMetatable<eng::Rect>(L, "Rect");
  lua_pop(L, 1);
}

}  // namespace lua
