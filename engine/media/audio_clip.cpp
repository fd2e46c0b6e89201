#include "engine/media/audio_clip.h"

#include <algorithm>
#include <cstring>

#include "engine/log.h"

namespace eng {

namespace {

uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

constexpr uint32_t kMaxFmtChunk = 4096;

}  // namespace

const char* AudioTypeName(AudioType t) {
  switch (t) {
    case AudioType::UNKNOWN: return "UNKNOWN";
    case AudioType::ACC: return "ACC";
    case AudioType::AIFF: return "AIFF";
    case AudioType::IT: return "IT";
    case AudioType::MOD: return "MOD";
    case AudioType::MPEG: return "MPEG";
    case AudioType::OGGVORBIS: return "OGGVORBIS";
    case AudioType::S3M: return "S3M";
    case AudioType::WAV: return "WAV";
    case AudioType::XM: return "XM";
    case AudioType::XMA: return "XMA";
    case AudioType::VAG: return "VAG";
    case AudioType::AUDIOQUEUE: return "AUDIOQUEUE";
  }
  return "?";
}

// ---- AudioClip ----

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, int lengthSamples, int channels, int frequency,
                                             bool stream) {
  if (lengthSamples < 0 || channels < 1 || channels > kMaxChannels || frequency < 1 || frequency > kMaxFrequency ||
      static_cast<uint64_t>(lengthSamples) * static_cast<uint64_t>(channels) > (uint64_t{1} << 30)) {
    Log::Error("AudioClip.Create: invalid clip '" + name + "': " + std::to_string(lengthSamples) + " samples, " +
               std::to_string(channels) + " channels, " + std::to_string(frequency) + " Hz");
    return nullptr;
  }
  std::shared_ptr<AudioClip> c(new AudioClip());
  c->SetName(std::move(name));
  c->channels_ = channels;
  c->frequency_ = frequency;
  c->data_.assign(static_cast<size_t>(lengthSamples) * channels, 0.0f);
  c->loadType_ = stream ? AudioClipLoadType::Streaming : AudioClipLoadType::DecompressOnLoad;
  c->loadState_ = AudioDataLoadState::Loaded;
  return c;
}

std::shared_ptr<AudioClip> AudioClip::FromWav(std::string name, std::span<const uint8_t> bytes, std::string* error) {
  WavDecoder dec;
  dec.Feed(bytes);
  if (!dec.Finish()) {
    if (error) *error = dec.error();
    return nullptr;
  }
  auto clip = Create(std::move(name), 0, dec.channels(), dec.frequency(), false);
  if (!clip) {
    if (error) *error = "unsupported WAV layout";
    return nullptr;
  }
  dec.TakeSamples(clip->data_);
  return clip;
}

bool AudioClip::GetData(std::span<float> out, int offsetSamples) const {
  if (offsetSamples < 0 || channels_ == 0) return false;
  const size_t start = static_cast<size_t>(offsetSamples) * channels_;
  if (start > data_.size() || out.size() > data_.size() - start) return false;
  std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(start), out.size(), out.begin());
  return true;
}

bool AudioClip::SetData(std::span<const float> in, int offsetSamples) {
  if (offsetSamples < 0 || channels_ == 0) return false;
  const size_t start = static_cast<size_t>(offsetSamples) * channels_;
  if (start > data_.size() || in.size() > data_.size() - start) return false;
  std::copy(in.begin(), in.end(), data_.begin() + static_cast<std::ptrdiff_t>(start));
  return true;
}

void AudioClip::OnKilled() {
  data_.clear();
  data_.shrink_to_fit();
  encoded_.clear();
  encoded_.shrink_to_fit();
  loadState_ = AudioDataLoadState::Unloaded;
}

// ---- WavDecoder ----

bool WavDecoder::Fail(std::string why) {
  state_ = State::Failed;
  error_ = std::move(why);
  pending_.clear();
  return false;
}

bool WavDecoder::ParseFmt(std::span<const uint8_t> f) {
  if (f.size() < 16) return Fail("WAV fmt chunk is too short");
  uint16_t tag = U16(&f[0]);
  const int channels = U16(&f[2]);
  const uint32_t rate = U32(&f[4]);
  const int bits = U16(&f[14]);
  if (tag == 0xFFFE) {  // WAVE_FORMAT_EXTENSIBLE: the sub-format GUID starts with the real tag
    if (f.size() < 40) return Fail("WAV extensible fmt chunk is too short");
    tag = U16(&f[24]);
  }
  if (tag != 1 && tag != 3) return Fail("WAV sample format " + std::to_string(tag) + " is not PCM or float");
  if (channels < 1 || channels > AudioClip::kMaxChannels)
    return Fail("WAV channel count " + std::to_string(channels) + " is out of range");
  if (rate < 1 || rate > static_cast<uint32_t>(AudioClip::kMaxFrequency))
    return Fail("WAV sample rate " + std::to_string(rate) + " is out of range");
  const bool pcmOk = tag == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  const bool floatOk = tag == 3 && (bits == 32 || bits == 64);
  if (!pcmOk && !floatOk) return Fail("WAV sample size of " + std::to_string(bits) + " bits is not supported");
  channels_ = channels;
  frequency_ = static_cast<int>(rate);
  bits_ = bits;
  float_ = tag == 3;
  haveFmt_ = true;
  return true;
}

