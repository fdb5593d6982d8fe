/*
 * Tests the token assembler by feeding bytes into an inbox and rendering what lands there: text as
 * it is, tokens wrapped in braces. The table checks line-end normalisation, dropped NUL bytes,
 * where a tilde token ends (close bracket, space, line end or a length limit) and that backquote
 * sequences stay text. Further tests count pump posts per put and check that state carries across
 * single-byte feeds.
 */
#include "exchange/token_assembler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/messages.h"
#include "exchange_fakes.h"

namespace velmora {
namespace {

using testing::FakeWindow;

// The inbox's content as one string: text as it is, tokens to expand in braces.
std::string Render(ExchangeInbox& inbox) {
  std::string out;
  while (inbox.HasData()) {
    // Text and token runs alternate; each pass takes whichever is at the front, so the render
    // keeps inbox order.
    if (inbox.FrontIsToken()) {
      out += "{" + inbox.TakeToken() + "}";
    } else {
      // No size limit, yet the take stops at the next token, as the "ab~[tx]cd" case shows.
      inbox.TakeText(out, SIZE_MAX);
    }
  }
  return out;
}

std::string Assemble(std::string_view input, int* puts = nullptr) {
  ExchangeInbox inbox;
  FakeWindow window;
  ExchangeTokenAssembler assembler(inbox, window);
  assembler.Feed(std::span(reinterpret_cast<const uint8_t*>(input.data()), input.size()));
  // Each put posts WM_TX_PUMP once, so this counts puts into the inbox.
  if (puts) *puts = window.CountPosted(WM_TX_PUMP);
  return Render(inbox);
}

struct Case {
  const char* name;
  std::string input;
  std::string expected;
};

TEST(ExchangeTokenAssembler, NormalisesLineEndsAndSeparatesTokens) {
  const std::string longTail(94, 'a');
  const Case cases[] = {
      {"crlf", "ab\r\ncd", "ab\r\ncd"},
      {"lone lf", "ab\ncd", "ab\r\ncd"},
      {"lone cr", "ab\rcd", "ab\r\ncd"},
      {"lf cr is one break", "ab\n\rcd", "ab\r\ncd"},
      {"lf lf is two breaks", "ab\n\ncd", "ab\r\n\r\ncd"},
      {"cr cr is one break", "ab\r\rcd", "ab\r\ncd"},
      {"nul bytes vanish", std::string("a\0b\0", 4), "ab"},
      {"immediate token", "go ~[tx]now", "go {~[tx]}now"},
      {"token ends on space", "~[e1 x", "{~[e1 }x"},
      {"tilde then space is text", "a~ b", "a{~ }b"},
      {"deferred token stays text", "bye `[rx]", "bye `[rx]"},
      {"deferred token without close", "`[rx\r\n", "`[rx\r\n"},
      {"token cut by a line end", "~[tx\r\nok", "{~[tx}\r\nok"},
      {"unterminated token ends at 91 chars", "~" + longTail,
       "{~" + longTail.substr(0, 90) + "}" + longTail.substr(90)},
      {"two tokens back to back", "~[cl]~[tx]", "{~[cl]}{~[tx]}"},
      {"high bytes are text", "\xC0\xFF", "\xC0\xFF"},
  };
  // Length limit traced: "~" plus 94 'a' gives a token of "~" and 90 'a' (91 chars), and the last
  // 4 'a' stay text.
  for (const auto& c : cases) EXPECT_EQ(Assemble(c.input), c.expected) << c.name;
}

TEST(ExchangeTokenAssembler, PostsThePumpAfterEveryPut) {
  int puts = 0;
  // text, token, text: three puts.
  EXPECT_EQ(Assemble("ab~[tx]cd", &puts), "ab{~[tx]}cd");
  // "ab", the token and "cd" each post once; empty input posts nothing.
  EXPECT_EQ(puts, 3);
  EXPECT_EQ(Assemble("", &puts), "");
  EXPECT_EQ(puts, 0);
}

TEST(ExchangeTokenAssembler, StateCarriesAcrossFeeds) {
  ExchangeInbox inbox;
  FakeWindow window;
  ExchangeTokenAssembler assembler(inbox, window);
  const std::string input = "line\r~[tx]\nnext `[rx]";
  // One byte at a time gives what the whole run gives (CR then LF across a token still count as one break).
  for (char c : input) assembler.Feed(static_cast<uint8_t>(c));
  EXPECT_EQ(Render(inbox), "line\r\n{~[tx]}next `[rx]");
  // The trailing "`[rx]" is plain text, so no token is left open.
  EXPECT_FALSE(assembler.InToken());
}

}  // namespace
}  // namespace velmora
