#include "core/text_pane.h"

#include <gtest/gtest.h>

#include "core/text_model.h"

namespace velmora {
namespace {

TEST(MemoryTextPane, DeleteFirstBytesKeepsTheSelectionOnItsText) {
  // "one\r\ntwo\r\nthree": the first line with its break is bytes 0..4.
  const struct {
    const char* name;
    int selStart, selLength;
    int expectStart, expectLength;
  } cases[] = {
      {"after the line", 7, 2, 2, 2},
      {"inside the line", 1, 2, 0, 0},
      {"from the line into the next", 3, 4, 0, 2},
      {"caret at the end", 15, 0, 10, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryTextPane pane;
    pane.SetText("one\r\ntwo\r\nthree");
    pane.SetSelection(c.selStart, c.selLength);
    pane.ColourSent(4);
    pane.DeleteFirstBytes(5);
    EXPECT_EQ(pane.Text(), "two\r\nthree");
    EXPECT_EQ(pane.SelStart(), c.expectStart);
    EXPECT_EQ(pane.SelLength(), c.expectLength);
    EXPECT_EQ(pane.SentColouredLength(), 0);
  }
}

TEST(MemoryTextPane, ReplaceSelectionMovesTheCaretAfterTheText) {
  MemoryTextPane pane;
  pane.SetText("abcdef");
  pane.SetSelection(2, 2);
  pane.ReplaceSelection("XYZ\r\n");
  EXPECT_EQ(pane.Text(), "abXYZ\r\nef");
  EXPECT_EQ(pane.SelStart(), 7);
  EXPECT_EQ(pane.SelLength(), 0);
  pane.SetSelection(50, 3);  // clamped to the text
  EXPECT_EQ(pane.SelStart(), pane.CharCount());
  EXPECT_EQ(pane.SelLength(), 0);
}

TEST(MemoryTextPane, TextRangeIsClippedToTheText) {
  const struct {
    int start, length;
    const char* expected;
  } cases[] = {
      {0, 2, "ab"}, {3, 10, "de"}, {5, 1, ""}, {9, 2, ""}, {-3, 2, "ab"}, {2, -1, ""}, {0, 5, "abcde"},
  };
  MemoryTextPane pane;
  pane.SetText("abcde");
  for (const auto& c : cases) {
    EXPECT_EQ(pane.TextRange(c.start, c.length), c.expected) << c.start << "+" << c.length;
  }
}

// The sent pane's 50-line rule: before each byte, first lines go while more than 50 remain; lines are
// separated by CR LF only, and a deleted byte can split a CR LF.
TEST(SentText, KeepsFiftyLinesCountingCrLfOnly) {
  SentText sent;
  for (int i = 0; i < 60; ++i) {
    sent.AppendPlayed(static_cast<char>('A' + i % 26));
    sent.AppendPlayed('\r');
    sent.AppendPlayed('\n');
  }
  // 61 lines were made; the rule runs before each byte, so the last break left 51 until the next byte.
  EXPECT_EQ(sent.LineCount(), 51);
  sent.AppendPlayed('z');
  EXPECT_EQ(sent.LineCount(), 50);
  EXPECT_EQ(sent.Text().substr(0, 3), "L\r\n");  // the first eleven lines went
  sent.AppendPlayed('\n');                       // a lone LF is no line break
  sent.AppendPlayed('\r');
  EXPECT_EQ(sent.LineCount(), 50);
  sent.DeleteLastByte();
  sent.DeleteLastByte();
  sent.DeleteLastByte();  // z
  sent.DeleteLastByte();  // the LF of the last CR LF
  EXPECT_EQ(sent.LineCount(), 49);
  sent.Clear();
  EXPECT_EQ(sent.LineCount(), 1);
  EXPECT_EQ(sent.Text(), "");
}

}  // namespace
}  // namespace velmora
