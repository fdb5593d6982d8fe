// WavWriter: writes 16-bit mono PCM WAV files as a stream. The header goes out first with the sizes unknown;
// samples are appended as they are produced; Close fills in the sizes when the output can seek back (a file)
// and leaves the streaming sizes (0xFFFFFFFF) when it cannot (a pipe, a file opened for appending, data of
// 4 GB or more), which readers take as "up to the end".
// Used by the command-line encoder and by tests that make recordings. Not thread-safe.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace velmora {

class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter() { Close(); }
  WavWriter(const WavWriter&) = delete;  // owns a file handle
  WavWriter& operator=(const WavWriter&) = delete;

  // Creates (or truncates) a file; sampleRateHz is the header's rate (11025 or 48000 for the device rates).
  // Returns false when the file cannot be created.
  bool Open(const std::string& fileName, uint32_t sampleRateHz);
  // Writes to a stream the caller keeps open (standard output); never closes it.
  bool OpenStream(std::FILE* stream, uint32_t sampleRateHz);

  // Appends samples; false after any write error (the error is kept for Close).
  bool Write(std::span<const int16_t> samples);
  // Fills in the sizes where possible and closes the file; false when any write failed.
  bool Close();

  bool IsOpen() const { return file_ != nullptr; }
  uint64_t SamplesWritten() const { return samples_; }
  // The errno of the first failure (creating, writing or closing); 0 when none.
  int ErrorNumber() const { return errorNumber_; }

 private:
  bool WriteHeader(uint32_t dataBytes);
  bool PatchHeader();
  bool Fail();

  std::FILE* file_ = nullptr;
  bool ownsFile_ = false;
  bool failed_ = false;
  int errorNumber_ = 0;
  long headerOffset_ = -1;  // where the header starts; -1 when the output cannot be patched
  uint32_t rateHz_ = 11025;
  uint64_t samples_ = 0;
};

}  // namespace velmora
