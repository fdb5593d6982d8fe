#include "receive/wav_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>

namespace velmora {

namespace {

// The format record holds the first 40 bytes of "fmt ": the 18 of the standard header and the 22 of the
// extensible format's extension. The 16 bytes up to the bits per sample are the least a PCM description
// needs.
constexpr size_t kFormatRecordBytes = 40;
constexpr size_t kMinFormatBytes = 16;
constexpr size_t kExtensibleFormatBytes = 40;
// The last 14 bytes of the sub-format GUID that every standard format code shares
// (xxxxxxxx-0000-0010-8000-00AA00389B71 with the code in the first two bytes).
constexpr std::array<uint8_t, 14> kStandardGuidTail{0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                    0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
// A data size of all ones: the writer did not know the length (a stream); the data runs to the end.
constexpr uint32_t kUnknownDataSize = 0xFFFFFFFFu;

// Rates at which ReadDecimated halves or quarters: the midpoints between 11025, 22050 and 44100 Hz.
constexpr uint32_t kHalveFromHz = 16537;
constexpr uint32_t kQuarterFromHz = 33075;

uint16_t Le16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Bytes of one channel's sample; 16-bit and narrower non-8-bit samples are read as two bytes.
int SampleWidth(int bitsPerSample) {
  if (bitsPerSample == 8) return 1;
  return bitsPerSample > 16 ? (bitsPerSample + 7) / 8 : 2;
}

}  // namespace

uint16_t WavEncoding(const WavFormat& format) {
  if (format.FormatTag != kWaveFormatExtensible) return format.FormatTag;
  return format.SubFormatIsStandard ? format.SubFormat : 0;
}

WavFormatCheck CheckWavFormat(const WavFormat& format, int decimator) {
  if (WavEncoding(format) != kWaveFormatPcm) return WavFormatCheck::kUnsupportedFormat;
  // A frame of 0 bytes, or one the reader cannot hold, would never use up the data.
  if (format.BlockAlign == 0 || format.BlockAlign > WavReader::kMaxBlockAlign ||
      format.BlockAlign < SampleWidth(format.BitsPerSample)) {
    return WavFormatCheck::kUnsupportedFormat;
  }
  const uint32_t f = format.SamplesPerSec;
  if (f == 48000) return decimator == 4 ? WavFormatCheck::kAccepted : WavFormatCheck::kNeeds48000;
  if (f == 11025 || f == 22050 || f == 44100) {
    return decimator == 1 ? WavFormatCheck::kAccepted : WavFormatCheck::kNeeds11025;
  }
  return WavFormatCheck::kUnsupportedRate;
}

std::string WavFormatProblem(const WavFormat& format, int decimator) {
  switch (CheckWavFormat(format, decimator)) {
    case WavFormatCheck::kAccepted:
      return {};
    case WavFormatCheck::kUnsupportedFormat:
      return kUnsupportedFormat;
    case WavFormatCheck::kNeeds48000:
      return kSwitchTo48000;
    case WavFormatCheck::kNeeds11025:
      return kSwitchTo11025;
    case WavFormatCheck::kUnsupportedRate:
      break;
  }
  return kUnsupportedRate;
}

int WavReader::Open(const std::string& fileName) {
  Close();
  struct stat info {};
  errorNumber_ = 0;
  if (stat(fileName.c_str(), &info) != 0) {
    errorNumber_ = errno;
    return kOpenFailed;
  }
  if (S_ISDIR(info.st_mode)) {
    errorNumber_ = EISDIR;
    return kOpenFailed;
  }
  file_ = std::fopen(fileName.c_str(), "rb");
  if (file_ == nullptr) {
    errorNumber_ = errno;
    return kOpenFailed;
  }
  ownsFile_ = true;
  return Parse();
}

int WavReader::OpenStream(std::FILE* stream) {
  Close();
  errorNumber_ = 0;
  if (stream == nullptr) return kOpenFailed;
  file_ = stream;
  ownsFile_ = false;
  return Parse();
}

int WavReader::Parse() {
  format_ = WavFormat{};
  statedDataBytes_ = 0;
  toTheEnd_ = cutShort_ = false;
  dataBytesRead_ = 0;
  std::array<uint8_t, 12> riff{};
  if (!ReadExact(riff.data(), riff.size()) || std::memcmp(riff.data(), "RIFF", 4) != 0 ||
      std::memcmp(riff.data() + 8, "WAVE", 4) != 0) {
    return Fail(kNoRiff);
  }
  // Sub-chunks are searched in order up to the end of the stream, so a streamed file with an unknown RIFF
  // size works too. A chunk of odd size is followed by one pad byte.
  std::array<uint8_t, 8> header{};
  bool fmtFound = false;
  while (ReadExact(header.data(), header.size())) {
    const uint32_t size = Le32(header.data() + 4);
    const bool isFmt = std::memcmp(header.data(), "fmt ", 4) == 0;
    const bool isData = std::memcmp(header.data(), "data", 4) == 0;
    if (isData && fmtFound) {
      StartData(size);
      return kOk;
    }
    if (isFmt && !fmtFound) {
      if (size < kMinFormatBytes) return Fail(kFmtRead);
      std::array<uint8_t, kFormatRecordBytes> record{};
      const size_t kept = std::min<size_t>(size, record.size());
      // The rest of a longer chunk is read past, never into the record.
      if (!ReadExact(record.data(), kept) || !Skip(uint64_t{size} - kept + (size & 1))) return Fail(kFmtRead);
      ReadFormat(record.data(), kept);
      fmtFound = true;
      continue;
    }
    if (!Skip(uint64_t{size} + (size & 1))) break;
  }
  return Fail(fmtFound ? kNoData : kNoFmt);
}

void WavReader::ReadFormat(const uint8_t* record, size_t size) {
  format_.FormatTag = Le16(&record[0]);
  format_.Channels = Le16(&record[2]);
  format_.SamplesPerSec = Le32(&record[4]);
  format_.AvgBytesPerSec = Le32(&record[8]);
  format_.BlockAlign = Le16(&record[12]);
  format_.BitsPerSample = Le16(&record[14]);
  if (size >= kMinFormatBytes + 2) format_.ExtraSize = Le16(&record[16]);
  if (format_.FormatTag == kWaveFormatExtensible && size >= kExtensibleFormatBytes) {
    format_.ValidBitsPerSample = Le16(&record[18]);
    format_.ChannelMask = Le32(&record[20]);
    format_.SubFormat = Le16(&record[24]);
    format_.SubFormatIsStandard = std::equal(kStandardGuidTail.begin(), kStandardGuidTail.end(), &record[26]);
  }
}

void WavReader::StartData(uint32_t statedBytes) {
  statedDataBytes_ = statedBytes;
  toTheEnd_ = statedBytes == kUnknownDataSize;
  // A size field cannot describe data of 4 GiB or more: in a file that holds that much after the data
  // header, the data runs to the end whatever its header says.
  struct stat info {};
  const int fd = fileno(file_);
  const long dataStart = fd >= 0 ? std::ftell(file_) : -1;
  if (dataStart >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<uint64_t>(info.st_size) - static_cast<uint64_t>(dataStart) > kUnknownDataSize) {
    toTheEnd_ = true;
  }
  remaining_ = toTheEnd_ ? std::numeric_limits<uint64_t>::max() : statedBytes;
  cutShort_ = false;
  dataBytesRead_ = 0;
  bufferPos_ = bufferEnd_ = 0;
  if (buffer_.empty()) buffer_.resize(kBufferBytes);
  decimator_.Reset();
}

bool WavReader::ReadExact(void* buffer, size_t size) {
  if (size == 0 || std::fread(buffer, 1, size, file_) == size) return true;
  if (std::ferror(file_)) errorNumber_ = errno;
  return false;
}

bool WavReader::Skip(uint64_t size) {
  std::array<uint8_t, 4096> scratch;
  while (size > 0) {
    const size_t step = static_cast<size_t>(std::min<uint64_t>(size, scratch.size()));
    if (!ReadExact(scratch.data(), step)) return false;
    size -= step;
  }
  return true;
}

int WavReader::Fail(int code) {
  Close();
  return code;
}

bool WavReader::HasMoreData() const {
  const int align = format_.BlockAlign;
  return file_ != nullptr && align > 0 && align <= kMaxBlockAlign &&
         remaining_ >= static_cast<uint64_t>(align);
}

int16_t WavReader::ReadSample() {
  if (!HasMoreData()) return 0;
  const int align = format_.BlockAlign;
  std::array<uint8_t, kMaxBlockAlign + 2> frame{};  // zeroed, so a malformed frame reads zeros past its end
  if (!TakeFrame(frame.data(), align)) {
    remaining_ = 0;  // a read error or a data size past the end: the data ends here
    return 0;
  }
  remaining_ -= align;
  if (format_.BitsPerSample == 8) return static_cast<int16_t>(frame[0] * 255 - 32640);
  // Wider samples keep their two most significant bytes, so 24- and 32-bit audio reads at its true level.
  const int width = std::min(SampleWidth(format_.BitsPerSample), std::max(align, 2));
  return static_cast<int16_t>(Le16(&frame[width - 2]));
}

bool WavReader::TakeFrame(uint8_t* frame, size_t align) {
  if (bufferEnd_ - bufferPos_ < align && !Refill()) return false;
  std::memcpy(frame, buffer_.data() + bufferPos_, align);
  bufferPos_ += align;
  return true;
}

bool WavReader::Refill() {
  // Whole buffers are read at a time: one stdio call per sample frame costs more than the decoding itself.
  const size_t kept = bufferEnd_ - bufferPos_;
  std::memmove(buffer_.data(), buffer_.data() + bufferPos_, kept);
  bufferPos_ = 0;
  bufferEnd_ = kept;
  const uint64_t unread = remaining_ > kept ? remaining_ - kept : 0;  // data bytes still in the file
  const size_t wanted = static_cast<size_t>(std::min<uint64_t>(buffer_.size() - kept, unread));
  const size_t got = wanted == 0 ? 0 : std::fread(buffer_.data() + kept, 1, wanted, file_);
  bufferEnd_ += got;
  dataBytesRead_ += got;
  if (got < wanted) {
    if (std::ferror(file_)) errorNumber_ = errno;
    if (!toTheEnd_) cutShort_ = true;  // the end came before the stated size
  }
  return bufferEnd_ >= static_cast<size_t>(format_.BlockAlign);
}

int16_t WavReader::ReadDecimated() {
  const uint32_t f = format_.SamplesPerSec;
  if (f < kHalveFromHz) return ReadSample();
  // Read into named values first: the order of evaluation of call arguments is unspecified.
  const int16_t x0 = ReadSample();
  const int16_t x1 = ReadSample();
  if (f < kQuarterFromHz) return decimator_.Halve(x0, x1);
  const int16_t x2 = ReadSample();
  const int16_t x3 = ReadSample();
  return decimator_.Quarter(x0, x1, x2, x3);
}

void WavReader::Close() {
  if (file_ != nullptr && ownsFile_) std::fclose(file_);
  file_ = nullptr;
  ownsFile_ = false;
  remaining_ = 0;
  bufferPos_ = bufferEnd_ = 0;
}

}  // namespace velmora
