// The seam as the window will use it: a sketch of the window in a few dozen lines (message queue, timer,
// events, views that mirror the engine's text, a status bar read from the snapshot) over an input pane
// adapted from a document that, like Qt's QTextDocument, stores a line break as one character. It runs a
// whole session: receive a recording through the sound input, type and transmit, dial, close.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "app/engine.h"
#include "app/engine_driver.h"
#include "app/memory_audio_input.h"
#include "core/messages.h"
#include "transmit/memory_audio_output.h"

namespace velmora {
namespace {

// A document of blocks (paragraphs) whose positions count a block break as one character, with one cursor
// that follows edits. Finding a block by number or by position is a look-up in its block index (a B-tree in
// QTextDocument, a sorted vector here).
class BlockDocument {
 public:
  int BlockCount() const { return static_cast<int>(blocks_.size()); }
  int CharacterCount() const { return starts_.back() + static_cast<int>(blocks_.back().size()); }
  int BlockPosition(int number) const { return starts_[number]; }
  int BlockLength(int number) const { return static_cast<int>(blocks_[number].size()); }
  int FindBlockNumber(int position) const {
    return static_cast<int>(std::upper_bound(starts_.begin(), starts_.end(), position) - starts_.begin()) - 1;
  }
  std::string Text(int from, int to) const { return Whole().substr(from, to - from); }  // breaks as '\n'
  void Replace(int from, int to, const std::string& text) {
    std::string whole = Whole();
    whole.replace(from, to - from, text);
    blocks_.assign(1, "");
    for (const char c : whole) {
      if (c == '\n') {
        blocks_.emplace_back();
      } else {
        blocks_.back().push_back(c);
      }
    }
    starts_.assign(1, 0);
    for (size_t b = 1; b < blocks_.size(); ++b) starts_.push_back(starts_.back() + BlockLength(b - 1) + 1);
    const auto follow = [&](int p) {
      return p < from ? p : p < to ? from : p - (to - from) + (int)text.size();
    };
    cursor = follow(cursor);
    anchor = follow(anchor);
  }
  int cursor = 0;
  int anchor = 0;

 private:
  std::string Whole() const {
    std::string all;
    for (size_t b = 0; b < blocks_.size(); ++b) all += (b ? "\n" : "") + blocks_[b];
    return all;
  }
  std::vector<std::string> blocks_{""};
  std::vector<int> starts_{0};
};

// The adapter: a byte offset is the position plus the number of the block it lies in (each break before it is
// two bytes, CR LF, against one character); the reverse is a binary search over the blocks' first bytes.
// Every translation is O(log n) block look-ups; nothing copies the whole document.
class DocumentInputPane : public InputPane {
 public:
  explicit DocumentInputPane(BlockDocument& doc) : doc_(doc) {}
  int ToOffset(int position) const { return position + doc_.FindBlockNumber(position); }
  int ToPosition(int offset) const {
    int lo = 0;
    for (int hi = doc_.BlockCount() - 1; lo < hi;) {
      const int mid = (lo + hi + 1) / 2;
      (doc_.BlockPosition(mid) + mid <= offset) ? lo = mid : hi = mid - 1;
    }
    return doc_.BlockPosition(lo) + std::clamp(offset - doc_.BlockPosition(lo) - lo, 0, doc_.BlockLength(lo));
  }
  std::string TextRange(int start, int length) const override {
    const int from = ToPosition(std::max(0, start));
    const int to = std::min(doc_.CharacterCount(), ToPosition(start + std::max(0, length)) + 1);
    std::string bytes;
    for (const char c : doc_.Text(from, std::max(from, to)))
      bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return bytes.substr(0, std::max(0, length));
  }
  int CharCount() const override { return doc_.CharacterCount() + doc_.BlockCount() - 1; }
  void Clear() override { doc_.Replace(0, doc_.CharacterCount(), ""); }
  int SelStart() const override { return ToOffset(std::min(doc_.cursor, doc_.anchor)); }
  int SelLength() const override { return ToOffset(std::max(doc_.cursor, doc_.anchor)) - SelStart(); }
  void SetSelection(int start, int length) override {
    doc_.anchor = ToPosition(std::clamp(start, 0, CharCount()));
    doc_.cursor = ToPosition(std::clamp(start + std::max(0, length), 0, CharCount()));
  }
  void ReplaceSelection(std::string_view text) override {
    std::string chars;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;  // CR LF is one break
      chars += text[i] == '\r' ? '\n' : text[i];
    }
    const int from = std::min(doc_.cursor, doc_.anchor);
    doc_.Replace(from, std::max(doc_.cursor, doc_.anchor), chars);
    doc_.cursor = doc_.anchor = from + static_cast<int>(chars.size());
  }
  void DeleteFirstBytes(int length) override { doc_.Replace(0, ToPosition(length), ""); }
  void ColourSent(int length) override { colouredTo = ToPosition(length); }
  void ClearColouring() override { colouredTo = 0; }
  void SetFocus() override {}
  int colouredTo = 0;

