// Script scrambling: the packer's side and the loader's side must meet.
#include <gtest/gtest.h>

#include "content/ScriptScramble.h"

namespace {

const std::u16string kKey = u"k3y-For-Scripts!";
const std::u16string kHead = u"AKL";

TEST(Scramble, RoundTripsTextOfEveryWidth) {
  const std::string texts[] = {
      "",
      "a",
      "print('hello')\nreturn 1\n",
      "\xEF\xBB\xBF-- with a byte-order mark\n",
      "local s = \"\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80 caf\xC3\xA9\"",
  };
  for (const auto& t : texts) {
    auto scrambled = content::ScrambleScript(t, kKey, kHead);
    ASSERT_TRUE(scrambled) << t;
    EXPECT_EQ(scrambled->substr(0, 3), "AKL");
    EXPECT_EQ(content::DescrambleScript(*scrambled, kKey, kHead), t);
    if (t.size() > 2) {
      EXPECT_NE(*scrambled, "AKL" + t) << "the text should change";
    }
  }
}

TEST(Scramble, FormulaOfOneCharacter) {
  // Position 0 is XORed with K[0] ^ K[2]; position 1 with K[1] ^ K[1] (unchanged).
  auto s = content::ScrambleScript("ab", kKey, kHead);
  ASSERT_TRUE(s);
  ASSERT_EQ(s->size(), 5u);
  EXPECT_EQ(static_cast<char16_t>((*s)[3]), static_cast<char16_t>(u'a' ^ kKey[0] ^ kKey[2]));
  EXPECT_EQ((*s)[4], 'b');
}

TEST(Scramble, LoaderPassesOtherTextUnchanged) {
  EXPECT_EQ(content::DescrambleScript("AK", kKey, kHead), "AK");
  EXPECT_EQ(content::DescrambleScript("AKL", kKey, kHead), "");
  const std::string plain = "\xEF\xBB\xBFprint(1)";
  EXPECT_EQ(content::DescrambleScript(plain, kKey, kHead), plain);
  const std::string binary("\x00\xff\xfe", 3);
  EXPECT_EQ(content::DescrambleScript(binary, kKey, kHead), binary);
}

TEST(Scramble, RefusesWhatCannotRoundTrip) {
  std::string error;
  EXPECT_FALSE(content::ScrambleScript("x", u"short", kHead, &error));
  EXPECT_NE(error.find("16"), std::string::npos);
  EXPECT_FALSE(content::ScrambleScript("x", u"k3y-For-Scripts\u00e9", kHead, &error));
  EXPECT_NE(error.find("ASCII"), std::string::npos);
  EXPECT_FALSE(content::ScrambleScript("x", kKey, u"AK", &error));
  EXPECT_FALSE(content::ScrambleScript("bad \xC3 utf8", kKey, kHead, &error));
  EXPECT_NE(error.find("UTF-8"), std::string::npos);
}

}  // namespace
