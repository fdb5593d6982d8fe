#include "coding/rx_sink.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

class RecordingOutputs : public RxOutputs {
 public:
  void PutToExchangeLibrary(uint8_t byte) override { library += static_cast<char>(byte); }
  void PutToExchangePort(uint8_t byte) override { port += static_cast<char>(byte); }
  void CaptureChar(uint8_t byte) override { capture += static_cast<char>(byte); }
  std::string library, port, capture;
};

// A pane that, like a rich-text control, scrolls to the caret whenever text is inserted: the sink must put a
// scrolled-up view back.
class CaretFollowingPane : public MemoryTextPane {
 public:
  using MemoryTextPane::MemoryTextPane;
  void ReplaceSelection(std::string_view text) override {
    MemoryTextPane::ReplaceSelection(text);
    ScrollCaretIntoView();
  }
};

class RxSinkTest : public testing::Test {
 protected:
  void Feed(std::string_view bytes) {
    for (const char c : bytes) sink.PutRxChar(static_cast<uint8_t>(c));
  }
  // A pane holding `lines` lines "line NNN" padded to 98 bytes, each followed by CR LF (100 bytes a line).
  static std::string NumberedLines(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) {
      std::string line = "line " + std::to_string(1000 + i).substr(1);
      line.resize(98, '.');
      text += line + "\r\n";
    }
    return text;
  }

  Settings settings;
  ShiftState shift;
  CaretFollowingPane pane{10};
  RecordingOutputs outputs;
  RxSink sink{settings, shift, pane, outputs};
};

