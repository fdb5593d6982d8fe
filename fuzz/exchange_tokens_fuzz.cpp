// Feeds arbitrary bytes, as another program might send them, through the exchange token assembler and expands
// what it produces the way the main thread does. Nothing may crash, and the expanded text may hold no NUL
// byte and no "~[" left to act.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "core/ports.h"
#include "exchange/exchange_sync.h"
#include "exchange/token_assembler.h"
#include "transmit/macros.h"

namespace {

class NullWindow : public velmora::MainWindowPort {
 public:
  void PostMessage(int) override {}
};

class FixedClock : public velmora::ClockPort {
 public:
  int64_t TickMs() override { return 0; }
  velmora::CivilTime LocalNow() override { return {2024, 12, 31, 23, 59, 0}; }
  velmora::CivilTime UtcNow() override { return {2025, 1, 1, 0, 59, 0}; }
  int StandardBiasMinutes() override { return -60; }
  std::string ShortDate(const velmora::CivilTime&) override { return "31.12.2024"; }
};

// Macro texts that include each other, so that the expansion bound is exercised too. None of the texts given
// here holds an "f", so no file token can be formed by an expansion.
class FuzzActions : public velmora::MacroActions {
 public:
  void ClearTxBuffer() override {}
  void ClearRxPane() override {}
  void ClearSentPane() override {}
  void ClearEditFields() override {}
  std::string EditFieldText(int field) override { return field == 0 ? "~[e1]" : "x"; }
  std::string MacroText(int number) override {
    return number % 2 ? "~[m" + std::to_string(number) + "]" : "ab";
  }
  void RequestEnd() override {}
  void RequestStart() override {}
  velmora::ClockPort& Clock() override { return clock_; }

 private:
  FixedClock clock_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NullWindow window;
  FuzzActions actions;
  velmora::ExchangeInbox inbox;
  velmora::ExchangeTokenAssembler assembler(inbox, window);
  // Two halves, so that a token split across reads is assembled as well.
  const size_t half = size / 2;
  assembler.Feed(std::span(data, half));
  assembler.Feed(std::span(data + half, size - half));

  // Taken from the front as the transmit pump does, plain text in small portions so that the portion rule is
  // exercised too: each take brings something, and what is taken holds no NUL.
  while (inbox.HasData()) {
    if (!inbox.FrontIsToken()) {
      std::string text;
      if (inbox.TakeText(text, 7) == 0 || text.find('\0') != std::string::npos) abort();
      continue;
    }
    std::string token = inbox.TakeToken();
    if (token.find('\0') != std::string::npos) abort();
    if (token.size() > velmora::ExchangeTokenAssembler::kMaxTokenChars + 1) abort();
    // An "f" token would read whatever file the input names: turn it into a token that matches nothing.
    for (size_t at = token.find("[f"); at != std::string::npos; at = token.find("[f", at))
      token[at + 1] = 'F';
    velmora::ExpandAllTokens(token, actions);
    if (token.find("~[") != std::string::npos) abort();
  }
  return 0;
}
