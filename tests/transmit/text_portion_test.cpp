#include "transmit/text_portion.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

TEST(PortionLength, CutsAtLineBreaksThenBlanksAndNeverInsideALineBreakOrAToken) {
  const struct {
    const char* text;
    size_t maxBytes;
    size_t expected;
  } cases[] = {
      {"short", 10, 5},           // fits whole
      {"ab\r\ncd\r\nef", 9, 8},   // after the last line break in the window
      {"ab cd\r\nef", 6, 3},      // no whole line break in the window: after the last blank
      {"abcdefg\rhij", 8, 8},     // a lone CR is no place to cut at, but can be cut after
      {"abcdefg\r\nhij", 8, 7},   // a CR LF is not cut in two
      {"abcdefghij", 4, 4},       // one unbroken run: at the limit
      {"abc`[rx]def", 5, 3},      // in front of a deferred token that would be cut
      {"abc~[tx]def", 6, 3},      // or an immediate one
      {"abc`[rx]defgh", 10, 10},  // a token closed in the window is no obstacle
      {"ab`cdefgh", 4, 4},        // a grave accent without "[" starts no token
      {"`[aaaaaaaaaa", 5, 5},     // a token longer than the window is cut as it is
      {"abc`", 3, 3},             // fits up to the limit, the rest follows
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)) + " max " + std::to_string(c.maxBytes));
    EXPECT_EQ(PortionLength(c.text, c.maxBytes), c.expected);
  }
}

}  // namespace
}  // namespace velmora
