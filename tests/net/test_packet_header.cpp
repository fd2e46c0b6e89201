#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "net/NetPacketHeader.h"
#include "net/NetSignature.h"
#include "tests/support/log_capture.h"

namespace net {
namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(NetPacketHeader, ClientHeaderBytesOneByOne) {
  NetPacketHeader h(0x01020304u, 10);
  h.md5Code = 9876;
  h.time = 0x7FFFFFFD;
  const auto b = h.ToBytes();
  const std::vector<uint8_t> expected = {
      0, 0, 0, 0,              // magic
      0, 0, 0, 0,              // session id
      0xB4, 0x04,              // origin 1204
      0, 0,                    // reserved
      0x04, 0x03, 0x02, 0x01,  // type
      0, 0, 0, 0,              // para
      10, 0, 0, 0,             // packetlen
      0x94, 0x26, 0, 0,        // md5Code 9876
      0xFD, 0xFF, 0xFF, 0x7F,  // time
  };
  ASSERT_EQ(b.size(), 32u);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(b[i], expected[i]) << "byte " << i;
}

TEST(NetPacketHeader, OriginIs1204BeforeAnyFieldIsSet) {
  NetPacketHeader h;
  EXPECT_EQ(h.origin, 1204);
  EXPECT_EQ(h.type, 0u);
  EXPECT_EQ(h.packetlen, 0);
}

TEST(NetPacketHeader, RoundTripReadsEveryFieldButTheSessionId) {
  NetPacketHeader h(77, -5);
  h.magic = 0xDEADBEEF;
  h.origin = 0xABCD;
  h.reserved = 0x1234;
  h.para = 0xFFFFFFFF;
  h.md5Code = -1;
  h.time = 42;
  NetPacketHeader::sessionid = 0x11223344;
  const auto b = h.ToBytes();
  NetPacketHeader::sessionid = 0;
  EXPECT_EQ(b[4], 0x44);
  EXPECT_EQ(b[7], 0x11);
  NetPacketHeader back;
  ASSERT_TRUE(back.ToHeader(b.data(), b.size()));
  EXPECT_EQ(back, h);
}

TEST(NetPacketHeader, ToHeaderRefusesNullAndShortBuffers) {
  testsupport::LogCapture log;
  NetPacketHeader h;
  EXPECT_FALSE(h.ToHeader(nullptr, 32));
  EXPECT_FALSE(h.ToHeader(static_cast<const std::vector<uint8_t>*>(nullptr)));
  std::vector<uint8_t> shortBuf(31, 0xFF);
  EXPECT_FALSE(h.ToHeader(shortBuf));
  EXPECT_FALSE(h.ToHeader(std::vector<uint8_t>{}));
  EXPECT_EQ(h, NetPacketHeader());  // nothing changed
  const auto lines = log.texts();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "UnpackHeader para error! buf is null");
  EXPECT_EQ(lines[1], "UnpackHeader para error! buf is null");
  EXPECT_EQ(lines[2], "UnpackHeader para error! buf length = 31");
  EXPECT_EQ(lines[3], "UnpackHeader para error! buf length = 0");
}

// Known answers, also listed in docs/net-signature.md for the server team.
struct Vector {
  std::string body;
  int32_t time;
  const char* digest;
  int32_t code;
};

TEST(NetSignature, KnownAnswersWithTheBuiltInSalt) {
  NetSignature::ResetSalt();
  std::vector<uint8_t> tenBytes;
  for (uint8_t i = 0; i < 10; ++i) tenBytes.push_back(i);
  const Vector vectors[] = {
      {"hello", 12345, "361b19c6979a5206a611e44d08fc8ed0", 7272},
      {"", 1, "ee3b8f115691bd8868be522ae15f5c48", 9922},
      {std::string(tenBytes.begin(), tenBytes.end()), 2147483645, "ad0c659aec74109c04636bc963039da9", 2617},
  };
  for (const auto& v : vectors) {
    const auto body = Bytes(v.body);
    NetPacketHeader h;
    const auto digest = h.CalculateMd5(&body, v.time);
    ASSERT_TRUE(digest);
    EXPECT_EQ(*digest, v.digest);
    EXPECT_EQ(h.time, v.time);
    EXPECT_EQ(NetSignature::Code(body, v.time), v.code);
    EXPECT_TRUE(NetSignature::Verify(body, v.time, v.code));
  }
}