 private:
  BlockDocument& doc_;
};

// The window, as the Qt one will be: it posts, ticks, mirrors and reads; it decides nothing.
class SketchWindow : public MainWindowPort, public ClockPort, public EngineEvents {
 public:
  explicit SketchWindow(const Settings& settings)
      : engine(EnginePorts{*this, *this, *this, pane, audioIn, audioOut}, settings) {}
  void PostMessage(int message) override { queue.push_back(message); }
  int64_t TickMs() override { return nowMs; }
  CivilTime LocalNow() override { return {}; }
  CivilTime UtcNow() override { return {}; }
  int StandardBiasMinutes() override { return 0; }
  std::string ShortDate(const CivilTime&) override { return "01.01.2026"; }
  void ShowMessage(std::string_view text, std::string_view) override { boxes.emplace_back(text); }
  void FocusDialFieldAtEnd() override { dialFocused = true; }
  void TextChanged(TextPaneId id, const TextChange& change) override {
    std::string& view = id == TextPaneId::Received ? received : sent;
    if (change.kind == TextChange::Kind::Appended) view.append(change.bytes);
    if (change.kind == TextChange::Kind::RemovedAtEnd) view.resize(view.size() - change.count);
    if (change.kind == TextChange::Kind::RemovedAtStart) view.erase(0, change.count);
    if (change.kind == TextChange::Kind::Cleared) view.clear();
  }
  // The event loop for `ms`: devices, the 100 ms timer with the status bar, then the posted messages.
  void Run(int ms) {
    for (int end = nowMs + ms; nowMs < end; nowMs += 10) {
      audioOut.AdvanceTo(nowMs / 1000.0);
      audioIn.AdvanceTo(nowMs / 1000.0);
      if (nowMs % 100 == 0) {
        engine.Timer1Tick();
        status = engine.Status();
        sawCarrier = sawCarrier || (status.dcdText == "DCD" && status.carrier.has_value());
      }
      while (!queue.empty()) {
        const int message = queue.front();
        queue.pop_front();
        engine.HandleMessage(message);
      }
    }
  }
  void Key(char c) {  // the editor's key press, around the engine's key handler
    const int key = c == '\b' ? kKeyBackspace : 0;
    if (engine.InputKeyDown(key) == KeyVerdict::Swallow) return;
    engine.InputBeforeChange();
    if (c == '\b') {
      pane.SetSelection(pane.SelStart() - 1, 1);
      pane.ReplaceSelection("");
    } else {
      pane.ReplaceSelection(c == '\r' ? "\r\n" : std::string(1, c));
    }
    engine.InputChange();
  }
  bool CloseEvent() {  // closing: deferred until the engine says it is done
    engine.BeginShutdown();
    for (int round = 0; !engine.ShutdownStep(); ++round) Run(30);
    return engine.Closed();
  }

