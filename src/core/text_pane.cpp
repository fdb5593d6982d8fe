/*
 * MemoryTextPane keeps the input pane's bytes in a string, along with the caret, the selection
 * length and the length of the sent-coloured prefix. Its methods clamp or shift these positions as
 * the text changes.
 */
#include "core/text_pane.h"

#include <algorithm>

namespace velmora {

std::string MemoryTextPane::TextRange(int start, int length) const {
  const int from = std::clamp(start, 0, CharCount());
  // The length is clamped to the bytes after from, so a start at or past the end yields an empty
  // string.
  return text_.substr(from, std::clamp(length, 0, CharCount() - from));
}

void MemoryTextPane::Clear() {
  text_.clear();
  selStart_ = selLength_ = sentColoured_ = 0;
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

void MemoryTextPane::DeleteFirstBytes(int length) {
  const int removed = std::clamp(length, 0, CharCount());
  text_.erase(0, removed);
  // Positions behind the deleted bytes move back with their text; positions inside them move to the start.
  const auto follow = [&](int pos) { return std::max(0, pos - removed); };
  const int selEnd = follow(selStart_ + selLength_);
  selStart_ = follow(selStart_);
  selLength_ = selEnd - selStart_;
  sentColoured_ = follow(sentColoured_);
}

void MemoryTextPane::SetText(std::string_view text) {
  text_ = text;
  selStart_ = CharCount();
  selLength_ = 0;
  // The caret goes to the end, and the coloured prefix is only shortened, never lengthened, to fit
  // the new text.
  sentColoured_ = std::min(sentColoured_, CharCount());
}

}  // namespace velmora
