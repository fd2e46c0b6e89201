// Restoring scrambled script text with the loader's descrambler: round trips with the content
// packer's scrambler (directly and through a script bundle), what the scrambler refuses, a
// hand-made example of the formula, damaged input, and the key and head as settings that never
// reach the log.
#include <string>

#include "content/ScriptScramble.h"
#include "host/ScriptDescramble.h"
#include "tests/host/host_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using hosttest::HostTest;
using testsupport::LogCapture;
using hosttest::Text;
using script::DescrambleOutcome;
using script::LuaFileManager;

const std::string kBom = "\xEF\xBB\xBF";

std::u16string_view Key() { return {app::AppConfig::EncryptKey.data(), app::AppConfig::EncryptKey.size()}; }
std::u16string_view Head() { return {app::AppConfig::EncryptHead.data(), app::AppConfig::EncryptHead.size()}; }

std::string Scramble(const std::string& text) {
  std::string error;
  auto s = content::ScrambleScript(text, Key(), Head(), &error);
  EXPECT_TRUE(s) << error;
  return s.value_or("");
}

const char* const kTexts[] = {
    "",
    "a",
    "print('hello')\nreturn 42\n",
    "local s = '\xE4\xB8\xAD\xE6\x96\x87' -- \xE4\xB8\xAD\xE6\x96\x87\n",  // Chinese: 3-byte characters
    "return '\xF0\x9F\x98\x80 \xC3\xA9'",                                  // a surrogate pair and a 2-byte character
    "\xEF\xBB\xBFreturn 'with a byte-order mark'",
    "AKL looks like a marker but is the body",
};

TEST(Descramble, RoundTripsWithTheScrambler) {
  for (const char* t : kTexts) {
    const std::string text = t;
    const std::string scrambled = Scramble(text);
    ASSERT_EQ(scrambled.substr(0, 3), "AKL") << text;
    DescrambleOutcome o = script::DescrambleScriptText(scrambled, Key(), Head());
    EXPECT_EQ(o.kind, DescrambleOutcome::Restored) << text;
    EXPECT_EQ(o.text, text);
    if (text.size() > 2) {
      EXPECT_NE(scrambled, "AKL" + text) << "the text should change";
    }
  }
}

// The scrambler's side of the formula: position 0 is XORed with K[0] ^ K[2], position 1 with
// K[1] ^ K[1] (unchanged); and what it refuses because the loader could not restore it.
TEST(Descramble, TheScramblerWritesTheFormulaAndRefusesWhatCannotRoundTrip) {
  auto s = content::ScrambleScript("ab", Key(), Head());
  ASSERT_TRUE(s);
  ASSERT_EQ(s->size(), 5u);
  EXPECT_EQ(static_cast<char16_t>((*s)[3]), static_cast<char16_t>(u'a' ^ Key()[0] ^ Key()[2]));
  EXPECT_EQ((*s)[4], 'b');

  std::string error;
  EXPECT_FALSE(content::ScrambleScript("x", u"short", Head(), &error));
  EXPECT_NE(error.find("16"), std::string::npos);
  EXPECT_FALSE(content::ScrambleScript("x", u"k3y-For-Scripts\u00e9", Head(), &error));
  EXPECT_NE(error.find("ASCII"), std::string::npos);
  EXPECT_FALSE(content::ScrambleScript("x", Key(), u"AK", &error));
  EXPECT_FALSE(content::ScrambleScript("bad \xC3 utf8", Key(), Head(), &error));
  EXPECT_NE(error.find("UTF-8"), std::string::npos);
}

// The formula on a hand-made example with the built-in key: restored character i is stored
// character i + 3 XOR K[i mod 3] XOR K[2 - i mod 3]; with K = "q7M...", positions 0 and 2 of each
// group flip by 'q' ^ 'M' = 0x3C and position 1 is unchanged.
TEST(Descramble, FormulaOnAHandMadeText) {
  ASSERT_EQ(Key()[0], u'q');
  ASSERT_EQ(Key()[2], u'M');
  auto o = script::DescrambleScriptText("AKL]b_X", Key(), Head());
  EXPECT_EQ(o.kind, DescrambleOutcome::Restored);
  EXPECT_EQ(o.text, "abcd");
  // The head's length is what counts: a different head of three characters changes nothing.
  EXPECT_EQ(script::DescrambleScriptText("AKL]b_X", Key(), u"xyz").text, "abcd");
}

