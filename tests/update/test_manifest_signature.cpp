// Detached Ed25519 signatures of the manifests: what verifies and what does not.
#include <gtest/gtest.h>

#include "content/ManifestSignature.h"

namespace {

using content::ManifestSignature;

// Each case signs with a fresh pair. The configured public key is process-wide, so TearDown clears
// it; the case that expects no key at its start depends on that.
class Signatures : public ::testing::Test {
 protected:
  void SetUp() override {
    auto p = ManifestSignature::Generate();
    ASSERT_TRUE(p);
    keys = *p;
  }
  void TearDown() override { ManifestSignature::ClearPublicKey(); }
  ManifestSignature::KeyPair keys;
};

TEST_F(Signatures, SignedTextVerifiesAndAnyChangeDoesNot) {
  const std::string text = "/Android/a.brelpak|0123456789abcdef0123456789abcdef|10\n";
  const auto sig = ManifestSignature::Sign(keys.privatePem, text);
  ASSERT_TRUE(sig);
  // That is 22 groups of 4 characters, the last one padded.
  EXPECT_EQ(sig->size(), 88u);  // 64 bytes in base64
  EXPECT_TRUE(ManifestSignature::VerifyWith(keys.publicPem, text, *sig));
  EXPECT_TRUE(ManifestSignature::VerifyWith(keys.publicPem, text, *sig + "\n"));  // the file's line end
  std::string error;
  // The signature covers the exact bytes, so even one added space at the end is a different text.
  EXPECT_FALSE(ManifestSignature::VerifyWith(keys.publicPem, text + " ", *sig, &error));
  EXPECT_EQ(error, "the signature does not match");
  std::string changed = text;
  // Flips the lowest bit of the "." after "/Android/a", which turns it into "/": a single changed
  // bit is enough.
  changed[10] ^= 1;
  EXPECT_FALSE(ManifestSignature::VerifyWith(keys.publicPem, changed, *sig));
  auto other = ManifestSignature::Generate();
  ASSERT_TRUE(other);
  EXPECT_FALSE(ManifestSignature::VerifyWith(other->publicPem, text, *sig));
}

TEST_F(Signatures, SignaturesThatAreNoSignatures) {
  const std::string text = "x";
  const auto sig = ManifestSignature::Sign(keys.privatePem, text);
  ASSERT_TRUE(sig);
  std::string flipped = *sig;
  // Picks a letter that differs from the one there, so the signature does change while its length
  // and alphabet stay valid. It therefore has to fail in the verification, not in the decoding.
  flipped[5] = flipped[5] == 'A' ? 'B' : 'A';
  // The rest break the form: nothing, characters outside base64, 40 characters (30 bytes), two
  // signatures in a row with padding in the middle, and a text far too long.
  for (const std::string& bad : {std::string(), std::string("not base64!"), sig->substr(0, 40), flipped, *sig + *sig,
                                 std::string(100000, 'A')}) {
    std::string error;
    EXPECT_FALSE(ManifestSignature::VerifyWith(keys.publicPem, text, bad, &error)) << bad;
    EXPECT_FALSE(error.empty());
  }
}

TEST_F(Signatures, TheConfiguredKeyDecides) {
  EXPECT_FALSE(ManifestSignature::Enabled());
  std::string error;
  // With no key the answer is a refusal, not a pass, so callers that accept unsigned content have
  // to ask Enabled first.
  EXPECT_FALSE(ManifestSignature::Verify("x", "", &error));
  EXPECT_EQ(error, "no public key is configured");
  ASSERT_TRUE(ManifestSignature::SetPublicKey(keys.publicPem));
  EXPECT_TRUE(ManifestSignature::Enabled());
  EXPECT_TRUE(ManifestSignature::Verify("x", *ManifestSignature::Sign(keys.privatePem, "x")));
  // A bad key text is refused and the configured key stays.
  EXPECT_FALSE(ManifestSignature::SetPublicKey("-----BEGIN PUBLIC KEY-----\nnope\n-----END PUBLIC KEY-----\n", &error));
  EXPECT_FALSE(ManifestSignature::SetPublicKey("short", &error));
  EXPECT_FALSE(ManifestSignature::SetPublicKey(keys.privatePem, &error));  // a private key is no public key
  // Still enabled after three refused texts: a failed SetPublicKey doesn't clear the key that was
  // set before.
  EXPECT_TRUE(ManifestSignature::Enabled());
  ManifestSignature::ClearPublicKey();
  EXPECT_FALSE(ManifestSignature::Enabled());
}

TEST_F(Signatures, RawBase64KeysWorkLikePem) {
  // The raw 32 bytes of the public key: the last 32 bytes of its DER form inside the PEM.
  std::string b64;
  // Line breaks are dropped so that the PEM becomes header, base64 and footer in one string.
  for (const char* p = keys.publicPem.c_str(); *p; ++p)
    if (*p != '\n' && *p != '\r') b64 += *p;
  // The search starts at 5 to skip the dashes that open the header, finds those that close it, and
  // steps over them; the next line cuts at the footer's dashes.
  b64 = b64.substr(b64.find("-----", 5) + 5);
  b64 = b64.substr(0, b64.find("-----"));
  const auto der = ManifestSignature::FromBase64(b64);
  ASSERT_TRUE(der);
  // For Ed25519 the DER form is a fixed 12-byte prefix and the 32-byte key, 44 in all, so dropping
  // 12 leaves the raw key.
  ASSERT_EQ(der->size(), 44u);
  const std::string raw = ManifestSignature::Base64(der->substr(12));
  const auto sig = ManifestSignature::Sign(keys.privatePem, "data");
  ASSERT_TRUE(sig);
  EXPECT_TRUE(ManifestSignature::VerifyWith(raw, "data", *sig));
}

TEST(Base64, RoundTripsEveryLength) {
  // Grows by one byte a round, so lengths 0 to 69 go through all three padding cases many times.
  std::string bytes;
  for (int n = 0; n < 70; ++n) {
    const std::string text = ManifestSignature::Base64(bytes);
    EXPECT_EQ(text.size() % 4, 0u);
    // The decoder returns an optional, so for n = 0 this also requires an empty string rather than
    // no result.
    EXPECT_EQ(ManifestSignature::FromBase64(text), bytes) << n;
    bytes.push_back(static_cast<char>(n * 37 + 11));
  }
  // Three kinds of bad form: a length that isn't a multiple of 4, a character after the padding,
  // and three padding signs.
  EXPECT_FALSE(ManifestSignature::FromBase64("abc"));
  EXPECT_FALSE(ManifestSignature::FromBase64("ab=c"));
  EXPECT_FALSE(ManifestSignature::FromBase64("a==="));
}

}  // namespace
