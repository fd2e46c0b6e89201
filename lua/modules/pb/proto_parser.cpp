#include "lua/modules/pb/proto_parser.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_set>

namespace luapb::proto {

namespace gp = google::protobuf;
using FDP = gp::FieldDescriptorProto;

// ---------------------------------------------------------------- number and string texts

namespace {

locale_t CLocale() {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return c_locale;
}

// "%.{precision}g", or "%.{fallback}g" when that does not read back as the same value (as
// protobuf's SimpleDtoa / SimpleFtoa write numbers; to_chars writes exponents as printf does).
std::string ShortestGeneral(double v, int precision, int fallback_precision, bool as_float) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof(buf) - 1, v, std::chars_format::general, precision);
  *r.ptr = '\0';
  bool exact = as_float ? strtof_l(buf, nullptr, CLocale()) == float(v)
                        : strtod_l(buf, nullptr, CLocale()) == v;
  if (exact) return std::string(buf, r.ptr);
  r = std::to_chars(buf, buf + sizeof(buf), v, std::chars_format::general, fallback_precision);
  return std::string(buf, r.ptr);
}

std::string SpecialFloat(double v) {
  if (std::isnan(v)) return "nan";
  return v < 0 ? "-inf" : "inf";
}

}  // namespace

std::string FormatDouble(double v) {
  if (!std::isfinite(v)) return SpecialFloat(v);
  return ShortestGeneral(v, 15, 17, false);
}

std::string FormatFloat(float v) {
  if (!std::isfinite(v)) return SpecialFloat(v);
  return ShortestGeneral(double(v), 6, 9, true);
}

std::string CEscape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\"': out += "\\\""; break;
      case '\'': out += "\\\'"; break;
      case '\\': out += "\\\\"; break;
      default:
        if (c < 0x20 || c >= 0x7F) {
          out.push_back('\\');
          out.push_back(char('0' + (c >> 6)));
          out.push_back(char('0' + ((c >> 3) & 7)));
          out.push_back(char('0' + (c & 7)));
        } else {
          out.push_back(char(c));
        }
    }
  }
  return out;
}

std::string MapEntryName(std::string_view field_name) {
  std::string result;
  result.reserve(field_name.size() + 5);
  bool cap_next = true;
  for (char c : field_name) {
    if (c == '_') {
      cap_next = true;
    } else if (cap_next) {
      result.push_back(c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c);
      cap_next = false;
    } else {
      result.push_back(c);
    }
  }
  result += "Entry";
  return result;
}

namespace {

// ---------------------------------------------------------------- tokens

enum class Tok { kEnd, kIdent, kInt, kFloat, kString, kSymbol };

struct Token {
  Tok kind = Tok::kEnd;
  std::string_view text;
  Pos pos;
};

struct Failure {
  Pos pos;
  std::string message;
};

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// Splits the whole text into tokens (comments and white space dropped).
class Lexer {
 public:
  explicit Lexer(std::string_view src) : src_(src) {}

  std::vector<Token> Run() {
    std::vector<Token> out;
    for (;;) {
      SkipSpaceAndComments();
      Token t;
      t.pos = Here();
      if (i_ >= src_.size()) {
        t.kind = Tok::kEnd;
        out.push_back(t);
        return out;
      }
      size_t start = i_;
      char c = src_[i_];
      if (IsLetter(c)) {
        while (i_ < src_.size() && (IsLetter(src_[i_]) || IsDigit(src_[i_]))) ++i_;
        t.kind = Tok::kIdent;
      } else if (IsDigit(c) || (c == '.' && i_ + 1 < src_.size() && IsDigit(src_[i_ + 1]))) {
        t.kind = Number();
      } else if (c == '"' || c == '\'') {
        String(c);
        t.kind = Tok::kString;
      } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
        throw Failure{t.pos, "invalid control character in text"};
      } else {
        ++i_;
        t.kind = Tok::kSymbol;
      }
      t.text = src_.substr(start, i_ - start);
      col_ += int(i_ - start);
      out.push_back(t);
    }
  }

 private:
  Pos Here() const { return Pos{line_, col_}; }

  void Advance() {  // over one character that may be a line break
    if (src_[i_] == '\n') {
      ++line_;
      col_ = 1;
    } else {
      ++col_;
    }
    ++i_;
  }

