// Building the one-line JSON objects the stand-ins record: rapidjson's writer with the number
// forms the lines use (a float in its shortest form, a number that JSON cannot hold as null).
#pragma once

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace standin {

class JsonLine {
 public:
  JsonLine() : writer_(buffer_) { writer_.StartObject(); }

  rapidjson::Writer<rapidjson::StringBuffer>& w() { return writer_; }
  JsonLine& Key(std::string_view k) {
    writer_.Key(k.data(), static_cast<rapidjson::SizeType>(k.size()));
    return *this;
  }
  JsonLine& String(std::string_view s) {
    writer_.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
    return *this;
  }
  JsonLine& Bool(bool b) {
    writer_.Bool(b);
    return *this;
  }
  JsonLine& Int(int64_t i) {
    writer_.Int64(i);
    return *this;
  }
  JsonLine& Null() {
    writer_.Null();
    return *this;
  }
  // The shortest text that reads back as the same float (9.99, not 9.9899997711181641).
  JsonLine& Float(float f) { return Number(f); }
  JsonLine& Double(double d) { return Number(d); }
  // One member "key": "text".
  JsonLine& Field(std::string_view k, std::string_view v) { return Key(k).String(v); }

  // The finished object's text (the object is closed at the first call).
  std::string_view Text() {
    if (!closed_) {
      writer_.EndObject();
      closed_ = true;
    }
    return {buffer_.GetString(), buffer_.GetSize()};
  }

 private:
  template <class T>
  JsonLine& Number(T v) {
    if (!std::isfinite(v)) {
      writer_.Null();  // NaN and infinities have no JSON form
      return *this;
    }
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, v);
    std::string_view s(text, static_cast<size_t>(r.ptr - text));
    std::string fixed;
    if (s.find_first_of(".eE") == std::string_view::npos) {  // "7" for 7.0: keep it a float in the text
      fixed = std::string(s) + ".0";
      s = fixed;
    }
    writer_.RawValue(s.data(), s.size(), rapidjson::kNumberType);
    return *this;
  }

  rapidjson::StringBuffer buffer_;
  rapidjson::Writer<rapidjson::StringBuffer> writer_;
  bool closed_ = false;
};

}  // namespace standin