TEST(NetSignature, CodeDigitsComeFromBytes1_6_11_14Mod10) {
  // byte 1 = 0xff (255 -> 5), byte 6 = 0x0a (10 -> 0), byte 11 = 0x07 (7), byte 14 = 0x63 (99 -> 9)
  std::string hex(32, '0');
  auto put = [&](int index, const char* two) { hex.replace(2 * index, 2, two); };
  put(1, "ff");
  put(6, "0a");
  put(11, "07");
  put(14, "63");
  EXPECT_EQ(NetSignature::CodeText(hex), "5079");
  put(1, "0A");  // upper case is read too; leading zero digit
  const std::string str = hex;
  EXPECT_EQ(NetPacketHeader::MakeCode(&str), "0079");
  EXPECT_EQ(NetPacketHeader::MakeCode(static_cast<const std::string*>(nullptr)), std::nullopt);
  EXPECT_EQ(NetSignature::CodeText("abc"), std::nullopt);
  EXPECT_EQ(NetSignature::CodeText(std::string(32, 'g')), std::nullopt);
}

TEST(NetSignature, MakeCodeKeepsCodeAndTimeInRange) {
  NetSignature::ResetSalt();
  for (int i = 0; i < 2000; ++i) {
    const std::vector<uint8_t> body(static_cast<size_t>(i % 97), static_cast<uint8_t>(i));
    NetPacketHeader h(1, static_cast<int32_t>(body.size()));
    h.MakeCode(body);
    ASSERT_GE(h.time, 1);
    ASSERT_LT(h.time, 2147483646);
    ASSERT_GE(h.md5Code, 0);
    ASSERT_LE(h.md5Code, 9999);
    ASSERT_EQ(h.md5Code, NetSignature::Code(body, h.time));
  }
}

TEST(NetSignature, NullBodyLeavesTheHeaderAlone) {
  NetPacketHeader h;
  h.md5Code = 31;
  h.time = 7;
  h.MakeCode(static_cast<const std::vector<uint8_t>*>(nullptr));
  EXPECT_EQ(h.md5Code, 31);
  EXPECT_EQ(h.time, 7);
  EXPECT_EQ(h.CalculateMd5(static_cast<const std::vector<uint8_t>*>(nullptr), 9), std::nullopt);
  EXPECT_EQ(h.time, 7);
}

TEST(NetSignature, SaltIsASettingAndNeverLogged) {
  testsupport::LogCapture log;
  const auto body = Bytes("hello");
  ASSERT_TRUE(NetSignature::SetSalt("OtherSalt123"));
  EXPECT_EQ(NetSignature::Code(body, 12345), 5331);
  EXPECT_FALSE(NetSignature::SetSalt("has space"));
  EXPECT_FALSE(NetSignature::SetSalt(""));
  EXPECT_FALSE(NetSignature::SetSalt(std::string(65, 'a')));
  EXPECT_EQ(NetSignature::Salt(), "OtherSalt123");

  ::setenv(NetSignature::kSaltEnvironmentVariable, "EnvSalt9", 1);
  NetSignature::ResetSalt();
  EXPECT_EQ(NetSignature::Salt(), "EnvSalt9");
  ::setenv(NetSignature::kSaltEnvironmentVariable, "bad salt!", 1);
  NetSignature::ResetSalt();
  EXPECT_EQ(NetSignature::Code(body, 12345), 7272);  // falls back to the built-in salt
  ::unsetenv(NetSignature::kSaltEnvironmentVariable);
  NetSignature::ResetSalt();

  for (const auto& line : log.texts()) {
    EXPECT_EQ(line.find("OtherSalt123"), std::string::npos);
    EXPECT_EQ(line.find("bad salt!"), std::string::npos);
    EXPECT_EQ(line.find("has space"), std::string::npos);
  }
}

}  // namespace
}  // namespace net
