/*
 * Turns received codes into text for the receive pane and for every registered output. In the
 * ASCII modes a code is the byte itself; in Baudot it is decoded through the shift state. Outputs
 * get the raw bytes, while the pane gets line ends made into CR LF.
 */
#include "coding/rx_sink.h"

#include <algorithm>

namespace velmora {

namespace {
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kBackspace = 0x08;
constexpr std::string_view kLineBreak = "\r\n";
}  // namespace

void RxSink::PutRxCode(int code) {
  if (settings_.Mode == kModeAscii7 || settings_.Mode == kModeAscii8) {
    PutRxChar(static_cast<uint8_t>(code & 0xFF));
    return;
  }
  for (const char c : DecodeReceivedCode(code, settings_, shift_)) PutRxChar(static_cast<uint8_t>(c));
}

void RxSink::AddOutput(RxOutput& output) {
  if (std::find(outputs_.begin(), outputs_.end(), &output) == outputs_.end()) outputs_.push_back(&output);
}

void RxSink::RemoveOutput(RxOutput& output) {
  outputs_.erase(std::remove(outputs_.begin(), outputs_.end(), &output), outputs_.end());
}

// For example, CR LF LF gives two breaks, but CR CR or LF CR gives one, because a CR after any
// line end is dropped.
std::string RxSink::NormaliseLineEnd(uint8_t byte) {
  if (byte == kCr) {
    if (lineEndSeen_) return {};
    lineEndSeen_ = crSeen_ = true;
    return std::string(kLineBreak);
  }
  if (byte == kLf) {
    std::string out = crSeen_ ? std::string() : std::string(kLineBreak);
    lineEndSeen_ = true;
    crSeen_ = false;
    return out;
  }
  lineEndSeen_ = crSeen_ = false;
  return std::string(1, static_cast<char>(byte));
}

void RxSink::PutRxChar(uint8_t byte) {
  if (byte == 0) return;
  for (RxOutput* output : outputs_) output->PutRxByte(byte);
  // This is called for a backspace too, so a backspace also resets the line-end state.
  const std::string shown = NormaliseLineEnd(byte);
  // With BackspaceHandling on, a backspace deletes from the pane instead of being shown; the
  // outputs have already received it.
  if (byte == kBackspace && settings_.BackspaceHandling) {
    text_.DeleteLastCharacter();
  } else {
    text_.AppendShown(shown);
  }
}

}  // namespace velmora
