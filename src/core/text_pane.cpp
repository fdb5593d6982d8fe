#include "core/text_pane.h"

#include <algorithm>

namespace velmora {

namespace {
constexpr std::string_view kLineBreak = "\r\n";
}

std::string MemoryTextPane::TextRange(int start, int length) const {
  const int from = std::clamp(start, 0, CharCount());
  return text_.substr(from, std::clamp(length, 0, CharCount() - from));
}

void MemoryTextPane::Clear() {
  text_.clear();
  selStart_ = selLength_ = firstVisible_ = sentColoured_ = 0;
}

int MemoryTextPane::LineCount() const {
  int count = 1;
  for (size_t pos = text_.find(kLineBreak); pos != std::string::npos; pos = text_.find(kLineBreak, pos + 2)) {
    ++count;
  }
  return count;
}

int MemoryTextPane::LineStart(int line) const {
  size_t start = 0;
  for (int i = 0; i < line; ++i) {
    const size_t br = text_.find(kLineBreak, start);
    if (br == std::string::npos) return static_cast<int>(text_.size());
    start = br + 2;
  }
  return static_cast<int>(start);
}

int MemoryTextPane::LineOfOffset(int offset) const {
  int line = 0;
  for (size_t pos = text_.find(kLineBreak); pos != std::string::npos && static_cast<int>(pos) + 2 <= offset;
       pos = text_.find(kLineBreak, pos + 2)) {
    ++line;
  }
  return line;
}

std::string MemoryTextPane::LineText(int line) const {
  if (line < 0 || line >= LineCount()) return {};
  const size_t start = LineStart(line);
  const size_t br = text_.find(kLineBreak, start);
  return text_.substr(start, br == std::string::npos ? std::string::npos : br - start);
}

void MemoryTextPane::DeleteLine(int line) {
  if (line < 0 || line >= LineCount()) return;
  const int start = LineStart(line);
  const size_t br = text_.find(kLineBreak, start);
  const int end = br == std::string::npos ? static_cast<int>(text_.size()) : static_cast<int>(br) + 2;
  const int removed = end - start;
  text_.erase(start, removed);
  // Positions behind the deleted line move back with their text; positions inside it move to where it was.
  const auto follow = [&](int pos) { return pos < start ? pos : (pos < end ? start : pos - removed); };
  const int selEnd = follow(selStart_ + selLength_);
  selStart_ = follow(selStart_);
  selLength_ = selEnd - selStart_;
  sentColoured_ = follow(sentColoured_);
  firstVisible_ = std::min(firstVisible_, LineCount() - 1);
}

void MemoryTextPane::SetSelection(int start, int length) {
  selStart_ = std::clamp(start, 0, CharCount());
  selLength_ = std::clamp(length, 0, CharCount() - selStart_);
}

void MemoryTextPane::ReplaceSelection(std::string_view text) {
  text_.replace(selStart_, selLength_, text);
  selStart_ += static_cast<int>(text.size());
  selLength_ = 0;
}

void MemoryTextPane::SetFirstVisibleLine(int line) {
  firstVisible_ = std::clamp(line, 0, std::max(0, LineCount() - 1));
}

void MemoryTextPane::ScrollCaretIntoView() {
  const int caretLine = LineOfOffset(selStart_);
  if (caretLine < firstVisible_) firstVisible_ = caretLine;
  if (caretLine >= firstVisible_ + visibleLines_) firstVisible_ = caretLine - visibleLines_ + 1;
}

void MemoryTextPane::SetText(std::string_view text) {
  text_ = text;
  selStart_ = CharCount();
  selLength_ = 0;
  sentColoured_ = std::min(sentColoured_, CharCount());
}

}  // namespace velmora
