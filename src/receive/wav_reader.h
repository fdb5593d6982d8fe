// WavReader: a small RIFF/WAVE reader for decoding recordings. Opens a file or an already open stream
// (standard input, a memory stream), finds the "fmt " and "data" chunks with plain sequential reads (it never
// seeks, so pipes work), and hands out the first channel's samples, either one by one (ReadSample) or
// decimated to the receive chain's rate (ReadDecimated: 11025 Hz files pass, 22050 Hz files are halved, 44100
// and 48000 Hz files quartered, through the reader's own QuarterDecimator). WavFormatProblem holds
// the format checks that decide whether a file can be decoded at a nominal rate. Used by the command-line
// decoder and, later, by "Decode From File"; main thread only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "receive/fir.h"

namespace velmora {

// The first bytes of the "fmt " chunk, laid out as the standard wave format header.
struct WavFormat {
  uint16_t FormatTag = 0;  // 1: PCM
  uint16_t Channels = 0;
  uint32_t SamplesPerSec = 0;  // the file's rate, Hz
  uint32_t AvgBytesPerSec = 0;
  uint16_t BlockAlign = 0;  // bytes per sample frame (all channels)
  uint16_t BitsPerSample = 0;
  uint16_t ExtraSize = 0;
};

// Texts of the decoder's file errors.
inline constexpr const char* kFileOpenError = "File Open Error!";
inline constexpr const char* kUnsupportedFormat = "Unsupported audio format!";
inline constexpr const char* kSwitchTo48000 =
    "Switch \"Nominal sampling rate\" to 48000 Hz to decode from this file.";
inline constexpr const char* kSwitchTo11025 =
    "Switch \"Nominal sampling rate\" to 11025 Hz to decode from this file.";
inline constexpr const char* kUnsupportedRate = "Unsupported sample rate!";

// Checks an opened file's format against the nominal rate (decimator 1: 11025 Hz, 4: 48000 Hz). Returns the
// message to show, or an empty string when the file can be decoded. Besides the PCM tag and the rate it
// refuses frames the reader cannot walk: a block alignment of 0 or above 16 bytes, or one too small for a
// sample.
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
  // True while at least one complete sample frame remains: the decoder's loop condition.
  bool HasMoreData() const;

  void Close();

  bool IsOpen() const { return file_ != nullptr; }
  const WavFormat& Format() const { return format_; }
  uint32_t Remaining() const { return remaining_; }

 private:
  int Parse();
  bool ReadExact(void* buffer, size_t size);
  bool Skip(uint64_t size);
  int Fail(int code);
  bool TakeFrame(uint8_t* frame, size_t align);
  bool Refill();

  static constexpr size_t kBufferBytes = 65536;

  std::FILE* file_ = nullptr;
  bool ownsFile_ = false;
  WavFormat format_{};
  uint32_t remaining_ = 0;       // data bytes not yet taken as sample frames
  std::vector<uint8_t> buffer_;  // data bytes read ahead, [bufferPos_, bufferEnd_) not yet taken
  size_t bufferPos_ = 0;
  size_t bufferEnd_ = 0;
  QuarterDecimator decimator_;
};

}  // namespace velmora
