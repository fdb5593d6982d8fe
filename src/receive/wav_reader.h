// WavReader: a small RIFF/WAVE reader for decoding recordings. Opens a file or an already open stream
// (standard input, a memory stream), finds the "fmt " and "data" chunks with plain sequential reads (it never
// seeks, so pipes work), and hands out the first channel's samples, either one by one (ReadSample) or
// decimated to the receive chain's rate (ReadDecimated: 11025 Hz files pass, 22050 Hz files are halved, 44100
// and 48000 Hz files quartered, through the reader's own QuarterDecimator). A data size of 0xFFFFFFFF (a
// stream whose length was unknown when its header was written) and data of more than 4 GiB in a file are
// read to the end; a data chunk that ends before its stated size is read as far as it goes and reported
// (DataCutShort). CheckWavFormat holds the format checks that decide whether a file can be decoded at a
// nominal rate. Used by the command-line decoder and, later, by "Decode From File"; main thread only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "receive/fir.h"

namespace velmora {

inline constexpr uint16_t kWaveFormatPcm = 1;
inline constexpr uint16_t kWaveFormatExtensible = 0xFFFE;

// The first bytes of the "fmt " chunk, laid out as the standard wave format header, and the extension of the
// extensible format (tag 0xFFFE), which sox and others write for 24- and 32-bit and multichannel PCM.
struct WavFormat {
  uint16_t FormatTag = 0;  // 1: PCM; 0xFFFE: extensible, the encoding is in SubFormat
  uint16_t Channels = 0;
  uint32_t SamplesPerSec = 0;  // the file's rate, Hz
  uint32_t AvgBytesPerSec = 0;
  uint16_t BlockAlign = 0;     // bytes per sample frame (all channels)
  uint16_t BitsPerSample = 0;  // bits of each sample's container
  uint16_t ExtraSize = 0;
  // Extensible format only (ExtraSize of at least 22).
  uint16_t ValidBitsPerSample = 0;
  uint32_t ChannelMask = 0;
  uint16_t SubFormat = 0;            // the format code in the sub-format GUID's first two bytes
  bool SubFormatIsStandard = false;  // the rest of the GUID is the one every standard format code shares
};

// The encoding of the samples: the format tag, or for the extensible format its sub-format's code (0 when
// the sub-format is not one of the standard codes).
uint16_t WavEncoding(const WavFormat& format);

// Texts of the decoder's file errors.
inline constexpr const char* kFileOpenError = "File Open Error!";
inline constexpr const char* kUnsupportedFormat = "Unsupported audio format!";
inline constexpr const char* kSwitchTo48000 =
    "Switch \"Nominal sampling rate\" to 48000 Hz to decode from this file.";
inline constexpr const char* kSwitchTo11025 =
    "Switch \"Nominal sampling rate\" to 11025 Hz to decode from this file.";
inline constexpr const char* kUnsupportedRate = "Unsupported sample rate!";

// Checks an opened file's format against the nominal rate (decimator 1: 11025 Hz, 4: 48000 Hz). Besides the
// PCM encoding (plain or extensible) and the rate it refuses frames the reader cannot walk: a block alignment
// of 0 or above 16 bytes, or one too small for a sample.
enum class WavFormatCheck { kAccepted, kUnsupportedFormat, kNeeds48000, kNeeds11025, kUnsupportedRate };
WavFormatCheck CheckWavFormat(const WavFormat& format, int decimator);

// The program's message for a refusal (the texts above), or an empty string when the file can be decoded.
std::string WavFormatProblem(const WavFormat& format, int decimator);

class WavReader {
 public:
  // Open results.
  static constexpr int kOk = 0;
  static constexpr int kOpenFailed = -1;     // the file could not be opened (missing, a directory, no access)
  static constexpr int kNoRiff = -2;         // no RIFF chunk of form type "WAVE"
  static constexpr int kNoFmt = -3;          // no "fmt " chunk inside it
  static constexpr int kFmtRead = -4;        // the "fmt " chunk could not be read whole, or is too short
  static constexpr int kNoData = -5;         // no "data" chunk after "fmt "
  static constexpr int kMaxBlockAlign = 16;  // the largest sample frame the reader handles, bytes

  WavReader() = default;
  ~WavReader() { Close(); }
  WavReader(const WavReader&) = delete;  // owns a file handle
  WavReader& operator=(const WavReader&) = delete;

  // Opens a file by name; 0 or a negative code above. On failure the file is closed again.
  int Open(const std::string& fileName);
  // Reads from a stream the caller keeps open (standard input, fmemopen); never closes it.
  int OpenStream(std::FILE* stream);

  // The next sample of the first channel as a signed 16-bit value; 0 when no complete frame remains.
  int16_t ReadSample();
  // The next sample at the receive chain's rate (see the header comment); 0 once the data is used up.
  int16_t ReadDecimated();
  // True while at least one complete sample frame may remain: the decoder's loop condition.
  bool HasMoreData() const;

  void Close();

  bool IsOpen() const { return file_ != nullptr; }
  const WavFormat& Format() const { return format_; }
  // Data bytes not yet taken as sample frames; for data read to the end, UINT64_MAX until the end is found.
  uint64_t Remaining() const { return remaining_; }
  // The data chunk's size as its header states it, and whether the data is read to the end regardless.
  uint32_t StatedDataBytes() const { return statedDataBytes_; }
  bool ReadsToTheEnd() const { return toTheEnd_; }
  // Data bytes read from the file or stream so far.
  uint64_t DataBytesRead() const { return dataBytesRead_; }
  // True once the data has ended before its stated size (the file was cut short, or its header is wrong).
  bool DataCutShort() const { return cutShort_; }
  // The errno of the last failed open or read; 0 when it failed for want of data or of a valid header.
  int ErrorNumber() const { return errorNumber_; }

 private:
  int Parse();
  void StartData(uint32_t statedBytes);
  bool ReadExact(void* buffer, size_t size);
  bool Skip(uint64_t size);
  int Fail(int code);
  bool TakeFrame(uint8_t* frame, size_t align);
  bool Refill();
  void ReadFormat(const uint8_t* record, size_t size);

  static constexpr size_t kBufferBytes = 65536;

  std::FILE* file_ = nullptr;
  bool ownsFile_ = false;
  WavFormat format_{};
  uint64_t remaining_ = 0;  // data bytes not yet taken as sample frames
  uint32_t statedDataBytes_ = 0;
  bool toTheEnd_ = false;
  bool cutShort_ = false;
  uint64_t dataBytesRead_ = 0;
  int errorNumber_ = 0;
  std::vector<uint8_t> buffer_;  // data bytes read ahead, [bufferPos_, bufferEnd_) not yet taken
  size_t bufferPos_ = 0;
  size_t bufferEnd_ = 0;
  QuarterDecimator decimator_;
};

}  // namespace velmora
