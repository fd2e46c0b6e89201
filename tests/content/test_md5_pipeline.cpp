// The download digest: in line, on the helper, and read back from the file when the helper falls
// behind; a reset in the middle of a file drops what was pending.
#include <gtest/gtest.h>

#include <fstream>

#include "content/Md5Hasher.h"
#include "content/Md5Pipeline.h"
#include "temp_dir.h"

using namespace testing_content;

namespace {

// Writes `bytes` to `path` in pieces and feeds each piece after writing it, as the downloader does.
std::string Digest(content::Md5Pipeline& p, const std::string& bytes, const std::string& path, size_t piece = 16384) {
  p.Reset(static_cast<int64_t>(bytes.size()), path);
  std::ofstream out;
  if (!path.empty()) out.open(path, std::ios::binary | std::ios::trunc);
  for (size_t at = 0; at < bytes.size(); at += piece) {
    const size_t n = std::min(piece, bytes.size() - at);
    if (out.is_open()) out.write(bytes.data() + at, static_cast<std::streamsize>(n)).flush();
    p.Feed(reinterpret_cast<const uint8_t*>(bytes.data() + at), n);
  }
  p.Flush();
  return p.FinalHex();
}

TEST(Md5Pipeline, SameDigestOnEveryRoad) {
  TempDir dir;
  const std::string path = dir.str() + "/part";
  struct Case {
    size_t size;
    bool withFile;  // without one a full set of slots makes Feed wait instead
  } cases[] = {{0, true}, {1000, true}, {40000, true}, {300000, false}, {5 << 20, true}, {5 << 20, false}, {9 << 20, true}};
  content::Md5Pipeline p;  // one pipeline for all: each Reset starts clean
  for (auto& c : cases) {
    const std::string bytes = Pattern(c.size, static_cast<uint32_t>(c.size + c.withFile));
    EXPECT_EQ(Digest(p, bytes, c.withFile ? path : std::string()), content::Md5Hasher::Of(bytes)) << c.size << " " << c.withFile;
  }
}

TEST(Md5Pipeline, ResetInTheMiddleDropsThePendingBytes) {
  TempDir dir;
  const std::string path = dir.str() + "/part";
  content::Md5Pipeline p;
  const std::string first = Pattern(6 << 20, 1), second = Pattern(3 << 20, 2);
  p.Reset(static_cast<int64_t>(first.size()), path);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(first.data(), 4 << 20).flush();
  }
  for (size_t at = 0; at < (size_t{4} << 20); at += 65536) p.Feed(reinterpret_cast<const uint8_t*>(first.data() + at), 65536);
  // Started over (the file is truncated first, as a restart from byte 0 does).
  EXPECT_EQ(Digest(p, second, path), content::Md5Hasher::Of(second));
}

TEST(Md5Pipeline, PrefixOfAResumedFile) {
  TempDir dir;
  const std::string path = dir.str() + "/part";
  const std::string bytes = Pattern(3 << 20, 3);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), 2 << 20);
  }
  content::Md5Pipeline p;
  p.Reset(static_cast<int64_t>(bytes.size()), path);
  ASSERT_TRUE(p.FeedFilePrefix(path, 2 << 20));
  {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(bytes.data() + (2 << 20), 1 << 20);
  }
  p.Feed(reinterpret_cast<const uint8_t*>(bytes.data() + (2 << 20)), 1 << 20);
  EXPECT_EQ(p.FinalHex(), content::Md5Hasher::Of(bytes));
  EXPECT_FALSE(p.FeedFilePrefix(dir.str() + "/missing", 10));
}

}  // namespace
