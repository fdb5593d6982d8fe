// `ExchangeTokenAssembler`: turns the byte stream another program sends (through the serial port or the
// exchange library) into inbox text. Line ends are normalised as in the receive pane (lone CR, lone LF and CR
// LF each become one CR LF); "~" or the grave accent starts a token, which ends on "]", a space, a control
// character or at its 91st character. A "~" token goes into the inbox to be expanded on the main thread (its
// effects touch the panes and the transmitter); a grave-accent token goes on as text, to act when
// transmission reaches it. One instance per input; the serial one runs on the reader thread, the library one
// on the main thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/ports.h"
#include "exchange/exchange_sync.h"

namespace velmora {

class ExchangeTokenAssembler {
 public:
  static constexpr int kMaxTokenChars = 90;  // a token that grows beyond this many characters ends

  ExchangeTokenAssembler(ExchangeInbox& inbox, MainWindowPort& window) : inbox_(inbox), window_(window) {}

  // `AssembleExchangeByte`: one incoming byte (0 is ignored).
  void Feed(uint8_t byte) { Feed(std::span<const uint8_t>(&byte, 1)); }
  // A run of bytes in order; the text between tokens is put into the inbox in one piece, and WM_TX_PUMP is
  // posted after each put.
  void Feed(std::span<const uint8_t> bytes);

  bool InToken() const { return inToken_; }

 private:
  void EndToken();
  void AppendNormalised(uint8_t byte);
  void FlushText();

  ExchangeInbox& inbox_;
  MainWindowPort& window_;
  std::string token_;  // reserved for kMaxTokenChars + 1 characters: no allocation while assembling
  std::string text_;   // normalised text not yet put into the inbox
  bool inToken_ = false;
  bool lineEndSeen_ = false;
  bool crSeen_ = false;
};

}  // namespace velmora