  void SkipSpaceAndComments() {
    while (i_ < src_.size()) {
      char c = src_[i_];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f') {
        Advance();
      } else if (c == '/' && i_ + 1 < src_.size() && src_[i_ + 1] == '/') {
        while (i_ < src_.size() && src_[i_] != '\n') Advance();
      } else if (c == '/' && i_ + 1 < src_.size() && src_[i_ + 1] == '*') {
        Pos at = Here();
        Advance();
        Advance();
        for (;;) {
          if (i_ >= src_.size()) throw Failure{at, "unfinished comment"};
          if (src_[i_] == '*' && i_ + 1 < src_.size() && src_[i_ + 1] == '/') {
            Advance();
            Advance();
            break;
          }
          Advance();
        }
      } else {
        return;
      }
    }
  }

  Tok Number() {
    Pos at = Here();
    auto digits = [&](bool (*pred)(char)) {
      size_t n = 0;
      while (i_ < src_.size() && pred(src_[i_])) ++i_, ++n;
      return n;
    };
    Tok kind = Tok::kInt;
    if (src_[i_] == '0' && i_ + 1 < src_.size() && (src_[i_ + 1] == 'x' || src_[i_ + 1] == 'X')) {
      i_ += 2;
      if (digits(IsHex) == 0) throw Failure{at, "\"0x\" must be followed by hex digits"};
    } else {
      digits(IsDigit);
      if (i_ < src_.size() && src_[i_] == '.') {
        ++i_;
        digits(IsDigit);
        kind = Tok::kFloat;
      }
      if (i_ < src_.size() && (src_[i_] == 'e' || src_[i_] == 'E')) {
        ++i_;
        if (i_ < src_.size() && (src_[i_] == '+' || src_[i_] == '-')) ++i_;
        if (digits(IsDigit) == 0) throw Failure{at, "\"e\" must be followed by exponent"};
        kind = Tok::kFloat;
      }
      if (kind == Tok::kFloat && i_ < src_.size() && (src_[i_] == 'f' || src_[i_] == 'F')) ++i_;
    }
    if (i_ < src_.size() && (IsLetter(src_[i_]) || IsDigit(src_[i_])))
      throw Failure{at, "need space between number and identifier"};
    return kind;
  }

  void String(char quote) {
    Pos at = Here();
    ++i_;
    for (;;) {
      if (i_ >= src_.size()) throw Failure{at, "unexpected end of string"};
      char c = src_[i_];
      if (c == '\n') throw Failure{at, "string literals cannot cross line boundaries"};
      if (c == '\\') {
        if (i_ + 1 >= src_.size()) throw Failure{at, "unexpected end of string"};
        i_ += 2;
        continue;
      }
      ++i_;
      if (c == quote) return;
    }
  }

  std::string_view src_;
  size_t i_ = 0;
  int line_ = 1;
  int col_ = 1;
};

// The value of a string token, with its escapes read as protoc reads them.
void AppendStringValue(std::string_view tok, std::string* out) {
  std::string_view s = tok.substr(1, tok.size() - 2);
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c != '\\' || i + 1 >= s.size()) {
      out->push_back(c);
      continue;
    }
    char e = s[++i];
    switch (e) {
      case 'a': out->push_back('\a'); break;
      case 'b': out->push_back('\b'); break;
      case 'f': out->push_back('\f'); break;
      case 'n': out->push_back('\n'); break;
      case 'r': out->push_back('\r'); break;
      case 't': out->push_back('\t'); break;
      case 'v': out->push_back('\v'); break;
      case 'x':
      case 'X': {
        int code = 0, n = 0;
        while (n < 2 && i + 1 < s.size() && IsHex(s[i + 1])) code = code * 16 + HexValue(s[++i]), ++n;
        if (n == 0)
          out->push_back(e);
        else
          out->push_back(char(code));
        break;
      }
      case 'u':
      case 'U': {
        int want = e == 'u' ? 4 : 8, n = 0;
        uint32_t cp = 0;
        size_t j = i;
        while (n < want && j + 1 < s.size() && IsHex(s[j + 1])) cp = cp * 16 + uint32_t(HexValue(s[++j])), ++n;
        if (n != want || cp > 0x10FFFF) {
          out->push_back(e);
          break;
        }
        i = j;
        if (cp < 0x80) {
          out->push_back(char(cp));
        } else if (cp < 0x800) {
          out->push_back(char(0xC0 | (cp >> 6)));
          out->push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
          out->push_back(char(0xE0 | (cp >> 12)));
          out->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
          out->push_back(char(0x80 | (cp & 0x3F)));
        } else {
          out->push_back(char(0xF0 | (cp >> 18)));
          out->push_back(char(0x80 | ((cp >> 12) & 0x3F)));
          out->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
          out->push_back(char(0x80 | (cp & 0x3F)));
        }
        break;
      }
      default:
        if (e >= '0' && e <= '7') {
          int code = e - '0', n = 1;
          while (n < 3 && i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '7')
            code = code * 8 + (s[++i] - '0'), ++n;
          out->push_back(char(code & 0xFF));
        } else {
          out->push_back(e);  // \\ \' \" \? and anything else: the character itself
        }
    }
  }
}

bool ParseUnsigned(std::string_view t, uint64_t* out) {
  uint64_t v = 0;
  int base = 10;
  size_t i = 0;
  if (t.size() > 1 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    base = 16;
    i = 2;
  } else if (t.size() > 1 && t[0] == '0') {
    base = 8;
    i = 1;
  }
  for (; i < t.size(); ++i) {
    int d = HexValue(t[i]);
    if (d >= base) return false;
    if (v > (UINT64_MAX - uint64_t(d)) / uint64_t(base)) return false;
    v = v * uint64_t(base) + uint64_t(d);
  }
  *out = v;
  return true;
}

// strtod in the "C" locale, as protoc reads numbers.
double ParseFloatText(std::string_view t) {
  if (!t.empty() && (t.back() == 'f' || t.back() == 'F')) t.remove_suffix(1);
  std::string s(t);
  return strtod_l(s.c_str(), nullptr, CLocale());
}

// ---------------------------------------------------------------- parser

struct Label {
  bool given = false;
  FDP::Label label = FDP::LABEL_OPTIONAL;
  bool proto3_optional = false;
};

