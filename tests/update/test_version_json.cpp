// "version.json" as the update flow reads it, and the dotted-version numbers of the version rules.
#include <gtest/gtest.h>

#include "content/VersionJson.h"

namespace {

using content::DottedVersionNumber;
using content::VersionJson;

struct VersionCase {
  const char* text;
  bool ok;
  const char* resVersion;
  const char* netVersion;
  const char* shareVersion;
  const char* clearCache;
  const char* major;
};
// A document that is refused: nothing of it is read.
VersionCase Bad(const char* text) { return {text, false, "", "", "", "", ""}; }

void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.text; }

class VersionJsonCases : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionJsonCases, Reads) {
  const VersionCase c = GetParam();
  std::string error;
  const auto v = VersionJson::Parse(c.text, &error);
  ASSERT_EQ(v.has_value(), c.ok) << c.text << ": " << error;
  if (!c.ok) {
    EXPECT_FALSE(error.empty());
    return;
  }
  EXPECT_EQ(v->resVersion, c.resVersion);
  EXPECT_EQ(v->netVersion, c.netVersion);
  EXPECT_EQ(v->shareVersion, c.shareVersion);
  EXPECT_EQ(v->clearCache, c.clearCache);
  EXPECT_EQ(v->MajorVersion(), c.major);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, VersionJsonCases,
    ::testing::Values(
        VersionCase{"{}", true, "1.0.0", "1", "1", "", "1"},  // every key has its default
        VersionCase{R"({"resVersion":"3.4.5","netVersion":"7","shareVersion":"2","clearCache":"9"})", true, "3.4.5", "7", "2",
                    "9", "3"},
        VersionCase{R"({"resVersion":"12","netVersion":3.10,"clearCache":7})", true, "12", "3.10", "1", "7", "12"},  // digits as written
        VersionCase{R"({"netVersion":true,"shareVersion":null,"clearCache":false})", true, "1.0.0", "true", "", "false", "1"},
        VersionCase{R"({"resVersion":"","other":[1,{"x":2}]})", true, "", "1", "1", "", ""},  // unknown keys ignored
        VersionCase{R"({"resVersion":".5"})", true, ".5", "1", "1", "", ""},
        Bad(""), Bad("not json"), Bad("[]"), Bad("\"1.0\""),
        Bad(R"({"resVersion":true})"), Bad(R"({"resVersion":null})"),
        Bad(R"({"clearCache":{"a":1}})"), Bad(R"({"netVersion":[1]})"),
        Bad(R"({"resVersion":"1.0"} trailing)")),
    [](const ::testing::TestParamInfo<VersionCase>& p) { return "case" + std::to_string(p.index); });

TEST(VersionJson, DeepNestingIsAnErrorNotACrash) {
  std::string deep = "{\"x\":";
  for (int i = 0; i < 200000; ++i) deep += "[";
  EXPECT_FALSE(VersionJson::Parse(deep));
}

struct DottedCase {
  const char* text;
  std::optional<int64_t> number;
};

void PrintTo(const DottedCase& c, std::ostream* os) { *os << c.text; }

class DottedNumbers : public ::testing::TestWithParam<DottedCase> {};

TEST_P(DottedNumbers, DotsRemovedAndReadAsANumber) {
  EXPECT_EQ(DottedVersionNumber(GetParam().text), GetParam().number) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Versions, DottedNumbers,
                         ::testing::Values(DottedCase{"1.10", 110}, DottedCase{"1.9.5", 195}, DottedCase{"2.0", 20},
                                           DottedCase{"1.9.6", 196}, DottedCase{"0.0.1", 1}, DottedCase{"7", 7},
                                           DottedCase{"1..2", 12}, DottedCase{"", std::nullopt}, DottedCase{"..", std::nullopt},
                                           DottedCase{"1.a", std::nullopt}, DottedCase{"-1.0", std::nullopt},
                                           DottedCase{"1.0 ", std::nullopt},
                                           DottedCase{"9223372036854775807", INT64_MAX},
                                           DottedCase{"9223372036854775808", std::nullopt}),
                         [](const ::testing::TestParamInfo<DottedCase>& p) { return "case" + std::to_string(p.index); });

}  // namespace