void WavDecoder::DecodeFrames() {
  const size_t bytesPerSample = static_cast<size_t>(bits_ / 8);
  const size_t frame = bytesPerSample * channels_;
  const size_t frames = pending_.size() / frame;
  const size_t count = frames * channels_;
  const uint8_t* p = pending_.data();
  out_.reserve(out_.size() + count);
  for (size_t i = 0; i < count; ++i, p += bytesPerSample) {
    float v = 0;
    if (float_) {
      if (bits_ == 32) {
        std::memcpy(&v, p, 4);
      } else {
        double d;
        std::memcpy(&d, p, 8);
        v = static_cast<float>(d);
      }
    } else {
      switch (bits_) {
        case 8: v = (static_cast<int>(p[0]) - 128) / 128.0f; break;
        case 16: v = static_cast<int16_t>(U16(p)) / 32768.0f; break;
        case 24: {
          int32_t s = p[0] | (p[1] << 8) | (p[2] << 16);
          if (s & 0x800000) s -= 0x1000000;
          v = static_cast<float>(s) / 8388608.0f;
          break;
        }
        case 32: v = static_cast<float>(static_cast<int32_t>(U32(p)) / 2147483648.0); break;
      }
    }
    out_.push_back(v);
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(frames * frame));
}

bool WavDecoder::Feed(std::span<const uint8_t> bytes) {
  if (state_ == State::Failed) return false;
  size_t pos = 0;
  auto need = [&](size_t n) {  // gathers n bytes in pending_; true when they are there
    while (pending_.size() < n && pos < bytes.size()) {
      const size_t take = std::min(n - pending_.size(), bytes.size() - pos);
      pending_.insert(pending_.end(), bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                      bytes.begin() + static_cast<std::ptrdiff_t>(pos + take));
      pos += take;
    }
    return pending_.size() >= n;
  };
  while (true) {
    switch (state_) {
      case State::Riff:
        if (!need(12)) return true;
        if (std::memcmp(pending_.data(), "RIFF", 4) != 0 || std::memcmp(pending_.data() + 8, "WAVE", 4) != 0)
          return Fail("not a WAV file (no RIFF/WAVE header)");
        pending_.clear();
        state_ = State::ChunkHeader;
        break;
      case State::ChunkHeader: {
        if (!need(8)) return true;
        const uint32_t size = U32(pending_.data() + 4);
        const bool isFmt = std::memcmp(pending_.data(), "fmt ", 4) == 0;
        const bool isData = std::memcmp(pending_.data(), "data", 4) == 0;
        pending_.clear();
        if (isFmt) {
          if (size > kMaxFmtChunk) return Fail("WAV fmt chunk of " + std::to_string(size) + " bytes is too large");
          remaining_ = size + (size & 1u);
          state_ = State::Fmt;
        } else if (isData) {
          if (!haveFmt_) return Fail("WAV data chunk before the fmt chunk");
          dataSizeKnown_ = size != 0 && size != 0xFFFFFFFFu;  // streaming writers leave it open
          remaining_ = size;
          state_ = State::Data;
        } else {
          remaining_ = static_cast<uint64_t>(size) + (size & 1u);
          state_ = State::Skip;
        }
        break;
      }
      case State::Fmt:
        if (!need(static_cast<size_t>(remaining_))) return true;
        if (!ParseFmt(pending_)) return false;
        pending_.clear();
        state_ = State::ChunkHeader;
        break;
      case State::Skip: {
        const size_t take = static_cast<size_t>(std::min<uint64_t>(remaining_, bytes.size() - pos));
        pos += take;
        remaining_ -= take;
        if (remaining_ > 0) return true;
        state_ = State::ChunkHeader;
        break;
      }
      case State::Data: {
        size_t take = bytes.size() - pos;
        if (dataSizeKnown_) take = static_cast<size_t>(std::min<uint64_t>(remaining_, take));
        pending_.insert(pending_.end(), bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                        bytes.begin() + static_cast<std::ptrdiff_t>(pos + take));
        pos += take;
        if (dataSizeKnown_) remaining_ -= take;
        DecodeFrames();
        if (dataSizeKnown_ && remaining_ == 0) {
          pending_.clear();
          state_ = State::Done;
        }
        return true;
      }
      case State::Done:
      case State::Failed:
        return state_ != State::Failed;
    }
  }
}

bool WavDecoder::Finish() {
  if (state_ == State::Failed) return false;
  if (state_ == State::Data || state_ == State::Done) {
    pending_.clear();  // a trailing partial frame is dropped
    state_ = State::Done;
    return true;
  }
  return Fail(haveFmt_ ? "the WAV data ended before its data chunk" : "the WAV data ended before its fmt chunk");
}

void WavDecoder::TakeSamples(std::vector<float>& out) {
  out.insert(out.end(), out_.begin(), out_.end());
  out_.clear();
}

}  // namespace eng
