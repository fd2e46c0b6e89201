// The parameters of a marketing event: a dictionary from text to value that keeps its entries in
// insertion order (the adapters see them in that order), and the values it holds. Numbers keep
// their type (32-bit or 64-bit integer, 32-bit float, double), because each analytics service
// converts them its own way; a dictionary may hold another one (a purchase's extra parameters).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace attribution {

class Dictionary;
using DictionaryPtr = std::shared_ptr<Dictionary>;

class ADValue {
 public:
  enum class Type { None, Bool, Int32, Int64, Float, Double, Text, Dictionary };

  ADValue() = default;
  ADValue(std::nullptr_t) {}
  ADValue(bool b) : v_(b) {}
  ADValue(int32_t i) : v_(i) {}
  ADValue(int64_t i) : v_(i) {}
  ADValue(float f) : v_(f) {}
  ADValue(double d) : v_(d) {}
  ADValue(std::string s) : v_(std::move(s)) {}
  ADValue(std::string_view s) : v_(std::string(s)) {}
  ADValue(const char* s) : v_(std::string(s)) {}
  ADValue(DictionaryPtr d) : v_(std::move(d)) {}

  Type type() const { return static_cast<Type>(v_.index()); }
  bool IsNone() const { return type() == Type::None; }
  // "none", "bool", "int32", "int64", "float", "double", "text", "dictionary".
  const char* TypeName() const;

  template <class T>
  const T* Get() const { return std::get_if<T>(&v_); }
  const std::string* Text() const { return Get<std::string>(); }
  const Dictionary* Dict() const {
    auto p = Get<DictionaryPtr>();
    return p ? p->get() : nullptr;
  }

  // The value's text form: a text as it is; integers in decimal; floats and doubles in the
  // shortest form that reads back as the same number ("7", "9.99", "NaN", "Infinity"); "true" or
  // "false"; none as the empty text; a dictionary as its JSON text.
  std::string ToText() const;

  friend bool operator==(const ADValue& a, const ADValue& b);

 private:
  std::variant<std::monostate, bool, int32_t, int64_t, float, double, std::string, DictionaryPtr> v_;
};

class Dictionary {
 public:
  using Entry = std::pair<std::string, ADValue>;

  Dictionary() = default;
  Dictionary(std::initializer_list<Entry> entries) : entries_(entries) {}
  static DictionaryPtr Make(std::initializer_list<Entry> entries = {}) { return std::make_shared<Dictionary>(entries); }

  // Sets the value of `key`: in its place when the key is there, else at the end.
  void Set(std::string_view key, ADValue value);
  const ADValue* Find(std::string_view key) const;
  bool Contains(std::string_view key) const { return Find(key) != nullptr; }
  bool Remove(std::string_view key);

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  const std::vector<Entry>& entries() const { return entries_; }

  // {"key":value,...} in order; numbers as numbers (a number JSON cannot hold as its text form
  // in a string), none as null.
  std::string ToJson() const;

  friend bool operator==(const Dictionary& a, const Dictionary& b) { return a.entries_ == b.entries_; }

 private:
  std::vector<Entry> entries_;
};

}  // namespace attribution
