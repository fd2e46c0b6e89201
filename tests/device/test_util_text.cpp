#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "device/GameHelpUtil.h"
#include "device/Util.h"

namespace {

using device::GameHelpUtil;
using device::Util;
using eng::Value;

TEST(UtilText, LengthCountsUtf16Units) {
  const std::pair<const char*, int> cases[] = {
      {"", 0}, {"abcdef", 6}, {"héllo", 5}, {"日本語", 3}, {"a😀b", 4}, {"\xff", 1},  // a bad byte is one U+FFFD
  };
  for (auto& [s, n] : cases) EXPECT_EQ(Util::GetStringLength(s), n) << s;
}

TEST(UtilText, SubStringTakesACount) {
  EXPECT_EQ(Util::SubString("abcdef", 2, 3), "cde");
  EXPECT_EQ(Util::SubString("über日本語", 1, 4), "ber日");
  EXPECT_EQ(Util::SubString("a😀b", 1, 2), "😀");
  EXPECT_EQ(Util::SubString("a😀b", 1, 1), "\xEF\xBF\xBD");  // half a pair is not a character
  EXPECT_EQ(Util::SubString("abc", 3, 0), "");
  EXPECT_THROW(Util::SubString("abc", 2, 2), std::out_of_range);
  EXPECT_THROW(Util::SubString("abc", -1, 1), std::out_of_range);
  EXPECT_THROW(Util::SubString("abc", 4, 0), std::out_of_range);
}

TEST(UtilText, ReplaceInARange) {
  EXPECT_EQ(Util::ReplaceString("a-b-c", "-", "+"), "a+b+c");
  EXPECT_THROW(Util::ReplaceString("abc", "", "x"), std::invalid_argument);
  // Only occurrences wholly inside [startIndex, startIndex + count) change.
  EXPECT_EQ(Util::ReplaceStringBuilder("aaaa", "a", "b", 1, 2), "abba");
  EXPECT_EQ(Util::ReplaceStringBuilder("xyxyxy", "xy", "Z", 1, 4), "xyZxy");
  EXPECT_EQ(Util::ReplaceStringBuilder("日日日", "日", "月", 2, 1), "日日月");
  EXPECT_THROW(Util::ReplaceStringBuilder("abc", "a", "b", 2, 5), std::out_of_range);
}

TEST(UtilText, Uid) {
  EXPECT_EQ(Util::Uid("user_12_345"), "345");
  EXPECT_EQ(Util::Uid("plain"), "plain");
  EXPECT_EQ(Util::Uid("trailing_"), "");
}

TEST(UtilText, IntegerConversions) {
  const std::pair<Value, int32_t> ok[] = {
      {Value(2.5), 2},    {Value(3.5), 4},     {Value(-2.5), -2}, {Value(-3.5), -4}, {Value(2.4999), 2},
      {Value("42"), 42},  {Value(" -7 "), -7}, {Value("+8"), 8},  {Value(true), 1},  {Value(false), 0},
      {Value(), 0},       {Value(int64_t{-2147483648}), INT32_MIN}, {Value("2147483647"), INT32_MAX},
  };
  for (auto& [v, n] : ok) EXPECT_EQ(Util::Int(v), n) << v.ToString();
  EXPECT_THROW(Util::Int(Value("1.5")), std::invalid_argument);
  EXPECT_THROW(Util::Int(Value("abc")), std::invalid_argument);
  EXPECT_THROW(Util::Int(Value("")), std::invalid_argument);
  EXPECT_THROW(Util::Int(Value(eng::Bytes{1})), std::invalid_argument);
  EXPECT_THROW(Util::Int(Value(3e9)), std::overflow_error);
  EXPECT_THROW(Util::Int(Value(int64_t{1} << 40)), std::overflow_error);
  EXPECT_THROW(Util::Int(Value("2147483648")), std::overflow_error);
  EXPECT_EQ(Util::Long(Value(9.5)), 10);
  EXPECT_EQ(Util::Long(Value("-9223372036854775808")), INT64_MIN);
  EXPECT_EQ(Util::Long(Value(int64_t{1} << 40)), int64_t{1} << 40);
  EXPECT_THROW(Util::Long(Value(1e19)), std::overflow_error);
}

TEST(UtilText, FloatRoundsToTwoDecimals) {
  const std::pair<Value, float> cases[] = {
      {Value(1.125), 1.12f},  // exactly half way: to even
      {Value(1.375), 1.38f},
      {Value("3.14159"), 3.14f},
      {Value(true), 1.0f},
      {Value(int32_t{7}), 7.0f},
      {Value(" -0.005 "), -0.0f},
  };
  for (auto& [v, f] : cases) EXPECT_FLOAT_EQ(Util::Float(v), f) << v.ToString();
  EXPECT_THROW(Util::Float(Value("0x10")), std::invalid_argument);
  EXPECT_THROW(Util::Float(Value("1.5kg")), std::invalid_argument);
}

TEST(UtilText, ByteSwaps) {
  EXPECT_EQ(Util::SwapUInt16(0x0102), 0x0201);
  EXPECT_EQ(Util::SwapInt16(static_cast<int16_t>(0x00FF)), static_cast<int16_t>(0xFF00));
  EXPECT_EQ(Util::SwapUInt32(0x01020304u), 0x04030201u);
  EXPECT_EQ(Util::SwapInt32(-2), static_cast<int32_t>(0xFEFFFFFFu));
  EXPECT_EQ(Util::SwapUInt64(0x0102030405060708ull), 0x0807060504030201ull);
  EXPECT_EQ(Util::SwapInt64(Util::SwapInt64(-123456789)), -123456789);
}

TEST(UtilText, Encodings) {
  EXPECT_EQ(Util::StringToBytes("aé", "utf-8"), (eng::Bytes{'a', 0xC3, 0xA9}));
  EXPECT_EQ(Util::StringToBytes("aé", "Unicode"), (eng::Bytes{'a', 0, 0xE9, 0}));
  EXPECT_EQ(Util::StringToBytes("a", "utf-16BE"), (eng::Bytes{0, 'a'}));
  EXPECT_EQ(Util::StringToBytes("😀", "utf-32"), (eng::Bytes{0x00, 0xF6, 0x01, 0x00}));
  EXPECT_EQ(Util::StringToBytes("aé", "us-ascii"), (eng::Bytes{'a', '?'}));
  EXPECT_EQ(Util::StringToBytes("aé", "iso-8859-1"), (eng::Bytes{'a', 0xE9}));
  EXPECT_EQ(Util::BytesToString({'a', 0, 0xE9, 0}, "utf-16"), "aé");
  EXPECT_EQ(Util::BytesToString({0xE9}, "latin1"), "é");
  EXPECT_EQ(Util::BytesToString({0xC3}, "UTF-8"), "\xEF\xBF\xBD");
  EXPECT_THROW(Util::StringToBytes("a", "klingon"), std::invalid_argument);
  EXPECT_THROW(Util::BytesToString({}, "ebcdic"), std::invalid_argument);
}

TEST(UtilText, BundleBytesHonourTheByteOrderMark) {
  EXPECT_EQ(GameHelpUtil::BundleBytes2String({0xEF, 0xBB, 0xBF, 'h', 'i'}), "hi");
  EXPECT_EQ(GameHelpUtil::BundleBytes2String({0xFF, 0xFE, 'h', 0, 'i', 0}), "hi");
  EXPECT_EQ(GameHelpUtil::BundleBytes2String({0xFE, 0xFF, 0, 'h', 0, 'i'}), "hi");
  EXPECT_EQ(GameHelpUtil::BundleBytes2String({'h', 0xC3, 0xA9}), "hé");
  EXPECT_EQ(GameHelpUtil::BundleBytes2String({}), "");
}

TEST(UtilText, JsonStrConvert) {
  auto doc = Util::JsonStrConvert(R"({"a":[1,2,{"b":"c"}],"n":null})");
  ASSERT_TRUE(doc.IsObject());
  EXPECT_EQ(doc["a"].Size(), 3u);
  EXPECT_STREQ(doc["a"][2]["b"].GetString(), "c");
  EXPECT_THROW(Util::JsonStrConvert("{\"a\":"), std::runtime_error);
  EXPECT_THROW(Util::JsonStrConvert(""), std::runtime_error);
}

TEST(GameHelpText, Path2BundleName) {
  const std::pair<const char*, const char*> cases[] = {
      {"assets/ui/lobby.brelpak/", "lobby"},  // one trailing "/" goes
      {"assets/ui/lobby.brelpak", "lobby"},
      {"a/b/.brelpak", ".brelpak"},        // only a dot and an extension: unchanged
      {"a/b/archive.tar.gz", "archive.tar"},  // loses only the last extension
      {"noext", "noext"},
      {"dir\\file.txt", "file"},
  };
  for (auto& [path, name] : cases) EXPECT_EQ(GameHelpUtil::Path2BundleName(path), std::optional<std::string>(name)) << path;
  EXPECT_EQ(GameHelpUtil::Path2BundleName(""), std::nullopt);
}

TEST(GameHelpText, HexWebUrlAndCloneNames) {
  EXPECT_EQ(GameHelpUtil::ConvertHex(0), "0X0");
  EXPECT_EQ(GameHelpUtil::ConvertHex(255), "0XFF");
  EXPECT_EQ(GameHelpUtil::ConvertHex(0x1A2B3C), "0X1A2B3C");
  EXPECT_EQ(GameHelpUtil::ConvertHex(-1), "0XFFFFFFFF");
  EXPECT_EQ(GameHelpUtil::ConvertHex(-256), "0XFFFFFF00");
  EXPECT_TRUE(GameHelpUtil::IsWebUrl("HTTP://x"));
  EXPECT_TRUE(GameHelpUtil::IsWebUrl("https://x"));
  EXPECT_FALSE(GameHelpUtil::IsWebUrl("file:///x"));
  EXPECT_FALSE(GameHelpUtil::IsWebUrl("http:/x"));
  EXPECT_EQ(GameHelpUtil::ConvertWWWUrl("a b"), "a b");
  EXPECT_EQ(GameHelpUtil::RemoveCloneStr("Item(Clone)(Clone)"), "Item");
  EXPECT_EQ(GameHelpUtil::RemoveCloneStr(""), "");
}

TEST(UtilRandom, Ranges) {
  for (int i = 0; i < 200; ++i) {
    const int n = Util::Random(-3, 4);
    EXPECT_GE(n, -3);
    EXPECT_LT(n, 4);
    const float f = Util::Random(1.5f, 2.0f);
    EXPECT_GE(f, 1.5f);
    EXPECT_LE(f, 2.0f);
  }
  EXPECT_EQ(Util::Random(3, 4), 3);
  EXPECT_EQ(Util::Random(5, 5), 5);
  EXPECT_EQ(Util::Random(2.0f, 2.0f), 2.0f);
}

}  // namespace
