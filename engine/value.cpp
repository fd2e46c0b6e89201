#include "engine/value.h"

#include <cstdio>

#include "engine/object.h"

namespace eng {

bool Value::AsBool() const {
  switch (type()) {
    case Type::None: return false;
    case Type::Bool: return std::get<bool>(v_);
    case Type::Int32: return std::get<int32_t>(v_) != 0;
    case Type::Int64: return std::get<int64_t>(v_) != 0;
    case Type::Double: return std::get<double>(v_) != 0;
    case Type::Object: return !IsNull(std::get<std::shared_ptr<Object>>(v_));
    default: return true;
  }
}

int64_t Value::AsInt() const {
  switch (type()) {
    case Type::Bool: return std::get<bool>(v_) ? 1 : 0;
    case Type::Int32: return std::get<int32_t>(v_);
    case Type::Int64: return std::get<int64_t>(v_);
    case Type::Double: return static_cast<int64_t>(std::get<double>(v_));
    default: return 0;
  }
}

double Value::AsDouble() const {
  switch (type()) {
    case Type::Int32: return std::get<int32_t>(v_);
    case Type::Int64: return static_cast<double>(std::get<int64_t>(v_));
    case Type::Double: return std::get<double>(v_);
    default: return 0;
  }
}

const std::string& Value::AsText() const {
  static const std::string kEmpty;
  auto p = std::get_if<std::string>(&v_);
  return p ? *p : kEmpty;
}

const Bytes& Value::AsBytes() const {
  static const Bytes kEmpty;
  auto p = std::get_if<Bytes>(&v_);
  return p ? *p : kEmpty;
}

std::shared_ptr<Object> Value::AsObject() const {
  auto p = std::get_if<std::shared_ptr<Object>>(&v_);
  return p ? *p : nullptr;
}

std::shared_ptr<ScriptRef> Value::AsScript() const {
  auto p = std::get_if<std::shared_ptr<ScriptRef>>(&v_);
  return p ? *p : nullptr;
}

std::string Value::ToString() const {
  switch (type()) {
    case Type::None: return "none";
    case Type::Bool: return std::get<bool>(v_) ? "true" : "false";
    case Type::Int32: return std::to_string(std::get<int32_t>(v_));
    case Type::Int64: return std::to_string(std::get<int64_t>(v_));
    case Type::Double: {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.17g", std::get<double>(v_));
      return buf;
    }
    case Type::Text: return "\"" + std::get<std::string>(v_) + "\"";
    case Type::Bytes: return "bytes[" + std::to_string(std::get<Bytes>(v_).size()) + "]";
    case Type::Object: {
      auto& o = std::get<std::shared_ptr<Object>>(v_);
      if (IsNull(o)) return "null";
      return std::string(o->TypeName()) + "(" + o->name() + ")";
    }
    case Type::Script: {
      auto& s = std::get<std::shared_ptr<ScriptRef>>(v_);
      return s ? s->Describe() : "none";
    }
  }
  return "?";
}

}  // namespace eng
