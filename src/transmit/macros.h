// Macro tokens: "~[body]" acts when the text is expanded; the same token written with a grave accent in place of
// the "~" stays in the text and acts when transmission reaches it. ExpandToken finds the first "~[" token in a
// text, deletes it and acts on it (inserting text in its place where the token gives any).
#pragma once

#include <string>

#include "core/ports.h"

namespace velmora {

// What tokens act on. The transmit engine implements it on the main thread; the exchange reader thread uses a
// stand-in that hands the actions that touch panes or the transmit state over to the main thread.
class MacroActions {
 public:
  virtual ~MacroActions() = default;
  virtual void ClearTxBuffer() = 0;    // cl: empty the input pane, SentPointer 0, empty TxCodeQueue
  virtual void ClearRxPane() = 0;      // crx: empty the receive pane and the overflow text
  virtual void ClearSentPane() = 0;    // csnt
  virtual void ClearEditFields() = 0;  // ce: as the Clear button
  virtual std::string EditFieldText(int field) = 0;  // e1..e4: field 0..3 (Call, RST, Name, Other)
  virtual std::string MacroText(int number) = 0;     // m0..m36
  virtual void RequestEnd() = 0;       // rx: when a transmission is on and its end not yet requested, queue MarkEnd
  virtual void RequestStart() = 0;     // tx: when no transmission is on, TxOn
  virtual ClockPort& Clock() = 0;      // dl, du, tl, tu
};

// Returns true when a "~[" was found (whatever the token was), false when the text holds none.
bool ExpandToken(std::string& text, MacroActions& actions);

// Expands until no "~[" is left, with a bound on the number of expansions so that a macro including itself ends.
void ExpandAllTokens(std::string& text, MacroActions& actions);

}  // namespace velmora