FDP::Type PrimitiveType(std::string_view name) {
  static const std::pair<const char*, FDP::Type> kTypes[] = {
      {"double", FDP::TYPE_DOUBLE},     {"float", FDP::TYPE_FLOAT},
      {"int64", FDP::TYPE_INT64},       {"uint64", FDP::TYPE_UINT64},
      {"int32", FDP::TYPE_INT32},       {"fixed64", FDP::TYPE_FIXED64},
      {"fixed32", FDP::TYPE_FIXED32},   {"bool", FDP::TYPE_BOOL},
      {"string", FDP::TYPE_STRING},     {"bytes", FDP::TYPE_BYTES},
      {"uint32", FDP::TYPE_UINT32},     {"sfixed32", FDP::TYPE_SFIXED32},
      {"sfixed64", FDP::TYPE_SFIXED64}, {"sint32", FDP::TYPE_SINT32},
      {"sint64", FDP::TYPE_SINT64},
  };
  for (const auto& t : kTypes)
    if (name == t.first) return t.second;
  return FDP::Type(0);
}

bool IsMapKeyType(FDP::Type t) {
  return t != FDP::Type(0) && t != FDP::TYPE_DOUBLE && t != FDP::TYPE_FLOAT &&
         t != FDP::TYPE_BYTES;
}

class Parser {
 public:
  Parser(std::vector<Token> tokens, const ParseSettings& settings, ParsedFile* out)
      : t_(std::move(tokens)), settings_(settings), out_(out) {}

  void File() {
    gp::FileDescriptorProto* file = &out_->proto;
    while (!AtEnd()) {
      if (TryConsume(";")) continue;
      const Token& k = Cur();
      if (k.kind != Tok::kIdent) Fail(k.pos, "unexpected '" + std::string(k.text) + "'");
      if (k.text == "syntax") {
        Syntax();
      } else if (k.text == "package") {
        Next();
        std::string name = FullIdent("package name");
        file->set_package(name);
        EndStatement();
      } else if (k.text == "import") {
        Import();
      } else if (k.text == "option") {
        Next();
        Option(file->mutable_options(), nullptr);
        EndStatement();
      } else if (k.text == "message") {
        Next();
        Message(file->add_message_type(), 1);
      } else if (k.text == "enum") {
        Next();
        Enum(file->add_enum_type(), nullptr);
      } else if (k.text == "service") {
        Next();
        Service(file->add_service());
      } else if (k.text == "extend") {
        Next();
        Extend(file->mutable_extension(), file->mutable_message_type(), nullptr, 1);
      } else {
        Fail(k.pos, "unknown keyword '" + std::string(k.text) + "'");
      }
    }
  }

 private:
  // -- token helpers
  const Token& Cur() const { return t_[i_]; }
  const Token& Peek() const { return t_[i_ + 1 < t_.size() ? i_ + 1 : i_]; }
  bool AtEnd() const { return Cur().kind == Tok::kEnd; }
  void Next() {
    if (!AtEnd()) ++i_;
  }
  bool Is(std::string_view text) const {
    const Token& t = Cur();
    return (t.kind == Tok::kSymbol || t.kind == Tok::kIdent) && t.text == text;
  }
  bool TryConsume(std::string_view text) {
    if (!Is(text)) return false;
    Next();
    return true;
  }
  [[noreturn]] void Fail(Pos pos, std::string message) { throw Failure{pos, std::move(message)}; }
  void Expect(std::string_view text) {
    if (!TryConsume(text)) Fail(Cur().pos, "'" + std::string(text) + "' expected");
  }
  // A statement's ';' may be left out in this dialect.
  void EndStatement() { TryConsume(";"); }

  // Inside a { } block: false once its '}' is read; empty statements are skipped.
  bool InBlock() {
    for (;;) {
      if (TryConsume("}")) return false;
      if (AtEnd()) Fail(Cur().pos, "'}' expected");
      if (!TryConsume(";")) return true;
    }
  }

  // An `option name = value;` statement here, for the options `owner` has (made only when there
  // is one: an element with no option statement has no options); false when there is none.
  template <typename Owner>
  bool OptionStatement(Owner* owner, const gp::DescriptorProto* scope) {
    if (!Is("option")) return false;
    Next();
    Option(owner->mutable_options(), scope);
    EndStatement();
    return true;
  }

  std::string Ident(const char* what) {
    const Token& t = Cur();
    if (t.kind != Tok::kIdent) Fail(t.pos, std::string(what) + " expected");
    if (t.text.size() > kMaxNameLength) Fail(t.pos, "name too long");
    std::string s(t.text);
    Next();
    return s;
  }

  // a.b.c, with a leading '.' when `allow_dot`
  std::string FullIdent(const char* what, bool allow_dot = false) {
    Pos at = Cur().pos;
    std::string s;
    if (allow_dot && TryConsume(".")) s = ".";
    s += Ident(what);
    while (Is(".")) {
      Next();
      s += ".";
      s += Ident(what);
      if (s.size() > kMaxNameLength)
        Fail(at, "name too long (more than " + std::to_string(kMaxNameLength) + " characters)");
    }
    return s;
  }

  uint64_t Unsigned(const char* what) {
    const Token& t = Cur();
    uint64_t v = 0;
    if (t.kind != Tok::kInt) Fail(t.pos, std::string(what) + " expected");
    if (!ParseUnsigned(t.text, &v)) Fail(t.pos, "integer out of range");
    Next();
    return v;
  }

  int32_t Signed32(const char* what) {
    bool neg = TryConsume("-");
    Pos at = Cur().pos;
    uint64_t v = Unsigned(what);
    if (v > uint64_t(INT32_MAX) + (neg ? 1 : 0)) Fail(at, "integer out of range");
    return neg ? int32_t(-int64_t(v)) : int32_t(v);
  }

