// A boxed value: what event arguments, queue records and callback arrays carry across the shell
// and the script side. None, bool, 32/64-bit integers, double, text, bytes, an engine object, or a
// reference to a script value (held by the script host; released on the main thread).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace eng {

class Object;

// A value owned by the script side (a function, a table). The script host implements it; dropping
// the last shared_ptr hands the release to the host's per-frame housekeeping, so any thread may drop it.
class ScriptRef {
 public:
  virtual ~ScriptRef() = default;
  // A short description for logs ("function", "table"...).
  virtual std::string Describe() const = 0;
};

using Bytes = std::vector<uint8_t>;

class Value {
 public:
  enum class Type { None, Bool, Int32, Int64, Double, Text, Bytes, Object, Script };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  Value(int32_t i) : v_(i) {}
  Value(int64_t i) : v_(i) {}
  Value(double d) : v_(d) {}
  Value(float f) : v_(static_cast<double>(f)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(Bytes b) : v_(std::move(b)) {}
  Value(std::shared_ptr<Object> o) : v_(std::move(o)) {}
  template <class T, class = std::enable_if_t<std::is_base_of_v<Object, T>>>
  Value(std::shared_ptr<T> o) : v_(std::static_pointer_cast<Object>(std::move(o))) {}
  Value(std::shared_ptr<ScriptRef> r) : v_(std::move(r)) {}

  Type type() const { return static_cast<Type>(v_.index()); }
  bool IsNone() const { return type() == Type::None; }
  bool IsNumber() const { return type() == Type::Int32 || type() == Type::Int64 || type() == Type::Double; }

  bool AsBool() const;                      // bool; numbers != 0; none false; anything else true
  int64_t AsInt() const;                    // integers; doubles truncated; bool 0/1; else 0
  double AsDouble() const;                  // any number; else 0
  const std::string& AsText() const;        // text, else an empty text
  const Bytes& AsBytes() const;             // bytes, else empty bytes
  std::shared_ptr<Object> AsObject() const; // object (possibly destroyed), else null
  std::shared_ptr<ScriptRef> AsScript() const;

  template <class T>
  const T* Get() const { return std::get_if<T>(&v_); }

  // A readable rendering for logs and tests: none, true, 42, 1.5, "text", bytes[3], object name...
  std::string ToString() const;

  friend bool operator==(const Value& a, const Value& b) { return a.v_ == b.v_; }

 private:
  std::variant<std::monostate, bool, int32_t, int64_t, double, std::string, Bytes,
               std::shared_ptr<Object>, std::shared_ptr<ScriptRef>>
      v_;
};

using ValueArray = std::vector<Value>;

}  // namespace eng