TEST_F(RxSinkTest, LineEndsAreNormalisedToOneCrLf) {
  const struct {
    const char* received;
    const char* shown;
  } cases[] = {
      {"a\r\nb", "a\r\nb"},       {"a\nb", "a\r\nb"},           {"a\rb", "a\r\nb"},
      {"a\r\rb", "a\r\nb"},       {"a\n\rb", "a\r\nb"},         {"a\n\nb", "a\r\n\r\nb"},
      {"a\r\n\nb", "a\r\n\r\nb"}, {"a\r\n\r\nb", "a\r\n\r\nb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.received)));
    MemoryTextPane freshPane;
    RxSink freshSink(settings, shift, freshPane, outputs);
    for (const char* p = c.received; *p; ++p) freshSink.PutRxChar(static_cast<uint8_t>(*p));
    EXPECT_EQ(freshPane.Text(), c.shown);
  }
}

TEST_F(RxSinkTest, OutputsAndCaptureGetRawBytesAndZeroIsIgnoredEverywhere) {
  Feed(std::string("a\r\0\rb\x08\n", 7));
  const std::string raw = "a\r\rb\x08\n";
  EXPECT_EQ(outputs.library, raw);
  EXPECT_EQ(outputs.port, raw);
  EXPECT_EQ(outputs.capture, raw);
  // The zero byte did not clear the line-end flags: the second CR added no line.
  EXPECT_EQ(pane.Text(), "a\r\n\r\n");
}

TEST_F(RxSinkTest, BackspaceHandling) {
  const struct {
    const char* name;
    bool handling;
    std::string received;
    std::string shown;
  } cases[] = {
      {"deletes the last character", true, "ab\x08", "a"},
      {"deletes a line break as a pair", true, "ab\n\x08", "ab"},
      {"after a lone CR too", true, "ab\r\x08", "ab"},
      {"into an empty pane does nothing", true, "\x08\x08", ""},
      {"twice over a line break", true, "ab\n\x08\x08", "a"},
      {"shown like any byte when off", false, "ab\x08", "ab\x08"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    settings.BackspaceHandling = c.handling;
    MemoryTextPane freshPane;
    RxSink freshSink(settings, shift, freshPane, outputs);
    for (const char ch : c.received) freshSink.PutRxChar(static_cast<uint8_t>(ch));
    EXPECT_EQ(freshPane.Text(), c.shown);
  }
}

TEST_F(RxSinkTest, BaudotCodesGoThroughTheTablesAndAsciiCodesPassTheLowByte) {
  for (int code : {kCodeFigs, 1, 4, 1, kCodeLtrs, 0}) sink.PutRxCode(code);
  EXPECT_EQ(pane.Text(), "3 ");  // the NIL deleted the E
  EXPECT_EQ(outputs.capture, "3 E\x08");
  settings.Mode = kModeAscii8;
  sink.PutRxCode(0x1C4);
  settings.Mode = kModeAscii7;
  sink.PutRxCode('Z');
  EXPECT_EQ(pane.Text(), "3 \xC4Z");
}

TEST_F(RxSinkTest, ScrolledUpViewStaysAndBottomViewFollows) {
  pane.SetText(NumberedLines(50));
  pane.SetFirstVisibleLine(5);
  Feed("new\nlines\n");
  EXPECT_EQ(pane.FirstVisibleLine(), 5);

  pane.SetFirstVisibleLine(pane.LineCount() - 10);
  Feed("more\nlines\nhere\n");
  EXPECT_EQ(pane.FirstVisibleLine(), pane.LineCount() - 10);
  EXPECT_EQ(pane.SelStart(), pane.CharCount());
}

TEST_F(RxSinkTest, UserSelectionSurvivesArrivingText) {
  pane.SetText(NumberedLines(20));
  pane.SetSelection(3, 4);
  Feed("abc\n");
  EXPECT_EQ(pane.SelStart(), 3);
  EXPECT_EQ(pane.SelLength(), 4);

  pane.SetSelection(7, 0);  // a caret placed inside the text
  Feed("d");
  EXPECT_EQ(pane.SelStart(), 7);
}

TEST_F(RxSinkTest, CaretAtTheEndFollowsTextUnlessTheMouseIsDown) {
  pane.SetText("abc");
  Feed("d");
  EXPECT_EQ(pane.SelStart(), 4);
  sink.SetRxSelecting(true);
  Feed("e");
  EXPECT_EQ(pane.SelStart(), 4);
  EXPECT_EQ(pane.Text(), "abcde");
}

TEST_F(RxSinkTest, TrimmingMovesWholeLinesInOrderIntoTheOverflowText) {
  const std::string original = NumberedLines(250);
  ASSERT_EQ(original.size(), 25000u);
  pane.SetText(original);
  pane.SetFirstVisibleLine(100);
  pane.SetSelection(10003, 5);  // "e 100" of the line numbered 100

  Feed("a");  // the pane held 25000: not yet above the limit
  EXPECT_EQ(pane.CharCount(), 25001);
  EXPECT_TRUE(sink.RxOverflowText().empty());

  Feed("b");
  EXPECT_LE(pane.CharCount() - 1, RxSink::kTrimTo);
  EXPECT_GT(pane.CharCount() - 1 + 100, RxSink::kTrimTo);  // no more than needed was removed
  EXPECT_EQ(sink.RxOverflowText() + pane.Text(), original + "ab");
  EXPECT_EQ(sink.RxOverflowText().substr(0, 10), "line 000..");
  const int removedLines = static_cast<int>(sink.RxOverflowText().size()) / 100;
  EXPECT_EQ(pane.FirstVisibleLine(), 100 - removedLines);
  EXPECT_EQ(pane.Text().substr(pane.SelStart(), pane.SelLength()), original.substr(10003, 5));

  sink.ClearOverflowText();
  EXPECT_TRUE(sink.RxOverflowText().empty());
}

TEST_F(RxSinkTest, SelectionInsideTrimmedLinesCollapsesToTheStart) {
  pane.SetText(NumberedLines(251));
  pane.SetSelection(50, 20);
  Feed("x");
  EXPECT_EQ(pane.SelStart(), 0);
  EXPECT_EQ(pane.SelLength(), 0);
  EXPECT_LE(pane.CharCount(), RxSink::kTrimTo + 1);
}

}  // namespace
}  // namespace velmora