  BlockDocument doc;
  DocumentInputPane pane{doc};
  MemoryAudioInput audioIn;
  MemoryAudioOutput audioOut;
  std::deque<int> queue;
  int nowMs = 0;
  std::vector<std::string> boxes;
  std::string received, sent;
  EngineStatus status;
  bool dialFocused = false;
  bool sawCarrier = false;
  Engine engine;  // last: built on the members above
};

TEST(WindowSketch, TheAdapterTranslatesOffsetsBothWaysAroundLineBreaks) {
  BlockDocument doc;
  DocumentInputPane pane(doc);
  pane.ReplaceSelection("AB\r\nCDE\r\n\r\nF");
  EXPECT_EQ(doc.BlockCount(), 4);
  const std::string bytes = "AB\r\nCDE\r\n\r\nF";
  ASSERT_EQ(pane.CharCount(), static_cast<int>(bytes.size()));
  for (int start = 0; start <= 12; ++start) {
    for (int length = 0; start + length <= 12; ++length) {
      const std::string expected = bytes.substr(start, length);
      if (expected.find('\n') == 0) continue;  // an offset between CR and LF names no character
      EXPECT_EQ(pane.TextRange(start, length), expected) << start << "+" << length;
    }
  }
  for (const int offset : {0, 2, 4, 7, 9, 11, 12}) EXPECT_EQ(pane.ToOffset(pane.ToPosition(offset)), offset);
  pane.SetSelection(4, 3);
  EXPECT_EQ(pane.SelStart(), 4);
  EXPECT_EQ(pane.SelLength(), 3);
  pane.DeleteFirstBytes(4);
  EXPECT_EQ(pane.TextRange(0, 20), "CDE\r\n\r\nF");
  EXPECT_EQ(pane.SelStart(), 0);
  EXPECT_EQ(pane.SelLength(), 3);
}

TEST(WindowSketch, AWholeSessionThroughTheSeam) {
  Settings settings;
  std::vector<int16_t> air = TransmitTextToSamples(settings, "CQ CQ DE G0ABC");
  ASSERT_FALSE(air.empty());
  SketchWindow window(settings);
  window.audioIn.SetRecording(air);
  window.engine.Activate();
  window.Run(static_cast<int>(air.size() * 1000 / 11025) + 2000);
  EXPECT_EQ(window.received, "CQ CQ DE G0ABC");
  EXPECT_EQ(window.received, window.engine.receivedText().Text());
  EXPECT_TRUE(window.sawCarrier);  // the status bar showed DCD with the measured carrier while it lasted
  EXPECT_EQ(window.status.modeText, "Baudot");
  EXPECT_EQ(window.status.freeBuffersText, "FrB: 16");

  for (const char c : std::string("G0ABC DE VELMORA\rK")) window.Key(c);
  window.Run(500);
  EXPECT_TRUE(window.status.txButtonDown);
  EXPECT_FALSE(window.status.modeMenuEnabled);
  for (int ms = 0; ms < 60000 && window.engine.transmitter().State() != TxState::Off; ms += 100)
    window.Run(100);
  window.Run(500);
  EXPECT_EQ(window.sent, "G0ABC DE VELMORA\r\nK");
  EXPECT_EQ(window.pane.TextRange(0, 100), "K");  // the finished line left the pane
  EXPECT_FALSE(window.status.txButtonDown);

  const size_t before = window.audioOut.Samples().size();
  window.engine.Dial("12");
  window.Run(100);
  EXPECT_TRUE(window.dialFocused);
  EXPECT_FALSE(window.status.dialButtonEnabled);
  for (int ms = 0; ms < 20000 && window.engine.transmitter().State() != TxState::Off; ms += 100)
    window.Run(100);
  window.Run(200);
  EXPECT_TRUE(window.status.dialButtonEnabled);
  const std::vector<int16_t> dial = TransmitDialToSamples(settings, "12");
  ASSERT_EQ(window.audioOut.Samples().size() - before, dial.size());
  EXPECT_TRUE(std::equal(dial.begin(), dial.end(), window.audioOut.Samples().begin() + before));

  EXPECT_TRUE(window.CloseEvent());
  EXPECT_FALSE(window.audioIn.IsOpen());
  EXPECT_TRUE(window.boxes.empty());
}

}  // namespace
}  // namespace velmora
