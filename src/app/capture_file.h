// The capture file: every received character, as the raw byte (a CR stays a CR, a backspace is byte 8),
// appended to a file the user names (the Open Capture File command or the /C option). The engine owns one and
// registers it as an output of the received-character sink. Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "coding/rx_sink.h"
#include "core/ports.h"

namespace velmora {

class CaptureFile : public RxOutput {
 public:
  explicit CaptureFile(MessageBoxPort& messages) : messages_(messages) {}
  ~CaptureFile() override { Close(false); }
  CaptureFile(const CaptureFile&) = delete;  // owns a file
  CaptureFile& operator=(const CaptureFile&) = delete;

  // `OpenCaptureFile`: opens the file for appending, creating it if missing. "File Open Error!" ("File
  // Error") when it cannot be opened; an empty name or an open capture file does nothing. Returns whether a
  // capture file is open afterwards.
  bool Open(const std::string& path);
  // Closes the file, flushing it. With `report`: "Capture file was closed" ("File Closed"), or "There was
  // errors in capture file!" ("File Error") when the close or an earlier write failed. Nothing when none is
  // open.
  void Close(bool report);

  bool IsOpen() const { return file_ != nullptr; }

  // `CaptureChar`.
  void PutRxByte(uint8_t byte) override;

 private:
  MessageBoxPort& messages_;
  std::FILE* file_ = nullptr;
  bool writeFailed_ = false;
};

}  // namespace velmora
