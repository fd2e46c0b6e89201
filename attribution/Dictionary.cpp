#include "attribution/Dictionary.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <charconv>
#include <cmath>

namespace attribution {
namespace {

template <class T>
std::string NumberText(T v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char text[64];
  const auto r = std::to_chars(text, text + sizeof text, v);
  return std::string(text, r.ptr);
}

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

void WriteDictionary(Writer& w, const Dictionary& d, int depth);

void WriteValue(Writer& w, const ADValue& v, int depth) {
  switch (v.type()) {
    case ADValue::Type::None: w.Null(); return;
    case ADValue::Type::Bool: w.Bool(*v.Get<bool>()); return;
    case ADValue::Type::Int32: w.Int(*v.Get<int32_t>()); return;
    case ADValue::Type::Int64: w.Int64(*v.Get<int64_t>()); return;
    case ADValue::Type::Float:
    case ADValue::Type::Double: {
      const double d = v.type() == ADValue::Type::Float ? static_cast<double>(*v.Get<float>()) : *v.Get<double>();
      const std::string text = v.ToText();
      if (std::isfinite(d)) w.RawValue(text.data(), text.size(), rapidjson::kNumberType);
      else w.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
      return;
    }
    case ADValue::Type::Text: w.String(v.Text()->data(), static_cast<rapidjson::SizeType>(v.Text()->size())); return;
    case ADValue::Type::Dictionary:
      if (const Dictionary* d = v.Dict(); d && depth < 32) WriteDictionary(w, *d, depth + 1);
      else w.Null();  // a dictionary that holds itself ends here
      return;
  }
}

void WriteDictionary(Writer& w, const Dictionary& d, int depth) {
  w.StartObject();
  for (const auto& [key, value] : d) {
    w.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
    WriteValue(w, value, depth);
  }
  w.EndObject();
}

}  // namespace

const char* ADValue::TypeName() const {
  static constexpr const char* kNames[] = {"none", "bool", "int32", "int64", "float", "double", "text", "dictionary"};
  return kNames[v_.index()];
}

std::string ADValue::ToText() const {
  switch (type()) {
    case Type::None: return {};
    case Type::Bool: return *Get<bool>() ? "true" : "false";
    case Type::Int32: return std::to_string(*Get<int32_t>());
    case Type::Int64: return std::to_string(*Get<int64_t>());
    case Type::Float: return NumberText(*Get<float>());
    case Type::Double: return NumberText(*Get<double>());
    case Type::Text: return *Text();
    case Type::Dictionary: return Dict() ? Dict()->ToJson() : "null";
  }
  return {};
}

bool operator==(const ADValue& a, const ADValue& b) {
  if (a.type() != b.type()) return false;
  if (a.type() == ADValue::Type::Dictionary) {
    const Dictionary* x = a.Dict();
    const Dictionary* y = b.Dict();
    return x == y || (x && y && *x == *y);
  }
  return a.v_ == b.v_;
}

void Dictionary::Set(std::string_view key, ADValue value) {
  for (auto& [k, v] : entries_) {
    if (k == key) {
      v = std::move(value);
      return;
    }
  }
  entries_.emplace_back(std::string(key), std::move(value));
}

const ADValue* Dictionary::Find(std::string_view key) const {
  for (const auto& [k, v] : entries_)
    if (k == key) return &v;
  return nullptr;
}

bool Dictionary::Remove(std::string_view key) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->first == key) {
      entries_.erase(it);
      return true;
    }
  }
  return false;
}

std::string Dictionary::ToJson() const {
  rapidjson::StringBuffer buffer;
  Writer w(buffer);
  WriteDictionary(w, *this, 0);
  return {buffer.GetString(), buffer.GetSize()};
}

}  // namespace attribution
