// Sound clips: interleaved float samples with a channel count and a sample rate, and the WAV reader
// that fills them (PCM 8/16/24/32-bit and IEEE float 32/64-bit, also in the extensible layout).
//
// A clip made for streaming grows while its data arrives (AppendData), with loadState Loading until
// the loader marks it Loaded; a player may start on the samples that are there.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object.h"
#include "engine/value.h"

namespace eng {

// The platform's audio encoding codes (the values scripts pass).
enum class AudioType : int {
  UNKNOWN = 0,
  ACC = 1,
  AIFF = 2,
  IT = 10,
  MOD = 12,
  MPEG = 13,
  OGGVORBIS = 14,
  S3M = 17,
  WAV = 20,
  XM = 21,
  XMA = 22,
  VAG = 23,
  AUDIOQUEUE = 24,
};
const char* AudioTypeName(AudioType t);

enum class AudioDataLoadState { Unloaded, Loading, Loaded, Failed };
enum class AudioClipLoadType { DecompressOnLoad, CompressedInMemory, Streaming };

class AudioClip : public Object {
 public:
  static constexpr int kMaxChannels = 16;
  static constexpr int kMaxFrequency = 768000;

  // A clip of lengthSamples silent sample frames. Null with a log line for bad arguments.
  static std::shared_ptr<AudioClip> Create(std::string name, int lengthSamples, int channels, int frequency,
                                           bool stream);
  // A whole WAV file. Null with `error` set when it is not a WAV file this reader understands.
  static std::shared_ptr<AudioClip> FromWav(std::string name, std::span<const uint8_t> bytes, std::string* error);

  std::string_view TypeName() const override { return "AudioClip"; }

  int samples() const { return channels_ > 0 ? static_cast<int>(data_.size() / channels_) : 0; }
  int channels() const { return channels_; }
  int frequency() const { return frequency_; }
  float length() const { return frequency_ > 0 ? static_cast<float>(samples()) / frequency_ : 0.0f; }
  AudioClipLoadType loadType() const { return loadType_; }
  AudioDataLoadState loadState() const { return loadState_; }
  bool preloadAudioData() const { return loadType_ != AudioClipLoadType::Streaming; }

  // Interleaved samples starting at sample frame offsetSamples; false when out of range.
  bool GetData(std::span<float> out, int offsetSamples) const;
  bool SetData(std::span<const float> in, int offsetSamples);
  const std::vector<float>& data() const { return data_; }

  // For loaders.
  void AppendData(std::span<const float> in) { data_.insert(data_.end(), in.begin(), in.end()); }
  void SetLoadState(AudioDataLoadState s) { loadState_ = s; }
  void SetLoadType(AudioClipLoadType t) { loadType_ = t; }
  // The encoded bytes, for clips kept compressed in memory (empty otherwise).
  const Bytes& encoded() const { return encoded_; }
  void SetEncoded(Bytes b) { encoded_ = std::move(b); }

 protected:
  AudioClip() = default;
  void OnKilled() override;

 private:
  int channels_ = 0;
  int frequency_ = 0;
  AudioClipLoadType loadType_ = AudioClipLoadType::DecompressOnLoad;
  AudioDataLoadState loadState_ = AudioDataLoadState::Loaded;
  std::vector<float> data_;
  Bytes encoded_;
};

// Incremental WAV reader: feed the bytes as they arrive; samples come out as whole frames. Memory is
// taken only for bytes actually fed (chunk sizes from the file are never used to allocate).
class WavDecoder {
 public:
  // Returns false once the data is known to be bad (error() says why); later calls do nothing.
  bool Feed(std::span<const uint8_t> bytes);
  // End of input. False when it ended before the sample data began (the fmt or data chunk missing).
  bool Finish();

  bool failed() const { return state_ == State::Failed; }
  bool headerReady() const { return state_ == State::Data || state_ == State::Done; }
  bool dataComplete() const { return state_ == State::Done; }
  int channels() const { return channels_; }
  int frequency() const { return frequency_; }
  const std::string& error() const { return error_; }
  // Moves the samples decoded so far (interleaved) to the end of `out`.
  void TakeSamples(std::vector<float>& out);

 private:
  enum class State { Riff, ChunkHeader, Fmt, Skip, Data, Done, Failed };
  bool Fail(std::string why);
  bool ParseFmt(std::span<const uint8_t> fmt);
  void DecodeFrames();

  State state_ = State::Riff;
  std::vector<uint8_t> pending_;
  uint64_t remaining_ = 0;  // bytes left in the chunk being skipped, read or decoded
  bool dataSizeKnown_ = true;
  bool haveFmt_ = false;
  int channels_ = 0, frequency_ = 0, bits_ = 0;
  bool float_ = false;
  std::vector<float> out_;
  std::string error_;
};

}  // namespace eng
