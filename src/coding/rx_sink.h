// The received-character sink: the single entry of every character into the receive pane. PutRxCode takes the
// FSK decoder's codes (Baudot codes go through the tables first); PutRxChar hands the raw byte to every
// registered output (exchange library, exchange port, capture file, ...) and shows it in the received text
// with line-end normalisation and backspace handling (the text trims itself). Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "coding/code_tables.h"
#include "core/settings.h"
#include "core/text_model.h"

namespace velmora {

// Somewhere a received byte goes besides the pane. Each call gets the byte exactly as received (before
// line-end normalisation), never 0.
class RxOutput {
 public:
  virtual ~RxOutput() = default;
  virtual void PutRxByte(uint8_t byte) = 0;
};

// Receives the codes the FSK character decoder reads.
class RxCodeSink {
 public:
  virtual ~RxCodeSink() = default;
  virtual void PutRxCode(int code) = 0;
};

// Receives single characters (the DTMF detector's digits, the sent echo).
class RxCharSink {
 public:
  virtual ~RxCharSink() = default;
  virtual void PutRxChar(uint8_t byte) = 0;
};

class RxSink : public RxCodeSink, public RxCharSink {
 public:
  RxSink(const Settings& settings, ShiftState& shift, ReceivedText& text)
      : settings_(settings), shift_(shift), text_(text) {}

  void PutRxCode(int code) override;
  void PutRxChar(uint8_t byte) override;

  // Outputs get the bytes in the order they were added; each must outlive the sink or be removed first.
  void AddOutput(RxOutput& output);
  void RemoveOutput(RxOutput& output);

 private:
  std::string NormaliseLineEnd(uint8_t byte);  // the text to show for a received byte; updates the flags

  const Settings& settings_;
  ShiftState& shift_;
  ReceivedText& text_;
  std::vector<RxOutput*> outputs_;
  bool lineEndSeen_ = false;
  bool crSeen_ = false;
};

}  // namespace velmora