// Anything that does not start with the marker comes back exactly as read, also "A" or "AK"
// followed by bytes that are not UTF-8.
TEST(Descramble, TextWithoutTheMarkerComesBackUnchanged) {
  for (std::string t : {std::string(), std::string("A"), std::string("AK"), std::string("AKX..."),
                        kBom + "return 1", std::string("plain \xE4\xB8\xAD"), std::string("x\xFF\xFEy"),
                        std::string("AK\xFF" "abc"), std::string("A\xC3"), std::string("A\x80\x80"),
                        std::string("\x00\xff\xfe", 3)}) {
    auto o = script::DescrambleScriptText(t, Key(), Head());
    EXPECT_EQ(o.kind, DescrambleOutcome::Plain) << t;
    EXPECT_EQ(o.text, t);
  }
}

TEST(Descramble, DamagedTextIsRefused) {
  const std::string chinese = Scramble("-- \xE4\xB8\xAD");  // ends with a 3-byte character
  struct Case {
    std::string bytes;
    const char* reason;
  };
  const Case cases[] = {
      {chinese.substr(0, chinese.size() - 2), "cut off inside a character"},  // odd bytes of a character
      {chinese.substr(0, chinese.size() - 1), "cut off inside a character"},
      {"AKL" "ab\xFF" "cdefg", "not valid UTF-8 at byte 5"},
      {"AKL" "ab\xC0\xAF" "cdefg", "not valid UTF-8 at byte 5"},  // an overlong form
  };
  for (const auto& c : cases) {
    auto o = script::DescrambleScriptText(c.bytes, Key(), Head());
    EXPECT_EQ(o.kind, DescrambleOutcome::Damaged) << c.bytes;
    EXPECT_TRUE(o.text.empty());
    EXPECT_NE(o.reason.find(c.reason), std::string::npos) << c.bytes << " -> " << o.reason;
  }
}

// A key that does not fit the text can turn a character into half a surrogate pair: refused.
TEST(Descramble, AKeyThatDoesNotFitIsRefused) {
  std::u16string key(16, u'k');
  key[0] = u'\x9000';
  key[2] = u'\x4800';  // positions 0 and 2 of each group flip by 0xD800
  auto o = script::DescrambleScriptText("AKLabc", key, u"xyz");
  EXPECT_EQ(o.kind, DescrambleOutcome::Damaged);
  EXPECT_NE(o.reason.find("the key does not fit"), std::string::npos) << o.reason;
  // Unusable settings: no head.
  EXPECT_EQ(script::DescrambleScriptText("AKLabc", Key(), u"").kind, DescrambleOutcome::Damaged);
}

// Through a script bundle: restored text, byte-for-byte plain text (byte-order mark kept), an
// empty body, and damaged text refused with a log line.
TEST_F(HostTest, ScrambledScriptsThroughABundle) {
  const std::string body = "return '\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80'";
  const std::string path = WriteBundle(dir.str() + "/mod.brelpak",
                                       {{"mod/Scrambled.lua", Scramble(body)},
                                        {"mod/ScrambledBom.lua", Scramble(kBom + body)},
                                        {"mod/Plain.lua", kBom + body},
                                        {"mod/Empty.lua", "AKL"},
                                        {"mod/Short.lua", "AK"},
                                        {"mod/NotText.lua", "AK\xFF" "abc"},
                                        {"mod/Broken.lua", "AKL" "ab\xFF" "cdefg"},
                                        {"mod/Cut.lua", Scramble("-- \xE4\xB8\xAD").substr(0, Scramble("-- \xE4\xB8\xAD").size() - 1)}});
  auto* files = LuaFileManager::Instance();
  files->AddBundle("mod", eng::AssetBundle::LoadFromFile(path));

  LogCapture log;
  EXPECT_EQ(Text(files->ReadZipFile("mod/Scrambled").value()), body);
  EXPECT_EQ(Text(files->ReadZipFile("mod.ScrambledBom").value()), kBom + body);
  EXPECT_EQ(Text(files->ReadZipFile("mod/Plain").value()), kBom + body);
  auto empty = files->ReadZipFile("mod/Empty");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  EXPECT_EQ(Text(files->ReadZipFile("mod/Short").value()), "AK");
  EXPECT_EQ(Text(files->ReadZipFile("mod/NotText").value()), "AK\xFF" "abc");  // exactly as read
  EXPECT_TRUE(log.errors().empty());

  EXPECT_FALSE(files->ReadZipFile("mod/Broken"));
  EXPECT_FALSE(files->ReadZipFile("mod/Cut"));
  auto errors = log.errors();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], "LuaFileManager: script 'Broken.lua' of bundle 'mod' is damaged: the scrambled text is not valid UTF-8 at byte 5");
  EXPECT_NE(errors[1].find("script 'Cut.lua' of bundle 'mod' is damaged: the scrambled text is cut off"),
            std::string::npos)
      << errors[1];

  // A scrambled module runs through require.
  UseBundleMode();
  manager->InitLuaEnv();
  EXPECT_EQ(Eval("require('mod.Scrambled')").AsText(), body.substr(8, body.size() - 9));
}

