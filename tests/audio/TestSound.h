// Small sounds made by the tests themselves: a WAV writer for every sample layout we read, and sox for OGG.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace sky::test {

inline void PutU16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xff);
  s += static_cast<char>((v >> 8) & 0xff);
}
inline void PutU32(std::string& s, uint32_t v) {
  PutU16(s, v & 0xffff);
  PutU16(s, v >> 16);
}

// `samples` are interleaved values in -1..1, stored with the given format code (1 = integer PCM, 3 = float).
inline std::string MakeWav(const std::vector<double>& samples, int rate, int channels, int bits, int format = 1) {
  std::string data;
  for (double v : samples) {
    if (format == 3 && bits == 32) {
      float f = static_cast<float>(v);
      data.append(reinterpret_cast<const char*>(&f), 4);
    } else if (bits == 8) {
      data += static_cast<char>(static_cast<uint8_t>(std::lround(v * 127.0) + 128));
    } else {
      int64_t full = std::llround(v * (std::pow(2.0, bits - 1) - 1));
      for (int b = 0; b < bits / 8; ++b) data += static_cast<char>((full >> (8 * b)) & 0xff);
    }
  }
  std::string wav = "RIFF";
  PutU32(wav, static_cast<uint32_t>(36 + data.size()));
  wav += "WAVEfmt ";
  PutU32(wav, 16);
  PutU16(wav, format);
  PutU16(wav, channels);
  PutU32(wav, rate);
  PutU32(wav, rate * channels * bits / 8);
  PutU16(wav, channels * bits / 8);
  PutU16(wav, bits);
  wav += "data";
  PutU32(wav, static_cast<uint32_t>(data.size()));
  return wav + data;
}

// A sine that starts at its peak (so the first sample is never silence) with a whole number of periods when
// `frames` is a multiple of `period`: looped, it joins without a seam.
inline std::vector<double> Sine(int frames, int period, double amplitude, int channels = 1) {
  std::vector<double> out;
  for (int i = 0; i < frames; ++i) {
    double v = amplitude * std::cos(2.0 * 3.14159265358979323846 * i / period);
    for (int c = 0; c < channels; ++c) out.push_back(v);
  }
  return out;
}

inline void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Synthesises an OGG Vorbis file with sox; false if sox is missing or failed.
inline bool SoxOgg(const std::filesystem::path& file, int rate, int channels, double seconds) {
  std::filesystem::create_directories(file.parent_path());
  std::string command = "sox -q -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " '" +
                        file.string() + "' synth " + std::to_string(seconds) + " sine 440 2>/dev/null";
  return std::system(command.c_str()) == 0 && std::filesystem::exists(file);
}

}  // namespace sky::test