  std::string StringValue(const char* what) {
    if (Cur().kind != Tok::kString) Fail(Cur().pos, std::string(what) + " expected");
    std::string s;
    while (Cur().kind == Tok::kString) {
      AppendStringValue(Cur().text, &s);
      Next();
    }
    return s;
  }

  void Nesting(int depth, Pos at) {
    if (depth > kMaxNesting)
      Fail(at, "declarations nested too deeply (more than " + std::to_string(kMaxNesting) +
                   " levels)");
  }

  // -- file level
  void Syntax() {
    Next();
    Expect("=");
    std::string s = StringValue("syntax identifier");
    EndStatement();
    out_->proto3 = s == "proto3";
    // As libprotoc's descriptors carry it: only proto3 is written.
    if (out_->proto3)
      out_->proto.set_syntax("proto3");
    else
      out_->proto.clear_syntax();
  }

  void Import() {
    Pos at = Cur().pos;
    Next();
    gp::FileDescriptorProto* file = &out_->proto;
    int kind = 0;
    if (TryConsume("public"))
      kind = 1;
    else if (TryConsume("weak"))
      kind = 2;
    std::string name = StringValue("a file name");
    if (kind == 1) file->add_public_dependency(file->dependency_size());
    if (kind == 2) file->add_weak_dependency(file->dependency_size());
    file->add_dependency(name);
    out_->import_pos.push_back(at);
    EndStatement();
  }

  // -- options
  // name = value, stored in `options` (standard options at once, custom ones for later).
  void Option(gp::Message* options, const gp::DescriptorProto* scope) {
    Pos at = Cur().pos;
    Store(options, scope, Assignment(), at);
  }

  // name = value
  gp::UninterpretedOption Assignment() {
    gp::UninterpretedOption opt;
    OptionName(&opt);
    Expect("=");
    OptionValue(&opt);
    return opt;
  }

  void OptionName(gp::UninterpretedOption* opt) {
    do {
      gp::UninterpretedOption::NamePart* part = opt->add_name();
      if (TryConsume("(")) {
        part->set_name_part(FullIdent("option name", true));
        part->set_is_extension(true);
        Expect(")");
      } else {
        part->set_name_part(Ident("option name"));
        part->set_is_extension(false);
      }
    } while (TryConsume("."));
  }

  void OptionValue(gp::UninterpretedOption* opt) {
    const Token& t = Cur();
    if (Is("-")) {
      Next();
      const Token& n = Cur();
      if (n.kind == Tok::kInt) {
        uint64_t v = 0;
        if (!ParseUnsigned(n.text, &v) || v > uint64_t(INT64_MAX) + 1)
          opt->set_double_value(-ParseFloatText(n.text));
        else
          opt->set_negative_int_value(int64_t(0 - v));
      } else if (n.kind == Tok::kFloat) {
        opt->set_double_value(-ParseFloatText(n.text));
      } else if (n.kind == Tok::kIdent && n.text == "inf") {
        opt->set_double_value(-std::numeric_limits<double>::infinity());
      } else if (n.kind == Tok::kIdent && n.text == "nan") {
        opt->set_double_value(std::numeric_limits<double>::quiet_NaN());
      } else {
        Fail(n.pos, "number expected");
      }
      Next();
      return;
    }
    switch (t.kind) {
      case Tok::kIdent:
        opt->set_identifier_value(std::string(t.text));
        Next();
        return;
      case Tok::kInt: {
        uint64_t v = 0;
        if (ParseUnsigned(t.text, &v))
          opt->set_positive_int_value(v);
        else
          opt->set_double_value(ParseFloatText(t.text));
        Next();
        return;
      }
      case Tok::kFloat:
        opt->set_double_value(ParseFloatText(t.text));
        Next();
        return;
      case Tok::kString:
        opt->set_string_value(StringValue("option value"));
        return;
      default:
        break;
    }
    if (Is("{")) {
      // A message value: kept as its tokens, as libprotoc keeps it. The braces are counted,
      // not parsed recursively.
      Pos at = t.pos;
      Next();
      std::string text;
      int depth = 1;
      for (;;) {
        if (AtEnd()) Fail(at, "unexpected end of text in an option value");
        if (Is("{")) {
          ++depth;
        } else if (Is("}") && --depth == 0) {
          Next();
          break;
        }
        if (!text.empty()) text.push_back(' ');
        text.append(Cur().text);
        Next();
      }
      opt->set_aggregate_value(text);
      return;
    }
    Fail(t.pos, "option value expected");
  }

