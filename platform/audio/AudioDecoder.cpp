/*
 * Turns WAV or Ogg Vorbis bytes into interleaved 16-bit samples with a rate and a channel count.
 * DecodeAudio picks the decoder from the first four bytes. The WAV path walks the chunks and
 * converts the samples itself; the Ogg path lets libvorbisfile pull the bytes through MemoryReader
 * and collects what it decodes. Both accept one or two channels, rates from 1000 to 192000 Hz and
 * at most kMaxClipFrames frames, and on failure return false with the reason in the error text.
 */
#include "platform/audio/AudioDecoder.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#define STB_VORBIS_HEADER_ONLY
#include <vorbis/vorbisfile.h>

namespace sky {

namespace {
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// The top byte is made unsigned before the shift, because a byte of 128 or more moved up 24 bits
// does not fit a signed int.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

bool HasTag(std::span<const uint8_t> bytes, size_t at, const char* tag) {
  return bytes.size() >= at + 4 && std::memcmp(bytes.data() + at, tag, 4) == 0;
}

// Clamping comes before scaling so that loud input cannot overflow 16 bits: 1.0 and 1.5 both give
// 32767, and -1.0 gives -32767. NaN has to be caught first, since clamping does not remove it.
int16_t FromFloat(double v) {
  if (!(v == v)) return 0;  // NaN
  return static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0));
}

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
}  // namespace

// All checks come before the first write to the output, so a refused file leaves it as it was.
bool DecodeWav(std::span<const uint8_t> bytes, DecodedAudio& out, std::string& error) {
  if (!HasTag(bytes, 0, "RIFF") || !HasTag(bytes, 8, "WAVE")) {
    error = "not a RIFF/WAVE file";
    return false;
  }
  uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
  uint32_t rate = 0;
  bool haveFormat = false;
  std::span<const uint8_t> data;
  bool haveData = false;

  // The chunks start after the RIFF tag, its size field and the WAVE tag, four bytes each.
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    uint32_t size = U32(bytes.data() + at + 4);
    size_t body = at + 8;
    // A chunk that claims more bytes than the file holds is cut to what is there, so a truncated
    // data chunk still plays. The loop condition keeps the subtraction from going below zero.
    size_t available = std::min<size_t>(size, bytes.size() - body);
    if (HasTag(bytes, at, "fmt ")) {
      if (available < 16) {
        error = "format chunk too short";
        return false;
      }
      const uint8_t* f = bytes.data() + body;
      format = U16(f);
      channels = U16(f + 2);
      rate = U32(f + 4);
      blockAlign = U16(f + 12);
      bits = U16(f + 14);
      if (format == kFormatExtensible) {
        // The sub-format code takes two bytes at offset 24, hence at least 26.
        if (available < 26) {
          error = "extensible format chunk too short";
          return false;
        }
        format = U16(f + 24);  // the sub-format GUID starts with the plain format code
      }
      haveFormat = true;
    } else if (HasTag(bytes, at, "data")) {
      data = bytes.subspan(body, available);
      haveData = true;
      // The search ends at the first data chunk, so a format chunk has to come before it.
      break;
    }
    // Chunks are padded to an even size.
    at = body + size + (size & 1);
  }
  if (!haveFormat || !haveData) {
    error = haveFormat ? "no data chunk" : "no format chunk";
    return false;
  }
  if (channels < 1 || channels > 2) {
    error = fmt::format("{} channels (only mono and stereo are played)", channels);
    return false;
  }
  if (rate < 1000 || rate > 192000) {
    error = fmt::format("sample rate {} out of range", rate);
    return false;
  }
  bool pcm = format == kFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  bool flt = format == kFormatFloat && (bits == 32 || bits == 64);
  if (!pcm && !flt) {
    error = fmt::format("unsupported sample format {} with {} bits", format, bits);
    return false;
  }
  size_t bytesPerSample = bits / 8;
  // The conversion loop steps by bytesPerSample while the frame count comes from blockAlign, so
  // the two must agree: 16-bit stereo needs 4. It also rules out a zero divisor below.
  if (blockAlign != bytesPerSample * channels) {
    error = fmt::format("block size {} does not match {} channels of {} bits", blockAlign, channels, bits);
    return false;
  }
  // The division drops an incomplete last frame: 10 bytes in blocks of 4 give 2 frames.
  int64_t frames = static_cast<int64_t>(data.size() / blockAlign);
  if (frames == 0) {
    error = "no samples";
    return false;
  }
  // Tested before the resize, so an overlong clip is refused without allocating its samples.
  if (frames > kMaxClipFrames) {
    error = fmt::format("{} sample frames is longer than we accept", frames);
    return false;
  }

  out.frequency = static_cast<int>(rate);
  out.channels = channels;
  out.pcm.resize(static_cast<size_t>(frames) * channels);
  const uint8_t* p = data.data();
  for (int16_t& sample : out.pcm) {
    if (flt && bits == 32) {
      float v;
      // Copied rather than read through a cast pointer, as the sample may sit at an unaligned
      // address.
      std::memcpy(&v, p, 4);
      sample = FromFloat(v);
    } else if (flt) {
      double v;
      std::memcpy(&v, p, 8);
      sample = FromFloat(v);
    } else if (bits == 8) {
      // Moves the midpoint to zero, then scales up: 0 becomes -32768, 128 becomes 0 and 255
      // becomes 32512.
      sample = static_cast<int16_t>((p[0] - 128) << 8);  // 8-bit WAV is unsigned
    } else {
      // Signed little-endian; keep the top 16 bits.
      sample = static_cast<int16_t>(U16(p + bytesPerSample - 2));
    }
    p += bytesPerSample;
  }
  return true;
}

