// The received-character sink: the single entry of every character into the receive pane. PutRxCode takes the
// FSK decoder's codes (Baudot codes go through the tables first); PutRxChar forwards the raw byte to the
// exchange outputs and the capture file and shows it with line-end normalisation, backspace handling and
// trimming. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "coding/code_tables.h"
#include "core/settings.h"
#include "core/text_pane.h"

namespace velmora {

// Where a received byte goes besides the pane: filled in by the exchange and the application. Every call gets
// the byte exactly as received (before line-end normalisation).
class RxOutputs {
 public:
  virtual ~RxOutputs() = default;
  virtual void PutToExchangeLibrary(uint8_t /*byte*/) {}  // only while the exchange library is ready
  virtual void PutToExchangePort(uint8_t /*byte*/) {}     // only while the exchange port is open
  virtual void CaptureChar(uint8_t /*byte*/) {}           // the capture file, when one is open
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
  static constexpr int kTrimAbove = 25000;  // trimming starts above this many characters
  static constexpr int kTrimTo = 24500;     // and removes whole lines until at most this many remain

  RxSink(const Settings& settings, ShiftState& shift, TextPane& rxPane, RxOutputs& outputs)
      : settings_(settings), shift_(shift), pane_(rxPane), outputs_(outputs) {}

  void PutRxCode(int code) override;
  void PutRxChar(uint8_t byte) override;

  // Lines trimmed from the top of the pane, each followed by CR LF.
  const std::string& RxOverflowText() const { return overflow_; }
  void ClearOverflowText() { overflow_.clear(); }

  // Set while a mouse button is held down in the receive pane: the user's selection is kept.
  void SetRxSelecting(bool selecting) { rxSelecting_ = selecting; }

 private:
  // What the pane showed before a character arrived, restored afterwards so the user's view does not move.
  struct View {
    int firstVisibleLine = 0;
    bool atBottom = true;
    int selStart = 0;
    int selLength = 0;
    bool caretInside = false;
  };

  std::string NormaliseLineEnd(uint8_t byte);  // the text to show for a received byte; updates the flags
  View RememberView() const;
  void TrimPane(View& view);   // moves whole lines from the top into the overflow text
  void DeleteLastCharacter();  // a CR LF counts as one character

  const Settings& settings_;
  ShiftState& shift_;
  TextPane& pane_;
  RxOutputs& outputs_;
  std::string overflow_;
  bool lineEndSeen_ = false;
  bool crSeen_ = false;
  bool rxSelecting_ = false;
};

}  // namespace velmora
