/*
 * Builds WAV files in memory and checks the samples, properties and errors that come out of
 * decoding them. The helpers nest: Put16 and Put32 write numbers, Fmt and Chunk make the parts,
 * and Wav joins them into a whole file. Most tests pass that file to AudioClip::FromWav in one
 * piece; one also feeds it to WavDecoder byte by byte and must get the same samples. The broken
 * files are made with the same helpers, by odd field values, a false size or a cut. The last test
 * creates a clip without a file.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/media/audio_clip.h"

namespace {

using eng::AudioClip;
using eng::Bytes;
using eng::WavDecoder;

// Low byte first, as RIFF files store numbers: 0x4000 becomes 00 40.
void Put16(Bytes& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
// `declared` lets a chunk lie about its size; UINT32_MAX stands for the real size. `id` must have
// at least four characters.
void Chunk(Bytes& b, const char* id, const Bytes& body, uint32_t declared = UINT32_MAX) {
  b.insert(b.end(), id, id + 4);
  Put32(b, declared == UINT32_MAX ? uint32_t(body.size()) : declared);
  b.insert(b.end(), body.begin(), body.end());
  // RIFF chunks start at even offsets. The pad byte is not part of the size: a 7-byte body is
  // written with size 7 but takes 8 bytes.
  if (body.size() & 1) b.push_back(0);
}
Bytes Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  Bytes f;
  Put16(f, tag);
  Put16(f, channels);
  Put32(f, rate);
  // Bytes per second, then bytes per frame: 22050 Hz, stereo, 16 bits gives 88200 and 4.
  Put32(f, rate * channels * bits / 8);
  Put16(f, uint16_t(channels * bits / 8));
  Put16(f, bits);
  return f;
}
Bytes Wav(const Bytes& fmt, const Bytes& data, const Bytes& extraChunkBeforeData = {}) {
  Bytes body = {'W', 'A', 'V', 'E'};
  Chunk(body, "fmt ", fmt);
  if (!extraChunkBeforeData.empty()) Chunk(body, "LIST", extraChunkBeforeData);
  Chunk(body, "data", data);
  Bytes out = {'R', 'I', 'F', 'F'};
  // The size counts "WAVE" and the chunks, but not the eight bytes of "RIFF" and the size itself.
  Put32(out, uint32_t(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

struct FormatCase {
  const char* name;
  uint16_t tag, bits;
  Bytes data;  // two stereo frames
  std::vector<float> expected;
};

TEST(WavDecoding, SampleFormats) {
  Bytes f32;
  for (float v : {0.5f, -0.25f, 1.0f, 0.0f}) {
    // Copies the float's bit pattern, so that it can be written as a 32-bit number.
    uint32_t u;
    std::memcpy(&u, &v, 4);
    Put32(f32, u);
  }
  // Integers are scaled to -1..1 by their range: 0x4000 is 16384 / 32768 = 0.5. 8-bit samples are
  // unsigned around 128, so 192 gives (192 - 128) / 128 = 0.5. The 24-bit FF FF FF is -1, which
  // checks the sign extension.
  const std::vector<FormatCase> cases = {
      {"pcm16", 1, 16, {0x00, 0x40, 0x00, 0xC0, 0xFF, 0x7F, 0x00, 0x80}, {0.5f, -0.5f, 32767 / 32768.0f, -1.0f}},
      {"pcm8", 1, 8, {192, 64, 255, 128}, {0.5f, -0.5f, 127 / 128.0f, 0.0f}},
      {"pcm24", 1, 24, {0, 0, 0x40, 0, 0, 0xC0, 0, 0, 0, 0xFF, 0xFF, 0xFF}, {0.5f, -0.5f, 0.0f, -1 / 8388608.0f}},
      {"float32", 3, 32, f32, {0.5f, -0.25f, 1.0f, 0.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    auto clip = AudioClip::FromWav("clip", Wav(Fmt(c.tag, 2, 22050, c.bits), c.data), &error);
    ASSERT_NE(clip, nullptr) << error;
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_EQ(clip->frequency(), 22050);
    // Samples are counted per channel: four values in stereo make two.
    EXPECT_EQ(clip->samples(), 2);
    // Exact comparison works because the divisors are powers of two and the results fit a float.
    EXPECT_EQ(clip->data(), c.expected);
    EXPECT_EQ(clip->name(), "clip");
  }
}

TEST(WavDecoding, ExtensibleLayoutAndUnknownChunks) {
  Bytes fmt = Fmt(0xFFFE, 1, 8000, 16);
  Put16(fmt, 22);  // cbSize
  Put16(fmt, 16);  // valid bits
  Put32(fmt, 4);   // channel mask
  Put16(fmt, 1);   // sub-format: PCM
  // The fields so far take 26 bytes; zeros fill the chunk up to the 40 bytes of the extensible
  // layout.
  fmt.resize(40, 0);
  std::string error;
  // The 7-byte LIST chunk has a pad byte. A decoder that skipped only seven bytes would misread
  // the "data" header.
  auto clip = AudioClip::FromWav("x", Wav(fmt, {0x00, 0x40}, Bytes(7, 'z')), &error);
  ASSERT_NE(clip, nullptr) << error;
  EXPECT_EQ(clip->data(), std::vector<float>{0.5f});
}

TEST(WavDecoding, ByteByByteFeedingGivesTheSameSamples) {
  Bytes data;
  for (int i = 0; i < 301; ++i) Put16(data, uint16_t(i * 97));
  const Bytes wav = Wav(Fmt(1, 1, 44100, 16), data, Bytes(5, 'x'));
  auto whole = AudioClip::FromWav("w", wav, nullptr);
  ASSERT_NE(whole, nullptr);

  WavDecoder dec;
  std::vector<float> got;
  for (uint8_t b : wav) {
    // Headers and samples are split between calls, so the decoder has to keep partial ones until
    // the rest arrives.
    ASSERT_TRUE(dec.Feed({&b, 1}));
    dec.TakeSamples(got);
  }
  EXPECT_TRUE(dec.dataComplete());
  EXPECT_TRUE(dec.Finish());
  EXPECT_EQ(got, whole->data());
}

TEST(WavDecoding, BadFilesAreRefusedWithAReason) {
  // Written by hand because Wav puts the "fmt " chunk first.
  Bytes dataFirst = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  Chunk(dataFirst, "data", {0, 0});
  Bytes hugeFmt = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  Chunk(hugeFmt, "fmt ", {}, 0x7FFFFFF0);
  // Its "fmt " body spans bytes 20 to 35, so the 30-byte cut below ends inside it.
  const Bytes good = Wav(Fmt(1, 1, 8000, 16), {0, 0});
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"empty", {}},
      {"not riff", Bytes(64, 'a')},
      {"data before fmt", dataFirst},
      {"huge fmt chunk", hugeFmt},
      {"truncated header", Bytes(good.begin(), good.begin() + 30)},
      {"zero channels", Wav(Fmt(1, 0, 8000, 16), {0, 0})},
      {"adpcm", Wav(Fmt(2, 1, 8000, 4), {0, 0})},
      {"12-bit", Wav(Fmt(1, 1, 8000, 12), {0, 0})},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    std::string error;
    EXPECT_EQ(AudioClip::FromWav("bad", bytes, &error), nullptr);
    EXPECT_FALSE(error.empty());
  }
}

TEST(WavDecoding, DeclaredSizeBeyondTheDataTakesOnlyWhatArrived) {
  Bytes wav = Wav(Fmt(1, 1, 8000, 16), {0x00, 0x40, 0x00, 0xC0});
  // Claim a 2 GB data chunk: the reader must not reserve for it.
  const size_t sizeAt = wav.size() - 4 - 4;
  // Little-endian 0x7FFFFFF0, written over the size field that sits just before the four data
  // bytes.
  wav[sizeAt] = 0xF0, wav[sizeAt + 1] = 0xFF, wav[sizeAt + 2] = 0xFF, wav[sizeAt + 3] = 0x7F;
  auto clip = AudioClip::FromWav("long", wav, nullptr);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->data(), (std::vector<float>{0.5f, -0.5f}));
}

TEST(AudioClip, CreateAndData) {
  auto c = AudioClip::Create("tone", 4, 2, 48000, true);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->samples(), 4);
  EXPECT_EQ(c->loadType(), eng::AudioClipLoadType::Streaming);
  // Length is samples per channel over frequency; the two channels do not double it.
  EXPECT_FLOAT_EQ(c->length(), 4.0f / 48000);
  const std::vector<float> in = {1, 2, 3, 4};
  // The offset is in frames: four stereo values fill frames 2 and 3 of the four. From offset 3
  // only one frame is left, so the call below is refused.
  EXPECT_TRUE(c->SetData(in, 2));
  EXPECT_FALSE(c->SetData(in, 3));
  std::vector<float> out(4);
  EXPECT_TRUE(c->GetData(out, 2));
  EXPECT_EQ(out, in);
  EXPECT_EQ(AudioClip::Create("bad", 1, 0, 48000, false), nullptr);
  EXPECT_EQ(AudioClip::Create("bad", -1, 1, 48000, false), nullptr);
  eng::Object::Destroy(c);
  EXPECT_TRUE(eng::IsNull(c));
  // The shared pointer still keeps the C++ object after Destroy, so it can be asked, and it
  // reports no samples.
  EXPECT_EQ(c->samples(), 0);
}

}  // namespace