namespace {

// libvorbisfile reads through these callbacks from the bytes in memory.
struct MemoryReader {
  std::span<const uint8_t> bytes;
  // Stays between 0 and bytes.size(): Read takes no more than is left, and Seek refuses a target
  // outside.
  size_t at = 0;

  static size_t Read(void* into, size_t size, size_t count, void* self) {
    auto* r = static_cast<MemoryReader*>(self);
    if (size == 0) return 0;
    // Counts whole items, as fread does: with 10 bytes left and items of 4, it copies 8 bytes and
    // returns 2. Zero tells the library that the data has ended.
    const size_t n = std::min(count, (r->bytes.size() - r->at) / size);
    std::memcpy(into, r->bytes.data() + r->at, n * size);
    r->at += n * size;
    return n;
  }
  static int Seek(void* self, ogg_int64_t offset, int whence) {
    auto* r = static_cast<MemoryReader*>(self);
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(r->at)
                                                                     : static_cast<int64_t>(r->bytes.size());
    // Bounds the offset first so that the sum below cannot overflow, whatever offset is asked for.
    if (offset > static_cast<int64_t>(r->bytes.size()) || offset < -base) return -1;
    const int64_t to = base + offset;
    if (to < 0 || to > static_cast<int64_t>(r->bytes.size())) return -1;
    r->at = static_cast<size_t>(to);
    return 0;
  }
  static long Tell(void* self) { return static_cast<long>(static_cast<MemoryReader*>(self)->at); }
};

}  // namespace

// libvorbisfile rather than a single-header decoder: the clips come from content bundles, and the reference
// decoder is the one that stands up to damaged and hostile streams.
bool DecodeOgg(std::span<const uint8_t> bytes, DecodedAudio& out, std::string& error) {
  MemoryReader reader{bytes};
  OggVorbis_File file;
  // There is no close function because the reader only views the caller's bytes.
  const ov_callbacks callbacks{&MemoryReader::Read, &MemoryReader::Seek, nullptr, &MemoryReader::Tell};
  // A failed open leaves nothing to release; after a successful one, each way out has to call
  // ov_clear.
  if (int code = ov_open_callbacks(&reader, &file, nullptr, 0, callbacks); code != 0) {
    error = fmt::format("not a readable Ogg Vorbis stream (decoder error {})", code);
    return false;
  }
  const vorbis_info* info = ov_info(&file, -1);
  if (info == nullptr || info->channels < 1 || info->channels > 2 || info->rate < 1000 || info->rate > 192000) {
    // The message is built before ov_clear, which frees what info points to.
    error = info ? fmt::format("{} channels at {} Hz is not playable", info->channels, info->rate)
                 : std::string("no stream information");
    ov_clear(&file);
    return false;
  }
  out.frequency = static_cast<int>(info->rate);
  out.channels = info->channels;
  out.pcm.clear();
  // The length from the last page is only a hint: it can be missing or wrong in a damaged file.
  const ogg_int64_t hint = ov_pcm_total(&file, -1);
  // The hint only saves reallocations, and one beyond the limit is ignored, so a false length
  // cannot cause a huge allocation.
  if (hint > 0 && hint <= kMaxClipFrames) out.pcm.reserve(static_cast<size_t>(hint) * info->channels);
  int16_t buffer[4096];
  int section = 0;
  for (;;) {
    const long got = ov_read(&file, reinterpret_cast<char*>(buffer), sizeof buffer, /*bigendianp=*/0, /*word=*/2,
                             /*sgned=*/1, &section);
    if (got == OV_HOLE) continue;  // a gap in the data: the decoder has resynchronised
    if (got < 0) {
      error = fmt::format("damaged Ogg Vorbis data (decoder error {})", got);
      ov_clear(&file);
      return false;
    }
    if (got == 0) break;
    // A chained stream may change its layout; a clip has one.
    const vorbis_info* now = ov_info(&file, section);
    if (now == nullptr || now->channels != out.channels || now->rate != info->rate) {
      error = "the stream changes its channels or rate part way";
      ov_clear(&file);
      return false;
    }
    // ov_read counts bytes, not samples: 4096 bytes are 2048 values.
    out.pcm.insert(out.pcm.end(), buffer, buffer + got / static_cast<long>(sizeof(int16_t)));
    // Tested after each block, so a stream with no usable length hint passes the limit by no more
    // than one buffer.
    if (static_cast<int64_t>(out.pcm.size()) / out.channels > kMaxClipFrames) {
      ov_clear(&file);
      error = "longer than we accept";
      return false;
    }
  }
  ov_clear(&file);
  // Whole frames only: a stream cut inside a frame leaves a part of one.
  out.pcm.resize(out.pcm.size() / static_cast<size_t>(out.channels) * static_cast<size_t>(out.channels));
  if (out.pcm.empty()) {
    error = "no samples";
    return false;
  }
  return true;
}

// The content decides, not a file name. Input shorter than four bytes matches neither tag. After a
// false result the output may hold part of an Ogg stream and must not be used.
bool DecodeAudio(std::span<const uint8_t> bytes, DecodedAudio& out, std::string& error) {
  if (HasTag(bytes, 0, "RIFF")) return DecodeWav(bytes, out, error);
  if (HasTag(bytes, 0, "OggS")) return DecodeOgg(bytes, out, error);
  error = "neither a WAV nor an OGG file";
  return false;
}

}  // namespace sky
