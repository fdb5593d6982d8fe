// Macro tokens: "~[body]" acts when the text is expanded; the same token written with a grave accent in place
// of the "~" stays in the text and acts when transmission reaches it. ExpandToken finds the first "~[" token
// in a text, deletes it and acts on it (inserting text in its place where the token gives any). Callers: the
// macro and text-file commands and the deferred-token step of the transmit pump (through ExpandAllTokens),
// and the exchange token assembler.
//
// A body is what follows "~[" up to the first "]", ending early at a control character (which stays in the
// text) or after 98 characters (the rest stays in the text). Tokens: cl, crx, csnt, ce, dl, du, e1..e4,
// f<file name>, lf, m<number>, rx, tl, tu, tx; only their leading letters are examined, and a body that
// matches none is simply deleted.
#pragma once

#include <cstddef>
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
  // rx: when a transmission is on and its end not yet requested, queue MarkEnd.
  virtual void RequestEnd() = 0;
  virtual void RequestStart() = 0;  // tx: when no transmission is on, TxOn
  virtual ClockPort& Clock() = 0;   // dl, du, tl, tu
};

// Returns true when a "~[" was found (whatever the token was), false when the text holds none.
bool ExpandToken(std::string& text, MacroActions& actions);

// Limits of ExpandAllTokens: a macro that includes itself (directly, through other macros or through a file
// that names itself) would otherwise expand forever. 1000 expansions are far more than any sensible macro
// uses; 4 MiB is far beyond any transmit buffer, yet it stops a self-including file long before memory runs
// out.
inline constexpr int kMaxExpansionsPerCall = 1000;
inline constexpr size_t kMaxExpandedBytes = size_t{4} << 20;

// Expands until no "~[" is left. When either limit is reached, expansion stops and every remaining "~[" loses
// its "~" (the bracketed text stays visible, unexpanded), so nothing loops and the text cannot grow further.
// The grave-accent form of a token is not a "~[" token and is left for the pump.
void ExpandAllTokens(std::string& text, MacroActions& actions);

}  // namespace velmora