  // Sets a standard option through reflection; false when it is none (or does not fit).
  static bool SetStandard(gp::Message* options, const gp::UninterpretedOption& o) {
    if (o.name_size() != 1 || o.name(0).is_extension()) return false;
    const gp::FieldDescriptor* fd = options->GetDescriptor()->FindFieldByName(o.name(0).name_part());
    if (fd == nullptr || fd->is_repeated()) return false;
    const gp::Reflection* r = options->GetReflection();
    const bool pos = o.has_positive_int_value(), neg = o.has_negative_int_value();
    const uint64_t pv = o.positive_int_value();
    const int64_t nv = o.negative_int_value();
    switch (fd->cpp_type()) {
      case gp::FieldDescriptor::CPPTYPE_BOOL:
        if (o.identifier_value() != "true" && o.identifier_value() != "false") return false;
        r->SetBool(options, fd, o.identifier_value() == "true");
        return true;
      case gp::FieldDescriptor::CPPTYPE_ENUM: {
        const gp::EnumValueDescriptor* v =
            o.has_identifier_value() ? fd->enum_type()->FindValueByName(o.identifier_value())
                                     : nullptr;
        if (v == nullptr) return false;
        r->SetEnum(options, fd, v);
        return true;
      }
      case gp::FieldDescriptor::CPPTYPE_STRING:
        if (!o.has_string_value()) return false;
        r->SetString(options, fd, o.string_value());
        return true;
      case gp::FieldDescriptor::CPPTYPE_INT32:
        if (pos && pv <= uint64_t(INT32_MAX))
          r->SetInt32(options, fd, int32_t(pv));
        else if (neg && nv >= INT32_MIN)
          r->SetInt32(options, fd, int32_t(nv));
        else
          return false;
        return true;
      case gp::FieldDescriptor::CPPTYPE_INT64:
        if (pos && pv <= uint64_t(INT64_MAX))
          r->SetInt64(options, fd, int64_t(pv));
        else if (neg)
          r->SetInt64(options, fd, nv);
        else
          return false;
        return true;
      case gp::FieldDescriptor::CPPTYPE_UINT32:
        if (!pos || pv > UINT32_MAX) return false;
        r->SetUInt32(options, fd, uint32_t(pv));
        return true;
      case gp::FieldDescriptor::CPPTYPE_UINT64:
        if (!pos) return false;
        r->SetUInt64(options, fd, pv);
        return true;
      default:
        return false;  // floats and messages: no standard option has them
    }
  }

  void Store(gp::Message* options, const gp::DescriptorProto* scope, gp::UninterpretedOption opt,
             Pos at) {
    if (SetStandard(options, opt)) return;
    if (opt.name(0).is_extension()) {
      CustomOption c;
      c.options = options;
      c.scope = scope;
      c.option = std::move(opt);
      c.pos = at;
      out_->custom_options.push_back(std::move(c));
      return;
    }
    // An unknown standard option: kept as written rather than lost.
    AddUninterpreted(options, opt);
  }

  static void AddUninterpreted(gp::Message* options, const gp::UninterpretedOption& opt) {
    const gp::FieldDescriptor* fd = options->GetDescriptor()->FindFieldByName("uninterpreted_option");
    if (fd == nullptr) return;
    options->GetReflection()->AddMessage(options, fd)->CopyFrom(opt);
  }

  // -- messages
  void Message(gp::DescriptorProto* m, int depth) {
    Pos at = Cur().pos;
    Nesting(depth, at);
    m->set_name(Ident("message name"));
    MessageBlock(m, depth);
  }

  void MessageBlock(gp::DescriptorProto* m, int depth) {
    Expect("{");
    std::vector<gp::DescriptorProto::ExtensionRange*> open_ext;
    std::vector<gp::DescriptorProto::ReservedRange*> open_res;
    while (InBlock()) {
      if (Is("message")) {
        Next();
        Message(m->add_nested_type(), depth + 1);
      } else if (Is("enum")) {
        Next();
        Enum(m->add_enum_type(), m);
      } else if (Is("extensions")) {
        Next();
        Extensions(m, &open_ext);
      } else if (Is("reserved")) {
        Next();
        Reserved(m, &open_res);
      } else if (Is("extend")) {
        Next();
        Extend(m->mutable_extension(), m->mutable_nested_type(), m, depth + 1);
      } else if (OptionStatement(m, m)) {
      } else if (Is("oneof")) {
        Next();
        Oneof(m, depth);
      } else {
        Field(m->mutable_field(), m->mutable_nested_type(), m, depth, -1);
      }
    }
    // "to max" ends at the largest field number (one past it, as ends are exclusive).
    const int32_t max_end = m->options().message_set_wire_format() ? INT32_MAX : (1 << 29);
    for (auto* r : open_ext) r->set_end(max_end);
    for (auto* r : open_res) r->set_end(max_end);
    CheckFields(*m);
    SyntheticOneofs(m);
  }

  void CheckFields(const gp::DescriptorProto& m) {
    std::unordered_set<std::string_view> names;
    std::unordered_set<int32_t> numbers;
    for (const auto& f : m.field()) {
      auto it = out_->where.find(&f);
      Pos at = it == out_->where.end() ? Pos{} : it->second;
      if (!names.insert(f.name()).second) Fail(at, "field name '" + f.name() + "' exists");
      if (!numbers.insert(f.number()).second)
        Fail(at, "field number '" + std::to_string(f.number()) + "' exists");
    }
  }

  // proto3 `optional` fields each get a oneof of their own, after the declared ones.
  static void SyntheticOneofs(gp::DescriptorProto* m) {
    std::unordered_set<std::string> names;
    bool any = false;
    for (const auto& f : m->field()) {
      names.insert(f.name());
      any = any || f.proto3_optional();
    }
    if (!any) return;
    for (const auto& o : m->oneof_decl()) names.insert(o.name());
    for (auto& f : *m->mutable_field()) {
      if (!f.proto3_optional()) continue;
      std::string name = f.name();
      if (name.empty() || name[0] != '_') name = "_" + name;
      while (names.count(name)) name = "X" + name;
      names.insert(name);
      f.set_oneof_index(m->oneof_decl_size());
      m->add_oneof_decl()->set_name(name);
    }
  }