// The key and head are settings with built-in defaults; a replaced key restores what was
// scrambled with it, and neither ever shows up in the log.
TEST_F(HostTest, KeyAndHeadAreSettingsNeverLogged) {
  EXPECT_EQ(app::AppConfig::EncryptKey, app::AppConfig::kDefaultEncryptKey);
  EXPECT_EQ(app::AppConfig::EncryptHead, app::AppConfig::kDefaultEncryptHead);
  const std::string defaultKey = "q7Mx2Lv9Kp4Wz8Nc";
  const std::string customKey = "Zy0Xw1Vu2Ts3Rq4P";
  const std::string withDefault = Scramble("return 'default key'");

  LogCapture log;
  EXPECT_FALSE(app::AppConfig::SetEncryptKey("short"));  // rejected, nothing changes
  EXPECT_EQ(app::AppConfig::EncryptKey, app::AppConfig::kDefaultEncryptKey);
  ASSERT_TRUE(app::AppConfig::SetEncryptKey(customKey));
  const std::string withCustom = Scramble("return 'custom key'");

  const std::string path = WriteBundle(dir.str() + "/k.brelpak", {{"k/Custom.lua", withCustom},
                                                                  {"k/Default.lua", withDefault},
                                                                  {"k/Broken.lua", "AKL" "x\xFF"},
                                                                  {"k/Bad.lua", "AKL\xFF"}});
  auto* files = LuaFileManager::Instance();
  files->AddBundle("k", eng::AssetBundle::LoadFromFile(path));
  EXPECT_EQ(Text(files->ReadZipFile("k/Custom").value()), "return 'custom key'");
  auto wrong = files->ReadZipFile("k/Default");  // the other key: not the original text
  if (wrong) {
    EXPECT_NE(Text(*wrong), "return 'default key'");
  }
  EXPECT_FALSE(files->ReadZipFile("k/Broken"));
  EXPECT_FALSE(files->ReadZipFile("k/Bad"));

  // The player's environment overrides: a bad value is refused with a warning that names no key.
  setenv("AMORVALE_ENCRYPT_KEY", "not sixteen", 1);
  app::AppConfig::ApplyEnvironmentOverrides();
  unsetenv("AMORVALE_ENCRYPT_KEY");
  EXPECT_EQ(log.CountContaining("AMORVALE_ENCRYPT_KEY ignored"), 1);

  app::AppConfig::ResetForTests();
  EXPECT_EQ(app::AppConfig::EncryptKey, app::AppConfig::kDefaultEncryptKey);
  EXPECT_EQ(Text(files->ReadZipFile("k/Default").value()), "return 'default key'");

  ASSERT_FALSE(log.entries().empty());
  for (const auto& line : log.entries()) {
    EXPECT_EQ(line.text.find(defaultKey), std::string::npos) << line.text;
    EXPECT_EQ(line.text.find(customKey), std::string::npos) << line.text;
    EXPECT_EQ(line.text.find("not sixteen"), std::string::npos) << line.text;
    EXPECT_EQ(line.text.find("Br#"), std::string::npos) << line.text;
  }
}

}  // namespace
