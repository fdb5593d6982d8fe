#include "core/wav_writer.h"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cerrno>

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
  if (file == nullptr) {
    errorNumber_ = errno;
    return false;
  }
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
  errorNumber_ = 0;
  rateHz_ = sampleRateHz;
  samples_ = 0;
  // Writes to a stream opened for appending always land at its end, so the header could not be rewritten
  // in place; a pipe or terminal has no position at all.
  const int flags = fcntl(fileno(stream), F_GETFL);
  headerOffset_ = flags != -1 && (flags & O_APPEND) != 0 ? -1 : std::ftell(stream);
  if (!WriteHeader(kUnknownSize)) {
    Fail();
    file_ = nullptr;
    return false;
  }
  return true;
}

bool WavWriter::Fail() {
  if (!failed_) errorNumber_ = errno;
  failed_ = true;
  return false;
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
    if (std::fwrite(bytes.data(), 1, 2 * n, file_) != 2 * n) return Fail();
    done += n;
  }
  samples_ += samples.size();
  return true;
}

bool WavWriter::PatchHeader() {
  const uint64_t dataBytes = samples_ * 2;
  if (headerOffset_ < 0 || dataBytes >= kUnknownSize - kHeaderBytes) return true;
  const long end = std::ftell(file_);
  if (end < 0 || std::fseek(file_, headerOffset_, SEEK_SET) != 0) return true;  // cannot seek: a pipe
  if (!WriteHeader(static_cast<uint32_t>(dataBytes)) || std::fseek(file_, end, SEEK_SET) != 0) return Fail();
  return true;
}

bool WavWriter::Close() {
  if (file_ == nullptr) return !failed_;
  if (!failed_ && std::fflush(file_) != 0) Fail();
  if (!failed_ && PatchHeader() && std::fflush(file_) != 0) Fail();
  if (ownsFile_ && std::fclose(file_) != 0) Fail();
  file_ = nullptr;
  ownsFile_ = false;
  return !failed_;
}

}  // namespace velmora
