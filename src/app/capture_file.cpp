/*
 * Appends received bytes to a file opened in binary mode, so they reach the file unchanged; a
 * failed fputc only sets writeFailed_, which Close reports together with a failed fclose.
 */
#include "app/capture_file.h"

namespace velmora {

bool CaptureFile::Open(const std::string& path) {
  // A second Open keeps the first file and reports success.
  if (file_ != nullptr) return true;
  if (path.empty()) return false;
  file_ = std::fopen(path.c_str(), "ab");
  if (file_ == nullptr) {
    messages_.ShowMessage("File Open Error!", "File Error");
    return false;
  }
  writeFailed_ = false;
  return true;
}

void CaptureFile::Close(bool report) {
  if (file_ == nullptr) return;
  const bool failed = std::fclose(file_) != 0 || writeFailed_;
  file_ = nullptr;
  if (!report) return;
  if (failed) {
    messages_.ShowMessage("There was errors in capture file!", "File Error");
  } else {
    messages_.ShowMessage("Capture file was closed", "File Closed");
  }
}

void CaptureFile::PutRxByte(uint8_t byte) {
  if (file_ != nullptr && std::fputc(byte, file_) == EOF) writeFailed_ = true;
}

}  // namespace velmora