  // "a", "a to b" or "a to max" of field numbers; `end` is exclusive, as descriptors have it.
  struct NumberRange {
    int32_t start = 0;
    int32_t end = 0;
    bool to_max = false;
  };
  NumberRange FieldRange(const char* what) {
    Pos at = Cur().pos;
    NumberRange r;
    uint64_t start = Unsigned(what);
    uint64_t end = start;
    if (TryConsume("to")) {
      if (TryConsume("max"))
        r.to_max = true;
      else
        end = Unsigned(what);
    }
    if (start > uint64_t(INT32_MAX) || end >= uint64_t(INT32_MAX)) Fail(at, "integer out of range");
    r.start = int32_t(start);
    r.end = int32_t(end + 1);
    return r;
  }

  void Extensions(gp::DescriptorProto* m, std::vector<gp::DescriptorProto::ExtensionRange*>* open) {
    std::vector<gp::DescriptorProto::ExtensionRange*> added;
    do {
      NumberRange nr = FieldRange("extension number");
      auto* r = m->add_extension_range();
      r->set_start(nr.start);
      r->set_end(nr.end);
      if (nr.to_max) open->push_back(r);
      added.push_back(r);
    } while (TryConsume(","));
    if (TryConsume("[")) {
      // Options for every range of the statement.
      std::vector<std::pair<gp::UninterpretedOption, Pos>> list;
      do {
        Pos at = Cur().pos;
        list.emplace_back(Assignment(), at);
      } while (TryConsume(","));
      Expect("]");
      for (auto* r : added)
        for (const auto& o : list) Store(r->mutable_options(), m, o.first, o.second);
    }
    EndStatement();
  }

  void Reserved(gp::DescriptorProto* m, std::vector<gp::DescriptorProto::ReservedRange*>* open) {
    if (Cur().kind == Tok::kString) {
      do m->add_reserved_name(StringValue("a field name"));
      while (TryConsume(","));
      EndStatement();
      return;
    }
    do {
      NumberRange nr = FieldRange("field number");
      auto* r = m->add_reserved_range();
      r->set_start(nr.start);
      r->set_end(nr.end);
      if (nr.to_max) open->push_back(r);
    } while (TryConsume(","));
    EndStatement();
  }

  void Oneof(gp::DescriptorProto* m, int depth) {
    int index = m->oneof_decl_size();
    gp::OneofDescriptorProto* o = m->add_oneof_decl();
    o->set_name(Ident("oneof name"));
    Expect("{");
    while (InBlock())
      if (!OptionStatement(o, m))
        Field(m->mutable_field(), m->mutable_nested_type(), m, depth, index);
  }

  void Extend(gp::RepeatedPtrField<FDP>* fields, gp::RepeatedPtrField<gp::DescriptorProto>* nested,
              const gp::DescriptorProto* scope, int depth) {
    Pos at = Cur().pos;
    std::string extendee = FullIdent("type name", true);
    Expect("{");
    while (InBlock()) {
      FDP* f = Field(fields, nested, scope, depth, -1);
      f->set_extendee(extendee);
      out_->where[f->mutable_extendee()] = at;
    }
  }

  Label ReadLabel(int oneof) {
    Label l;
    const Token& k = Cur();
    if (k.kind != Tok::kIdent || Peek().text == "=") return l;
    if (k.text == "optional") {
      l.given = true;
      l.label = FDP::LABEL_OPTIONAL;
      if (out_->proto3) {
        if (!settings_.proto3_optional) Fail(k.pos, "proto3 disallow 'optional' label");
        l.proto3_optional = oneof < 0;
      }
    } else if (k.text == "required") {
      l.given = true;
      l.label = FDP::LABEL_REQUIRED;
    } else if (k.text == "repeated") {
      l.given = true;
      l.label = FDP::LABEL_REPEATED;
    }
    if (l.given) Next();
    return l;
  }

