// The engine's reader of outside JSON: nesting bound, exact numbers, UTF-8 check, the error text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/json_reader.h"

namespace {

std::string Nested(size_t depth, char open = '[', char close = ']') {
  return std::string(depth, open) + std::string(depth, close);
}

TEST(JsonReader, NestingIsBoundedWithAClearError) {
  rapidjson::Document doc;
  std::string error;
  EXPECT_TRUE(eng::ReadJson(Nested(10), doc, error, {.maxDepth = 10})) << error;
  EXPECT_FALSE(eng::ReadJson(Nested(11), doc, error, {.maxDepth = 10}));
  EXPECT_EQ(error, "not valid JSON at line 1, column 11 (offset 10): nesting deeper than 10 levels");
  EXPECT_TRUE(doc.IsNull());
  // Objects count like arrays; the default bound.
  std::string objects;
  for (int i = 0; i < 300; ++i) objects += "{\"a\":";
  EXPECT_FALSE(eng::ReadJson(objects, doc, error));
  EXPECT_NE(error.find("nesting deeper than 256 levels"), std::string::npos) << error;
  // Far beyond any stack: refused, not a crash.
  EXPECT_FALSE(eng::ReadJson(std::string(200000, '['), doc, error));
  EXPECT_NE(error.find("nesting deeper"), std::string::npos) << error;
  EXPECT_TRUE(eng::ReadJson(Nested(100000), doc, error, {.maxDepth = 200000})) << error;
}

TEST(JsonReader, NumbersConvertExactly) {
  const std::vector<std::string> hard = {
      "0.1",
      "2.2250738585072011e-308",  // the largest subnormal
      "4.9406564584124654e-324",  // the smallest subnormal
      "1.7976931348623157e308",
      "2.4703282292062328e-324",  // rounds up to the smallest subnormal
      "0." + std::string(330, '0') + "1",
      "0." + std::string(400, '0') + "1e380",
      "0." + std::string(800, '7') + "e-10",  // an 800-digit mantissa
      "1234567890123456789." + std::string(780, '3') + "e-300",
      "-123456789012345678901234567890",
      "18446744073709551616",  // one above the largest unsigned 64-bit integer
      "9007199254740993.0",
      "1e-99999999999",
  };
  for (const auto& text : hard) {
    SCOPED_TRACE(text.substr(0, 60));
    rapidjson::Document doc;
    std::string error;
    ASSERT_TRUE(eng::ReadJson("[" + text + "]", doc, error)) << error;
    ASSERT_TRUE(doc[0].IsDouble());
    const double want = std::strtod(text.c_str(), nullptr);
    EXPECT_EQ(doc[0].GetDouble(), want);
    EXPECT_EQ(std::signbit(doc[0].GetDouble()), std::signbit(want));
  }
}

TEST(JsonReader, IntegersStayIntegers) {
  rapidjson::Document doc;
  std::string error;
  ASSERT_TRUE(eng::ReadJson("[0, -1, 2147483648, -9223372036854775808, 18446744073709551615, -0]", doc, error)) << error;
  EXPECT_TRUE(doc[0].IsInt());
  EXPECT_EQ(doc[1].GetInt(), -1);
  EXPECT_TRUE(doc[2].IsUint() && !doc[2].IsInt());
  EXPECT_EQ(doc[3].GetInt64(), INT64_MIN);
  EXPECT_EQ(doc[4].GetUint64(), UINT64_MAX);
  EXPECT_TRUE(doc[5].IsInt());
}

TEST(JsonReader, BadTextGivesThePlaceAndTheReason) {
  struct Case {
    std::string text, expected;
  };
  const std::vector<Case> cases = {
      {"[9.9e308]", "line 1, column 2 (offset 1): the number 9.9e308 is too large"},
      {"[1e400]", "Number too big to be stored in double."},
      {"[-" + std::string(400, '9') + "]", "Number too big to be stored in double."},
      {"{\"a\": 1,\n \"b\" 2}", "line 2, column 6 (offset 14): Missing a colon after a name of object member."},
      {"[\"\xC3\x28\"]", "Invalid encoding in string."},
      {"", "The document is empty."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    rapidjson::Document doc;
    std::string error;
    EXPECT_FALSE(eng::ReadJson(c.text, doc, error));
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    EXPECT_EQ(error.rfind("not valid JSON at ", 0), 0u) << error;
  }
  // Comments and trailing commas are fine.
  rapidjson::Document doc;
  std::string error;
  EXPECT_TRUE(eng::ReadJson("// scene\n{\"a\": [1, 2,], /* x */}", doc, error)) << error;
  EXPECT_EQ(doc["a"].Size(), 2u);
}

}  // namespace
