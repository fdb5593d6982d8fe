#include "coding/rx_sink.h"

#include <algorithm>

namespace velmora {

namespace {
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kBackspace = 0x08;
constexpr std::string_view kLineBreak = "\r\n";
}  // namespace

void RxSink::PutRxCode(int code) {
  if (settings_.Mode == kModeAscii7 || settings_.Mode == kModeAscii8) {
    PutRxChar(static_cast<uint8_t>(code & 0xFF));
    return;
  }
  for (const char c : DecodeReceivedCode(code, settings_, shift_)) PutRxChar(static_cast<uint8_t>(c));
}

std::string RxSink::NormaliseLineEnd(uint8_t byte) {
  if (byte == kCr) {
    if (lineEndSeen_) return {};
    lineEndSeen_ = crSeen_ = true;
    return std::string(kLineBreak);
  }
  if (byte == kLf) {
    std::string out = crSeen_ ? std::string() : std::string(kLineBreak);
    lineEndSeen_ = true;
    crSeen_ = false;
    return out;
  }
  lineEndSeen_ = crSeen_ = false;
  return std::string(1, static_cast<char>(byte));
}

RxSink::View RxSink::RememberView() const {
  View view;
  view.firstVisibleLine = pane_.FirstVisibleLine();
  view.atBottom = view.firstVisibleLine + pane_.VisibleLineCount() - 1 >= pane_.LineCount() - 2;
  view.selStart = pane_.SelStart();
  view.selLength = pane_.SelLength();
  view.caretInside = view.selStart < pane_.CharCount();
  return view;
}

void RxSink::TrimPane(View& view) {
  if (pane_.CharCount() <= kTrimAbove) return;
  int removedLines = 0;
  int removedChars = 0;
  while (pane_.CharCount() > kTrimTo) {
    const int before = pane_.CharCount();
    overflow_ += pane_.LineText(0);
    overflow_ += kLineBreak;
    pane_.DeleteLine(0);
    const int removed = before - pane_.CharCount();
    if (removed <= 0) break;  // a pane that refuses to shrink must not hang the receiver
    removedChars += removed;
    ++removedLines;
  }
  view.firstVisibleLine = std::max(0, view.firstVisibleLine - removedLines);
  pane_.SetFirstVisibleLine(view.firstVisibleLine);
  view.selStart -= removedChars;
  if (view.selStart < 0 || view.selStart + view.selLength < 0) view.selStart = view.selLength = 0;
  pane_.SetSelection(view.selStart, view.selLength);
}

void RxSink::DeleteLastCharacter() {
  const int count = pane_.CharCount();
  if (count == 0) return;
  // The text ends in CR LF exactly when its last line is empty and there is more than one line.
  const int lines = pane_.LineCount();
  const int length = lines > 1 && pane_.LineText(lines - 1).empty() ? 2 : 1;
  pane_.SetSelection(count - length, length);
  pane_.ReplaceSelection({});
}

void RxSink::PutRxChar(uint8_t byte) {
  if (byte == 0) return;

  outputs_.PutToExchangeLibrary(byte);
  outputs_.PutToExchangePort(byte);

  const std::string output = NormaliseLineEnd(byte);
  View view = RememberView();
  TrimPane(view);

  pane_.BeginUpdate();
  if (byte == kBackspace && settings_.BackspaceHandling) {
    DeleteLastCharacter();
  } else if (!output.empty()) {
    pane_.SetSelection(pane_.CharCount(), 0);
    pane_.ReplaceSelection(output);
  }
  if (!view.atBottom) pane_.SetFirstVisibleLine(view.firstVisibleLine);
  pane_.EndUpdate();
  if (!output.empty() && view.atBottom) pane_.ScrollCaretIntoView();

  if (view.selLength != 0 || view.caretInside || rxSelecting_)
    pane_.SetSelection(view.selStart, view.selLength);

  outputs_.CaptureChar(byte);
}

}  // namespace velmora
