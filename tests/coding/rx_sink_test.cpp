#include "coding/rx_sink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

class StringOutput : public RxOutput {
 public:
  StringOutput(std::string name, std::vector<std::string>* order) : name_(std::move(name)), order_(order) {}
  void PutRxByte(uint8_t byte) override {
    bytes += static_cast<char>(byte);
    if (order_ != nullptr) order_->push_back(name_);
  }
  std::string bytes;

 private:
  std::string name_;
  std::vector<std::string>* order_;
};

// A view that mirrors the received text from its change events alone, as the window's pane does.
class MirrorView : public TextListener {
 public:
  void OnTextChanged(const TextChange& change) override {
    switch (change.kind) {
      case TextChange::Kind::Appended:
        text.append(change.bytes);
        break;
      case TextChange::Kind::RemovedAtEnd:
        text.resize(text.size() - change.count);
        break;
      case TextChange::Kind::RemovedAtStart:
        text.erase(0, change.count);
        removedAtStart.push_back(change.count);
        break;
      case TextChange::Kind::Cleared:
        text.clear();
        break;
    }
  }
  std::string text;
  std::vector<int> removedAtStart;
};

class RxSinkTest : public testing::Test {
 protected:
  RxSinkTest() {
    text.SetListener(&view);
    sink.AddOutput(library);
    sink.AddOutput(port);
    sink.AddOutput(capture);
  }
  void Feed(std::string_view bytes) {
    for (const char c : bytes) sink.PutRxChar(static_cast<uint8_t>(c));
  }
  // `lines` lines "line NNN" padded to 98 bytes, each followed by CR LF (100 bytes a line).
  static std::string NumberedLines(int lines) {
    std::string out;
    for (int i = 0; i < lines; ++i) {
      std::string line = "line " + std::to_string(1000 + i).substr(1);
      line.resize(98, '.');
      out += line + "\r\n";
    }
    return out;
  }

  Settings settings;
  ShiftState shift;
  ReceivedText text;
  MirrorView view;
  std::vector<std::string> order;
  StringOutput library{"library", &order};
  StringOutput port{"port", &order};
  StringOutput capture{"capture", &order};
  RxSink sink{settings, shift, text};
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
    ReceivedText fresh;
    RxSink freshSink(settings, shift, fresh);
    for (const char* p = c.received; *p; ++p) freshSink.PutRxChar(static_cast<uint8_t>(*p));
    EXPECT_EQ(fresh.Text(), c.shown);
  }
}

TEST_F(RxSinkTest, EveryOutputGetsTheRawBytesInTheOrderItWasAddedAndZeroIsIgnoredEverywhere) {
  Feed(std::string("a\r\0\rb\x08\n", 7));
  const std::string raw = "a\r\rb\x08\n";
  EXPECT_EQ(library.bytes, raw);
  EXPECT_EQ(port.bytes, raw);
  EXPECT_EQ(capture.bytes, raw);
  ASSERT_EQ(order.size(), 3 * raw.size());
  EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 3),
            (std::vector<std::string>{"library", "port", "capture"}));
  // The zero byte did not clear the line-end flags: the second CR added no line.
  EXPECT_EQ(text.Text(), "a\r\n\r\n");

  // An output removed gets nothing more; one added twice gets each byte once.
  sink.RemoveOutput(port);
  sink.AddOutput(library);
  Feed("z");
  EXPECT_EQ(port.bytes, raw);
  EXPECT_EQ(library.bytes, raw + "z");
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
    ReceivedText fresh;
    MirrorView mirror;
    fresh.SetListener(&mirror);
    RxSink freshSink(settings, shift, fresh);
    for (const char ch : c.received) freshSink.PutRxChar(static_cast<uint8_t>(ch));
    EXPECT_EQ(fresh.Text(), c.shown);
    EXPECT_EQ(mirror.text, c.shown);
  }
}

TEST_F(RxSinkTest, BaudotCodesGoThroughTheTablesAndAsciiCodesPassTheLowByte) {
  for (int code : {kCodeFigs, 1, 4, 1, kCodeLtrs, 0}) sink.PutRxCode(code);
  EXPECT_EQ(text.Text(), "3 ");  // the NIL deleted the E
  EXPECT_EQ(capture.bytes, "3 E\x08");
  settings.Mode = kModeAscii8;
  sink.PutRxCode(0x1C4);
  settings.Mode = kModeAscii7;
  sink.PutRxCode('Z');
  EXPECT_EQ(text.Text(), "3 \xC4Z");
}

TEST_F(RxSinkTest, TrimmingMovesWholeLinesInOrderIntoTheOverflowTextAndTellsTheView) {
  const std::string original = NumberedLines(250);
  ASSERT_EQ(original.size(), 25000u);
  text.AppendShown(original);

  Feed("a");  // the text held 25000: not yet above the limit
  EXPECT_EQ(text.CharCount(), 25001);
  EXPECT_TRUE(text.RxOverflowText().empty());

  Feed("b");
  EXPECT_LE(text.CharCount() - 1, ReceivedText::kTrimTo);
  EXPECT_GT(text.CharCount() - 1 + 100, ReceivedText::kTrimTo);  // no more than needed was removed
  EXPECT_EQ(text.RxOverflowText() + text.Text(), original + "ab");
  EXPECT_EQ(text.RxOverflowText().substr(0, 10), "line 000..");
  // One change for the whole trim, of the bytes that went: a view moves its selection and scroll by it.
  EXPECT_EQ(view.removedAtStart, std::vector<int>{static_cast<int>(text.RxOverflowText().size())});
  EXPECT_EQ(view.text, text.Text());

  // Save Buffer writes the overflow first; "~~tmpbuf.txt" gets the text alone, its last line ended.
  EXPECT_EQ(text.SaveBufferBytes(), original + "ab");
  EXPECT_EQ(text.TmpBufBytes(), text.Text() + "\r\n");
  text.ClearOverflowText();
  EXPECT_TRUE(text.RxOverflowText().empty());
  text.Clear();
  EXPECT_EQ(view.text, "");
  EXPECT_EQ(text.SaveBufferBytes(), "");
  EXPECT_EQ(text.TmpBufBytes(), "");
}

TEST_F(RxSinkTest, ALineLongerThanTheLimitIsTrimmedWhole) {
  text.AppendShown(std::string(25001, 'x'));
  Feed("y");
  EXPECT_EQ(text.Text(), "y");
  EXPECT_EQ(text.RxOverflowText(), std::string(25001, 'x') + "\r\n");
  EXPECT_EQ(view.text, "y");
}

}  // namespace
}  // namespace velmora
