#include "core/wav_writer.h"

#include <algorithm>
#include <array>

namespace velmora {

namespace {

// The size fields of a stream whose length is not known when its header is written.
constexpr uint32_t kUnknownSize = 0xFFFFFFFFu;
constexpr uint32_t kHeaderBytes = 44;

void PutLe16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void PutLe32(uint8_t* p, uint32_t v) {
  PutLe16(p, v);
  PutLe16(p + 2, v >> 16);
}

}  // namespace

bool WavWriter::Open(const std::string& fileName, uint32_t sampleRateHz) {
  Close();
  std::FILE* file = std::fopen(fileName.c_str(), "wb");
  if (file == nullptr) return false;
  if (!OpenStream(file, sampleRateHz)) {
    std::fclose(file);
    return false;
  }
  ownsFile_ = true;
  return true;
}

bool WavWriter::OpenStream(std::FILE* stream, uint32_t sampleRateHz) {
  Close();
  if (stream == nullptr) return false;
  file_ = stream;
  ownsFile_ = false;
  failed_ = false;
  rateHz_ = sampleRateHz;
  samples_ = 0;
  if (!WriteHeader(kUnknownSize)) {
    file_ = nullptr;
    return false;
  }
  return true;
}

bool WavWriter::WriteHeader(uint32_t dataBytes) {
  std::array<uint8_t, kHeaderBytes> h{};
  const uint32_t riffSize = dataBytes == kUnknownSize ? kUnknownSize : dataBytes + kHeaderBytes - 8;
  std::copy_n("RIFF", 4, h.begin());
  PutLe32(&h[4], riffSize);
  std::copy_n("WAVEfmt ", 8, h.begin() + 8);
  PutLe32(&h[16], 16);  // PCM format record
  PutLe16(&h[20], 1);   // PCM
  PutLe16(&h[22], 1);   // mono
  PutLe32(&h[24], rateHz_);
  PutLe32(&h[28], rateHz_ * 2);  // bytes per second
  PutLe16(&h[32], 2);            // block alignment
  PutLe16(&h[34], 16);           // bits per sample
  std::copy_n("data", 4, h.begin() + 36);
  PutLe32(&h[40], dataBytes);
  return std::fwrite(h.data(), 1, h.size(), file_) == h.size();
}

bool WavWriter::Write(std::span<const int16_t> samples) {
  if (file_ == nullptr || failed_) return false;
  std::array<uint8_t, 4096> bytes;
  size_t done = 0;
  while (done < samples.size()) {
    const size_t n = std::min(samples.size() - done, bytes.size() / 2);
    for (size_t i = 0; i < n; ++i) PutLe16(&bytes[2 * i], static_cast<uint16_t>(samples[done + i]));
    if (std::fwrite(bytes.data(), 1, 2 * n, file_) != 2 * n) {
      failed_ = true;
      return false;
    }
    done += n;
  }
  samples_ += samples.size();
  return true;
}

bool WavWriter::Close() {
  if (file_ == nullptr) return true;
  bool ok = !failed_ && std::fflush(file_) == 0;
  const uint64_t dataBytes = samples_ * 2;
  // A pipe cannot seek: its header keeps the streaming sizes. Data beyond 4 GB keeps them too.
  if (ok && dataBytes < kUnknownSize - kHeaderBytes && std::fseek(file_, 0, SEEK_SET) == 0) {
    ok = WriteHeader(static_cast<uint32_t>(dataBytes)) && std::fflush(file_) == 0;
  }
  if (ownsFile_ && std::fclose(file_) != 0) ok = false;
  file_ = nullptr;
  ownsFile_ = false;
  return ok;
}

}  // namespace velmora
