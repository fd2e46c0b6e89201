#include "engine/assets/sprite_atlas.h"

#include <rapidjson/document.h>

#include <cmath>

#include "engine/json_reader.h"

namespace eng {
namespace {

// An atlas is an object of sprites holding arrays of numbers: four levels, with room to spare.
constexpr unsigned kMaxJsonDepth = 16;

bool ReadFloats(const rapidjson::Value& obj, const char* key, float* out, size_t n, bool required, std::string& why) {
  auto it = obj.FindMember(key);
  if (it == obj.MemberEnd()) {
    if (required) why = std::string("\"") + key + "\" is missing";
    return !required;
  }
  if (!it->value.IsArray() || it->value.Size() != n) {
    why = std::string("\"") + key + "\" must be an array of " + std::to_string(n) + " numbers";
    return false;
  }
  for (rapidjson::SizeType i = 0; i < n; ++i) {
    if (!it->value[i].IsNumber()) {
      why = std::string("\"") + key + "\" must hold numbers";
      return false;
    }
    out[i] = static_cast<float>(it->value[i].GetDouble());
    if (!std::isfinite(out[i])) {
      why = std::string("\"") + key + "\" must hold finite numbers";
      return false;
    }
  }
  return true;
}

}  // namespace

std::shared_ptr<SpriteAtlas> SpriteAtlas::FromJson(std::string name, std::string_view json,
                                                   const std::function<std::shared_ptr<Texture2D>(const std::string&)>& loadTexture,
                                                   std::string* error) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<SpriteAtlas> {
    if (error) *error = "sprite atlas " + name + ": " + why;
    return nullptr;
  };
  rapidjson::Document doc;
  std::string parseError;
  if (!ReadJson(json, doc, parseError, {.maxDepth = kMaxJsonDepth})) return fail(parseError);
  if (!doc.IsObject()) return fail("not a JSON object");
  // Read through const values: rapidjson's non-const member iterators compare ambiguously in C++20.
  const rapidjson::Value& root = doc;
  auto tex = root.FindMember("texture");
  if (tex == root.MemberEnd() || !tex->value.IsString()) return fail("\"texture\" must name the texture");
  auto sprites = root.FindMember("sprites");
  if (sprites == root.MemberEnd() || !sprites->value.IsArray()) return fail("\"sprites\" must be an array");
  auto texture = loadTexture(tex->value.GetString());
  if (!texture) return fail(std::string("texture ") + tex->value.GetString() + " not found");

  std::shared_ptr<SpriteAtlas> atlas(new SpriteAtlas());
  atlas->SetName(std::move(name));
  atlas->texture_ = texture;
  rapidjson::SizeType index = 0;
  for (auto& s : sprites->value.GetArray()) {
    const std::string where = "sprites[" + std::to_string(index++) + "]: ";
    if (!s.IsObject()) return fail(where + "not an object");
    auto n = s.FindMember("name");
    if (n == s.MemberEnd() || !n->value.IsString()) return fail(where + "\"name\" must be a text");
    float rect[4], pivot[2] = {0.5f, 0.5f}, border[4] = {0, 0, 0, 0};
    std::string why;
    if (!ReadFloats(s, "rect", rect, 4, true, why) || !ReadFloats(s, "pivot", pivot, 2, false, why) ||
        !ReadFloats(s, "border", border, 4, false, why))
      return fail(where + why);
    float ppu = 100;
    auto p = s.FindMember("pixelsPerUnit");
    if (p != s.MemberEnd()) {
      if (!p->value.IsNumber() || p->value.GetDouble() <= 0) return fail(where + "\"pixelsPerUnit\" must be a positive number");
      ppu = static_cast<float>(p->value.GetDouble());
    }
    if (rect[0] < 0 || rect[1] < 0 || rect[2] < 0 || rect[3] < 0 || rect[0] + rect[2] > texture->width() ||
        rect[1] + rect[3] > texture->height())
      return fail(where + "the rectangle leaves the " + std::to_string(texture->width()) + "x" +
                  std::to_string(texture->height()) + " texture");
    auto sprite = Sprite::Create(texture, Rect{rect[0], rect[1], rect[2], rect[3]}, Vector2{pivot[0], pivot[1]}, ppu,
                                 Vector4{border[0], border[1], border[2], border[3]});
    if (!sprite) return fail(where + "the sprite cannot be made");
    sprite->SetName(n->value.GetString());
    atlas->sprites_.push_back(std::move(sprite));
  }
  return atlas;
}

std::shared_ptr<Sprite> SpriteAtlas::GetSprite(std::string_view name) const {
  for (auto& s : sprites_)
    if (s->name() == name) return s;
  return nullptr;
}

}  // namespace eng
