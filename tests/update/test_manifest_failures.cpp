// Manifests that fail: missing, late, cut, not JSON, the wrong shape, huge, unsigned or tampered.
// Each gives the prompt "Downloading error...", stores nothing, and the four are fetched again
// after the wait; once the server is right again, the run goes on.
#include <gtest/gtest.h>

#include "content/Md5Hasher.h"
#include "flow_world.h"

using namespace flowtest;

namespace {

// The four are accepted or dropped as a set, so the cases loop over this list even when just one
// of them is bad.
const char* const kManifests[] = {"version.json", "gamelist.json", "files.txt", "spriteAtlas.txt"};

::testing::AssertionResult LogHas(const testsupport::LogCapture& log, const std::string& part) {
  // The lines are gathered as they are searched, so a miss can print the whole log in the test's
  // failure message.
  std::string all;
  for (const auto& t : log.texts()) {
    if (t.find(part) != std::string::npos) return ::testing::AssertionSuccess();
    all += t + "\n";
  }
  return ::testing::AssertionFailure() << "no log line has \"" << part << "\"; the log:\n" << all;
}

// One row of the table below. The kind decides how the fault is made; "body" is read for Body
// alone, and the other kinds leave it empty.
struct BadManifest {
  const char* name;      // the case
  const char* manifest;  // which one goes wrong
  enum Kind { Status, Stall, Cut, Body, Huge } kind;
  const char* body;      // Body: what the server serves instead
  const char* logged;    // part of the error line
};

// GoogleTest finds this by argument-dependent lookup. Without it a case would be printed as the
// raw bytes of the struct, pointers included.
void PrintTo(const BadManifest& c, std::ostream* os) { *os << c.name; }

class ManifestFailure : public ::testing::TestWithParam<BadManifest> {
 protected:
  FlowWorld w;
};

TEST_P(ManifestFailure, PromptsStoresNothingAndFetchesAllFourAgain) {
  const BadManifest c = GetParam();
  w.Pack(SourceDir(), true);
  // The same manifest seen from two sides: the request path that a server fault is tied to, and
  // below it the file on disk that a wrong body replaces.
  const std::string path = std::string("/hot/Android/") + c.manifest;
  const fs::path file = w.served() / c.manifest;
  // Read before a Body case overwrites the file, so the right bytes can be put back later.
  const std::string good = testsupport::ReadFile(file);
  devserver::Fault fault;
  // At most one of these three fills in the fault. For Body and Huge it stays empty and is never
  // handed to the server, because the chain below takes another branch: a replaced file, or a
  // limit lowered to 64 bytes.
  if (c.kind == BadManifest::Status) fault.status = 404;
  if (c.kind == BadManifest::Stall) fault.stall = true;
  if (c.kind == BadManifest::Cut) fault.cutAfter = 3;
  if (c.kind == BadManifest::Body) testsupport::WriteFile(file, c.body);
  else if (c.kind == BadManifest::Huge) ResUpdateManager::maxManifestBytes = 64;
  else w.server.SetFault(path, fault);

  testsupport::LogCapture log;
  w.Boot(false);
  // Set between Boot(false) and Init, so the short timeout is in place before the flow asks for
  // anything. The "late" case relies on it: its expected log line names 3 s.
  w.flow->timeOut = 3;
  w.flow->Init();
  ASSERT_TRUE(w.RunUntil([&] { return !w.prompts.empty() && w.prompts.back() == "Downloading error..."; }, 600)) << c.name;
  EXPECT_TRUE(LogHas(log, c.logged)) << c.name;
  // One bad manifest keeps all four out of the store, including the three that arrived in good
  // order.
  for (const char* m : kManifests) EXPECT_FALSE(w.HasKey(m)) << c.name << ": " << m << " was stored";
  // The flow hasn't moved past its first state; the prompt comes from within loadFiles.
  EXPECT_EQ(w.states, Seq({State::loadFiles}));

  // The server is right again: after the wait the four come again and the run goes on.
  const size_t versionAsked = w.server.requestCount("/hot/Android/version.json");
  w.server.ClearFaults();
  // For the kinds other than Body this writes back the same bytes and changes nothing.
  testsupport::WriteFile(file, good);
  // The limit is static and would outlive this case, so it goes back to 16 MiB (16 << 20 =
  // 16777216 bytes).
  ResUpdateManager::maxManifestBytes = 16u << 20;
  ASSERT_TRUE(w.RunUntil([&] { return w.Loaded(); }, 2000)) << c.name;
  // Exactly one more request: the retry comes after the wait, and the good round isn't fetched
  // twice.
  EXPECT_EQ(w.server.requestCount("/hot/Android/version.json"), versionAsked + 1);
  // The first loadFiles is the failed round and the second the good one; from there the run passes
  // through the usual states.
  EXPECT_EQ(w.states, Seq({State::loadFiles, State::loadFiles, State::checkUpdate, State::extractFiles, State::downLoad,
                           State::loadSucess}));
  // What is stored under a manifest's name is its whole text, not an MD5 as for the bundles.
  for (const char* m : kManifests) EXPECT_EQ(w.Stored(m), testsupport::ReadFile(w.served() / m)) << m;
}

// The lambda at the end turns the name field into the test's name, so each has to be unique and
// hold just letters, digits and underscores. The rows cover both transport failures and contents
// that arrive whole but are refused, and each expects a log text that tells its cause.
INSTANTIATE_TEST_SUITE_P(
    Answers, ManifestFailure,
    ::testing::Values(BadManifest{"missing", "version.json", BadManifest::Status, "", "404"},
                      BadManifest{"late", "files.txt", BadManifest::Stall, "", "no answer within 3 s"},
                      BadManifest{"cut", "spriteAtlas.txt", BadManifest::Cut, "", "manifest"},
                      BadManifest{"version_not_json", "version.json", BadManifest::Body, "<html>oops</html>",
                                  "version.json is refused: version.json does not parse"},
                      BadManifest{"version_empty", "version.json", BadManifest::Body, "", "version.json does not parse"},
                      BadManifest{"version_array", "version.json", BadManifest::Body, "[1, 2]", "is not a JSON object"},
                      BadManifest{"version_wrong_shape", "version.json", BadManifest::Body, R"({"resVersion": {"a": 1}})",
                                  "\"resVersion\" holds an object"},
                      BadManifest{"gamelist_wrong_shape", "gamelist.json", BadManifest::Body, R"({"gameitem": 5})",
                                  "gamelist.json is refused"},
                      BadManifest{"gamelist_twice", "gamelist.json", BadManifest::Body,
                                  R"({"gameitem": [{"id": 1}, {"id": 1}]})", "appears twice"},
                      BadManifest{"files_empty", "files.txt", BadManifest::Body, "\n", "it lists no file"},
                      BadManifest{"huge", "gamelist.json", BadManifest::Huge, "", "bigger than 64 bytes"}),
    [](const ::testing::TestParamInfo<BadManifest>& p) { return std::string(p.param.name); });

// Signed manifests.
class SignedManifests : public ::testing::Test {
 protected:
  // The world is a member and so is built before SetUp runs; the public key is configured after
  // that and before a case packs or boots.
  void SetUp() override {
    auto pair = content::ManifestSignature::Generate();
    ASSERT_TRUE(pair);
    keys = *pair;
    ASSERT_TRUE(content::ManifestSignature::SetPublicKey(keys.publicPem));
  }
  content::ManifestSignature::KeyPair keys;
  FlowWorld w;
};

TEST_F(SignedManifests, SignedContentLoads) {
  // The private key passed to Pack makes it write a ".sig" file beside each of the four manifests.
  w.Pack(SourceDir(), true, keys.privatePem);
  for (const char* m : kManifests) EXPECT_TRUE(fs::exists(w.served() / (std::string(m) + ".sig"))) << m;
  w.Boot();
  ASSERT_TRUE(w.RunUntil([&] { return w.Loaded(); }));
  EXPECT_TRUE(w.prompts.empty() || w.prompts.back() != "Downloading error...");
}

TEST_F(SignedManifests, ATamperedFilesListWithRightMd5sIsRefused) {
  w.Pack(SourceDir(), true, keys.privatePem);
  // The server's lobby bundle is replaced, and "files.txt" lists the new bytes' MD5 and size: a
  // consistent list, but not the one that was signed.
  const fs::path bundle = w.served() / "Android" / "package_lobby.brelpak";
  const std::string original = testsupport::ReadFile(bundle);
  // Appending changes both the MD5 and the size, so both fields of the list's line have to be
  // rewritten to stay consistent.
  const std::string evil = original + "tampered";
  testsupport::WriteFile(bundle, evil);
  const fs::path files = w.served() / "files.txt";
  const std::string signedList = testsupport::ReadFile(files);
  std::string list = signedList;
  const std::string oldLine = "/Android/package_lobby.brelpak|" + content::Md5Hasher::Of(original) + "|" + std::to_string(original.size());
  const std::string newLine = "/Android/package_lobby.brelpak|" + content::Md5Hasher::Of(evil) + "|" + std::to_string(evil.size());
  // Checked first because replace() throws when it is given npos as the position.
  ASSERT_NE(list.find(oldLine), std::string::npos);
  list.replace(list.find(oldLine), oldLine.size(), newLine);
  // The ".sig" file is left as it was, so it still belongs to the old text. MD5 and size checks
  // alone would accept this list.
  testsupport::WriteFile(files, list);

  testsupport::LogCapture log;
  w.Boot();
  ASSERT_TRUE(w.RunUntil([&] { return !w.prompts.empty() && w.prompts.back() == "Downloading error..."; }, 600));
  EXPECT_TRUE(LogHas(log, "manifest files.txt is refused: its signature: the signature does not match"));
  for (const char* m : kManifests) EXPECT_FALSE(w.HasKey(m)) << m;
  w.Step(400);  // fetched again: still refused
  EXPECT_FALSE(w.HasKey("files.txt"));
  // The second loadFiles shows that the 400 steps were enough for the wait and another attempt, so
  // the missing key above isn't just a round that never ran.
  EXPECT_EQ(w.states, Seq({State::loadFiles, State::loadFiles}));
  EXPECT_FALSE(w.Loaded());

  // The signed list again: the run goes on (and the tampered bundle is never taken).
  testsupport::WriteFile(files, signedList);
  testsupport::WriteFile(bundle, original);
  ASSERT_TRUE(w.RunUntil([&] { return w.Loaded(); }, 2000));
}

TEST_F(SignedManifests, AMissingSignatureIsAFailedDownload) {
  w.Pack(SourceDir(), true, keys.privatePem);
  // The manifest itself stays available, so the failure comes from its signature file alone.
  fs::remove(w.served() / "gamelist.json.sig");
  testsupport::LogCapture log;
  w.Boot();
  ASSERT_TRUE(w.RunUntil([&] { return !w.prompts.empty() && w.prompts.back() == "Downloading error..."; }, 600));
  EXPECT_TRUE(LogHas(log, "gamelist.json.sig"));
  for (const char* m : kManifests) EXPECT_FALSE(w.HasKey(m)) << m;
}

TEST_F(SignedManifests, ContentSignedWithAnotherKeyIsRefused) {
  // These signatures are valid in themselves, but made with a key whose public half isn't the one
  // SetUp configured.
  auto other = content::ManifestSignature::Generate();
  ASSERT_TRUE(other);
  w.Pack(SourceDir(), true, other->privatePem);
  testsupport::LogCapture log;
  w.Boot();
  ASSERT_TRUE(w.RunUntil([&] { return !w.prompts.empty() && w.prompts.back() == "Downloading error..."; }, 600));
  EXPECT_TRUE(LogHas(log, "manifest version.json is refused: its signature"));
  EXPECT_FALSE(w.HasKey("version.json"));
}

TEST(UnsignedManifests, WithoutAKeyUnsignedContentLoadsAsBefore) {
  FlowWorld w;
  // A key left configured by an earlier test would make this case meaningless, so its absence is a
  // precondition.
  ASSERT_FALSE(content::ManifestSignature::Enabled());
  w.Pack(SourceDir(), true);
  w.Boot();
  ASSERT_TRUE(w.RunUntil([&] { return w.Loaded(); }));
  // Without a key the flow doesn't even ask for signatures, so a server that has none sees no
  // failing requests.
  for (const auto& r : w.server.requests()) EXPECT_EQ(r.path.find(".sig"), std::string::npos) << r.path;
}

}  // namespace