  // One field (or group, or map) into `fields`; nested types it makes go into `nested`.
  FDP* Field(gp::RepeatedPtrField<FDP>* fields, gp::RepeatedPtrField<gp::DescriptorProto>* nested,
             const gp::DescriptorProto* scope, int depth, int oneof) {
    Pos start = Cur().pos;
    Label label = ReadLabel(oneof);
    FDP* f = fields->Add();
    const Token& k = Cur();
    Pos type_at = k.pos;
    bool is_map = false, is_group = false;
    std::string key_type_name, value_type_name;
    FDP::Type key_type = FDP::Type(0), value_type = FDP::Type(0);
    if (k.kind == Tok::kIdent && k.text == "map" && Peek().kind == Tok::kSymbol &&
        Peek().text == "<") {
      is_map = true;
      Next();
      Next();
      Pos key_at = Cur().pos;
      std::string key = FullIdent("map key type", true);
      key_type = PrimitiveType(key);
      if (!IsMapKeyType(key_type)) Fail(key_at, "invalid key type: " + key);
      Expect(",");
      std::string value = FullIdent("map value type", true);
      value_type = PrimitiveType(value);
      if (value_type == FDP::Type(0)) value_type_name = value;
      Expect(">");
    } else if (k.kind == Tok::kIdent && k.text == "group" && Peek().kind == Tok::kIdent) {
      is_group = true;
      Next();
    } else {
      if (k.kind != Tok::kIdent && !Is(".")) Fail(k.pos, "field type expected");
      std::string type = FullIdent("field type", true);
      FDP::Type prim = PrimitiveType(type);
      if (prim != FDP::Type(0)) {
        f->set_type(prim);
      } else {
        f->set_type_name(type);
        out_->where[f->mutable_type_name()] = type_at;
      }
    }
    if (!label.given && oneof < 0 && !is_map && !out_->proto3)
      Fail(start, "proto2 disallow missing label");
    std::string group_name;
    Pos name_at = Cur().pos;
    if (is_group) {
      group_name = Ident("group name");
      std::string lower = group_name;
      for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
      f->set_name(lower);
      f->set_type(FDP::TYPE_GROUP);
      f->set_type_name(group_name);
      out_->where[f->mutable_type_name()] = name_at;
    } else {
      f->set_name(Ident("field name"));
    }
    out_->where[f] = type_at;
    Expect("=");
    Pos number_at = Cur().pos;
    uint64_t number = Unsigned("field number");
    if (number == 0 || number > uint64_t(INT32_MAX))
      Fail(number_at, "invalid tag number: " + std::to_string(number));
    f->set_number(int32_t(number));
    if (is_map) {
      f->set_label(label.given ? label.label : FDP::LABEL_REPEATED);
    } else {
      f->set_label(label.label);
      if (label.proto3_optional) f->set_proto3_optional(true);
    }
    if (oneof >= 0) f->set_oneof_index(oneof);
    if (TryConsume("[")) {
      do FieldOption(f, scope);
      while (TryConsume(","));
      Expect("]");
    }
    if (is_group) {
      Nesting(depth + 1, name_at);
      gp::DescriptorProto* g = nested->Add();
      g->set_name(group_name);
      MessageBlock(g, depth + 1);
    } else {
      EndStatement();
    }
    if (is_map) {
      std::string entry_name = MapEntryName(f->name());
      f->set_type_name(entry_name);
      out_->where[f->mutable_type_name()] = type_at;
      gp::DescriptorProto* e = nested->Add();
      e->set_name(entry_name);
      e->mutable_options()->set_map_entry(true);
      FDP* kf = e->add_field();
      kf->set_name("key");
      kf->set_number(1);
      kf->set_label(FDP::LABEL_OPTIONAL);
      kf->set_type(key_type);
      FDP* vf = e->add_field();
      vf->set_name("value");
      vf->set_number(2);
      vf->set_label(FDP::LABEL_OPTIONAL);
      if (value_type_name.empty()) {
        vf->set_type(value_type);
      } else {
        vf->set_type_name(value_type_name);
        out_->where[vf->mutable_type_name()] = type_at;
      }
      out_->where[kf] = type_at;
      out_->where[vf] = type_at;
    }
    return f;
  }

  void FieldOption(FDP* f, const gp::DescriptorProto* scope) {
    Pos at = Cur().pos;
    if (Is("default") && Peek().text == "=") {
      Next();
      Next();
      Default(f);
      return;
    }
    if (Is("json_name") && Peek().text == "=") {
      Next();
      Next();
      f->set_json_name(StringValue("json name"));
      return;
    }
    Store(f->mutable_options(), scope, Assignment(), at);
  }

  // [default = ...], written as libprotoc writes it.
  void Default(FDP* f) {
    const Token& t = Cur();
    std::string* d = f->mutable_default_value();
    d->clear();
    if (!f->has_type()) {
      // A named type: an enum value name (or, for a message, nothing sensible; dropped later).
      if (t.kind == Tok::kString) {
        *d = StringValue("default value");
      } else {
        if (Is("-")) {
          d->push_back('-');
          Next();
        }
        d->append(Cur().text);
        Next();
      }
      return;
    }
    switch (f->type()) {
      case FDP::TYPE_INT32:
      case FDP::TYPE_INT64:
      case FDP::TYPE_SINT32:
      case FDP::TYPE_SINT64:
      case FDP::TYPE_SFIXED32:
      case FDP::TYPE_SFIXED64:
      case FDP::TYPE_UINT32:
      case FDP::TYPE_UINT64:
      case FDP::TYPE_FIXED32:
      case FDP::TYPE_FIXED64: {
        const bool is32 = f->type() == FDP::TYPE_INT32 || f->type() == FDP::TYPE_SINT32 ||
                          f->type() == FDP::TYPE_SFIXED32 || f->type() == FDP::TYPE_UINT32 ||
                          f->type() == FDP::TYPE_FIXED32;
        const bool is_unsigned = f->type() == FDP::TYPE_UINT32 || f->type() == FDP::TYPE_UINT64 ||
                                 f->type() == FDP::TYPE_FIXED32 || f->type() == FDP::TYPE_FIXED64;
        Pos at = t.pos;
        bool neg = TryConsume("-");
        if (neg && is_unsigned) Fail(at, "unsigned field can't have negative default value");
        uint64_t v = Unsigned("integer default value");
        uint64_t max = is_unsigned ? (is32 ? UINT32_MAX : UINT64_MAX)
                                   : (is32 ? uint64_t(INT32_MAX) : uint64_t(INT64_MAX)) + (neg ? 1 : 0);
        if (v > max) Fail(at, "integer out of range");
        if (neg && v != 0) d->push_back('-');
        *d += std::to_string(v);
        return;
      }
      case FDP::TYPE_FLOAT:
      case FDP::TYPE_DOUBLE: {
        bool neg = TryConsume("-");
        const Token& n = Cur();
        double v;
        if (n.kind == Tok::kInt || n.kind == Tok::kFloat) {
          uint64_t u;
          v = n.kind == Tok::kInt && ParseUnsigned(n.text, &u) ? double(u) : ParseFloatText(n.text);
        } else if (n.kind == Tok::kIdent && n.text == "inf") {
          v = std::numeric_limits<double>::infinity();
        } else if (n.kind == Tok::kIdent && n.text == "nan") {
          v = std::numeric_limits<double>::quiet_NaN();
        } else {
          Fail(n.pos, "number expected");
        }
        Next();
        if (neg) v = -v;
        if (f->type() == FDP::TYPE_DOUBLE) {
          *d = FormatDouble(v);
        } else {
          float fv;
          if (std::isnan(v))
            fv = std::numeric_limits<float>::quiet_NaN();
          else if (v > double(std::numeric_limits<float>::max()))
            fv = std::numeric_limits<float>::infinity();
          else if (v < -double(std::numeric_limits<float>::max()))
            fv = -std::numeric_limits<float>::infinity();
          else
            fv = float(v);
          *d = FormatFloat(fv);
        }
        return;
      }
      case FDP::TYPE_BOOL:
        // Anything but true/false leaves the field without a default.
        if (Is("true") || Is("false"))
          *d = std::string(t.text);
        else
          f->clear_default_value();
        Next();
        return;
      case FDP::TYPE_STRING:
        *d = StringValue("string default value");
        return;
      case FDP::TYPE_BYTES:
        *d = CEscape(StringValue("bytes default value"));
        return;
      default:  // groups
        f->clear_default_value();
        Next();
        return;
    }
  }

