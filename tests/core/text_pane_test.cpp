#include "core/text_pane.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(MemoryTextPane, LinesAreSeparatedByCrLfOnly) {
  const struct {
    const char* text;
    int lines;
    const char* lastLine;
  } cases[] = {
      {"", 1, ""},          {"abc", 1, "abc"},         {"a\r\n", 2, ""},
      {"a\r\nb", 2, "b"},   {"a\rb\nc", 1, "a\rb\nc"}, {"\r\n\r\n", 3, ""},
      {"a\n\r\nb", 2, "b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    MemoryTextPane pane;
    pane.SetText(c.text);
    EXPECT_EQ(pane.LineCount(), c.lines);
    EXPECT_EQ(pane.LineText(c.lines - 1), c.lastLine);
    EXPECT_EQ(pane.LineText(c.lines), "");
  }
}

TEST(MemoryTextPane, DeleteLineRemovesItsBreakAndKeepsTheSelectionOnItsText) {
  // "zero\r\none\r\ntwo": line 1 ("one\r\n") occupies bytes 6..10.
  const struct {
    const char* name;
    int selStart, selLength;
    int expectStart, expectLength;
  } cases[] = {
      {"before the line", 1, 2, 1, 2},
      {"after the line", 12, 2, 7, 2},
      {"inside the line", 7, 2, 6, 0},
      {"from the line into the next", 6, 7, 6, 2},
      {"from before across the line", 2, 10, 2, 5},
      {"caret at the end", 14, 0, 9, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryTextPane pane;
    pane.SetText("zero\r\none\r\ntwo");
    pane.SetSelection(c.selStart, c.selLength);
    pane.DeleteLine(1);
    EXPECT_EQ(pane.Text(), "zero\r\ntwo");
    EXPECT_EQ(pane.SelStart(), c.expectStart);
    EXPECT_EQ(pane.SelLength(), c.expectLength);
  }
}

TEST(MemoryTextPane, DeletingTheFirstLinesKeepsTheViewInRange) {
  MemoryTextPane pane(3);
  pane.SetText("a\r\nb\r\nc\r\nd");
  pane.SetFirstVisibleLine(3);
  EXPECT_EQ(pane.FirstVisibleLine(), 3);
  pane.DeleteLine(0);
  pane.DeleteLine(0);
  EXPECT_EQ(pane.Text(), "c\r\nd");
  EXPECT_EQ(pane.LineCount(), 2);
  EXPECT_EQ(pane.FirstVisibleLine(), 1);
  pane.DeleteLine(5);  // out of range: nothing happens
  EXPECT_EQ(pane.Text(), "c\r\nd");
  pane.SetFirstVisibleLine(-4);
  EXPECT_EQ(pane.FirstVisibleLine(), 0);
}

TEST(MemoryTextPane, ReplaceSelectionAndScrollCaretIntoView) {
  MemoryTextPane pane(2);
  pane.SetText("abcdef");
  pane.SetSelection(2, 2);
  pane.ReplaceSelection("XYZ\r\n");
  EXPECT_EQ(pane.Text(), "abXYZ\r\nef");
  EXPECT_EQ(pane.SelStart(), 7);
  EXPECT_EQ(pane.SelLength(), 0);
  pane.SetSelection(pane.CharCount(), 0);
  pane.ReplaceSelection("\r\n\r\nend");
  pane.ScrollCaretIntoView();
  EXPECT_EQ(pane.FirstVisibleLine(), pane.LineCount() - 2);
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

}  // namespace
}  // namespace velmora
