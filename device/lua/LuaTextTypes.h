// Two value types that Util hands to scripts: JObject, a node of a parsed JSON document
// (Util.JsonStrConvert), and StringBuilder, the growable text of the countdown helpers
// (Util.GetCDTimeSeconds, Util.GetCDTime). Registered by OpenJsonAndTextTypes (lua_JObject.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>

#include "engine/value.h"

namespace shell_lua {

// One node of a parsed document; the document stays alive while any node of it is held.
class JObject {
 public:
  JObject(std::shared_ptr<const rapidjson::Document> doc, const rapidjson::Value* value)
      : doc_(std::move(doc)), value_(value) {}
  static std::shared_ptr<JObject> FromDocument(rapidjson::Document doc);

  const rapidjson::Value& value() const { return *value_; }
  std::shared_ptr<JObject> Child(const rapidjson::Value* v) const { return std::make_shared<JObject>(doc_, v); }

  // "Object", "Array", "String", "Integer", "Float", "Boolean" or "Null".
  std::string Type() const;
  // Members of an object, elements of an array, 0 for anything else.
  int64_t Count() const;
  std::vector<std::string> Keys() const;
  bool ContainsKey(std::string_view key) const { return Member(key) != nullptr; }
  // The member `key` of an object, or the element at the 0-based position of an array; none else.
  std::shared_ptr<JObject> GetValue(const eng::Value& key) const;
  // A scalar's value; none for objects, arrays and null.
  eng::Value Value() const;
  // The node as compact JSON text.
  std::string ToString() const;

  const rapidjson::Value* Member(std::string_view key) const;

 private:
  std::shared_ptr<const rapidjson::Document> doc_;
  const rapidjson::Value* value_;
};

class StringBuilder {
 public:
  StringBuilder() = default;
  explicit StringBuilder(std::string t) : text(std::move(t)) {}
  std::string text;
  // In UTF-16 code units, as the scripts count characters.
  int64_t Length() const;
};

}  // namespace shell_lua