  // -- enums
  void Enum(gp::EnumDescriptorProto* e, const gp::DescriptorProto* scope) {
    e->set_name(Ident("enum name"));
    Expect("{");
    std::vector<Pos> value_pos;
    while (InBlock()) {
      if (Peek().text != "=" && OptionStatement(e, scope)) continue;
      if (Is("reserved") && Peek().text != "=") {
        Next();
        EnumReserved(e);
        continue;
      }
      Pos at = Cur().pos;
      gp::EnumValueDescriptorProto* v = e->add_value();
      v->set_name(Ident("enum value name"));
      Expect("=");
      v->set_number(Signed32("enum value number"));
      if (TryConsume("[")) {
        do {
          Pos oat = Cur().pos;
          Store(v->mutable_options(), scope, Assignment(), oat);
        } while (TryConsume(","));
        Expect("]");
      }
      value_pos.push_back(at);
      EndStatement();
    }
    const bool alias = e->options().allow_alias();
    std::unordered_set<std::string_view> names;
    std::unordered_set<int32_t> numbers;
    for (int i = 0; i < e->value_size(); ++i) {
      const auto& v = e->value(i);
      if (!names.insert(v.name()).second) Fail(value_pos[size_t(i)], "enum name '" + v.name() + "' exists");
      if (!numbers.insert(v.number()).second && !alias)
        Fail(value_pos[size_t(i)], "enum number '" + std::to_string(v.number()) + "' exists");
    }
  }

  void EnumReserved(gp::EnumDescriptorProto* e) {
    if (Cur().kind == Tok::kString) {
      do e->add_reserved_name(StringValue("an enum value name"));
      while (TryConsume(","));
      EndStatement();
      return;
    }
    do {
      int32_t start = Signed32("enum value number");
      int32_t end = start;
      if (TryConsume("to")) end = TryConsume("max") ? INT32_MAX : Signed32("enum value number");
      auto* r = e->add_reserved_range();
      r->set_start(start);
      r->set_end(end);  // inclusive for enums
    } while (TryConsume(","));
    EndStatement();
  }

  // -- services
  void Service(gp::ServiceDescriptorProto* s) {
    s->set_name(Ident("service name"));
    Expect("{");
    while (InBlock()) {
      if (OptionStatement(s, nullptr)) continue;
      if (!Is("rpc")) Fail(Cur().pos, "unknown keyword '" + std::string(Cur().text) + "'");
      Next();
      gp::MethodDescriptorProto* m = s->add_method();
      m->set_name(Ident("method name"));
      Expect("(");
      if (Is("stream") && Peek().text != ")") {
        Next();
        m->set_client_streaming(true);
      }
      Pos in_at = Cur().pos;
      m->set_input_type(FullIdent("message type", true));
      out_->where[m->mutable_input_type()] = in_at;
      Expect(")");
      Expect("returns");
      Expect("(");
      if (Is("stream") && Peek().text != ")") {
        Next();
        m->set_server_streaming(true);
      }
      Pos out_at = Cur().pos;
      m->set_output_type(FullIdent("message type", true));
      out_->where[m->mutable_output_type()] = out_at;
      Expect(")");
      if (TryConsume("{")) {
        m->mutable_options();  // a body, even an empty one, gives the method options
        while (InBlock())
          if (!OptionStatement(m, nullptr)) Fail(Cur().pos, "'option' expected");
      } else {
        EndStatement();
      }
    }
  }

  std::vector<Token> t_;
  size_t i_ = 0;
  ParseSettings settings_;
  ParsedFile* out_;
};

}  // namespace

bool ParseProtoText(std::string_view text, const std::string& name, const ParseSettings& settings,
                    ParsedFile* out, std::string* error) {
  try {
    Lexer lexer(text);
    Parser parser(lexer.Run(), settings, out);
    parser.File();
    out->proto.set_name(name);
    return true;
  } catch (const Failure& f) {
    *error = name + ":" + std::to_string(f.pos.line) + ":" + std::to_string(f.pos.col) + ": " +
             f.message;
    return false;
  }
}

}  // namespace luapb::proto
