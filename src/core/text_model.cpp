/*
 * TextModel holds a pane's bytes and reports each edit to at most one listener. ReceivedText and
 * SentText make every change through its four protected edits. ReceivedText moves its oldest lines
 * into an overflow string, and SentText caps its line count with a running CR LF tally. Append and
 * the two removals send no event when nothing changes, but ClearText always sends one.
 */
#include "core/text_model.h"

#include <algorithm>

namespace velmora {

namespace {
constexpr std::string_view kLineBreak = "\r\n";
}

void TextModel::Append(std::string_view bytes) {
  if (bytes.empty()) return;
  text_.append(bytes);
  Notify({TextChange::Kind::Appended, bytes, 0});
}

void TextModel::RemoveAtEnd(int count) {
  // The count is clamped to [0, CharCount()], so a negative count removes nothing and an oversized
  // count removes everything.
  count = std::clamp(count, 0, CharCount());
  if (count == 0) return;
  text_.resize(text_.size() - count);
  Notify({TextChange::Kind::RemovedAtEnd, {}, count});
}

void TextModel::RemoveAtStart(int count) {
  count = std::clamp(count, 0, CharCount());
  if (count == 0) return;
  text_.erase(0, count);
  Notify({TextChange::Kind::RemovedAtStart, {}, count});
}

void TextModel::ClearText() {
  text_.clear();
  Notify({TextChange::Kind::Cleared, {}, 0});
}

void ReceivedText::AppendShown(std::string_view bytes) {
  // Trimming runs before the append, so the text can stay above kTrimAbove by the new bytes until
  // the next call.
  Trim();
  Append(bytes);
}

void ReceivedText::Trim() {
  if (CharCount() <= kTrimAbove) return;
  // Whole lines go, the first ones, until at most kTrimTo bytes remain; one change event for all of them.
  size_t cut = 0;
  // For example, 25100 bytes loses whole lines from the top until at most 24500 remain; a single
  // event then reports all of them.
  while (text_.size() - cut > static_cast<size_t>(kTrimTo)) {
    const size_t br = text_.find(kLineBreak, cut);
    // A final line with no CR LF is moved whole, and the overflow text still gets a CR LF after
    // it.
    const size_t lineEnd = br == std::string::npos ? text_.size() : br;
    overflow_.append(text_, cut, lineEnd - cut);
    overflow_ += kLineBreak;
    cut = br == std::string::npos ? text_.size() : br + kLineBreak.size();
  }
  RemoveAtStart(static_cast<int>(cut));
}

void ReceivedText::DeleteLastCharacter() {
  if (text_.empty()) return;
  // A trailing CR LF goes as one two-byte unit, so one backspace never leaves a lone CR.
  const bool lineBreak = text_.size() >= 2 && text_.compare(text_.size() - 2, 2, kLineBreak) == 0;
  RemoveAtEnd(lineBreak ? 2 : 1);
}

void ReceivedText::Clear() {
  overflow_.clear();
  ClearText();
}

std::string ReceivedText::TmpBufBytes() const {
  std::string out = text_;
  const bool ended = out.size() >= 2 && out.compare(out.size() - 2, 2, kLineBreak) == 0;
  // Empty text stays empty, and text already ending in CR LF does not get a second one.
  if (!out.empty() && !ended) out += kLineBreak;
  return out;
}

void SentText::AppendPlayed(char byte) {
  if (lineBreaks_ >= kMaxLines) {
    // Delete first lines, each with its CR LF, until kMaxLines lines remain.
    size_t cut = 0;
    // This relies on lineBreaks_ matching the CR LF pairs in the text. For example, with 50
    // breaks, excess is 1 and the cut lands just past the first CR LF.
    for (int excess = lineBreaks_ + 1 - kMaxLines; excess > 0; --excess) {
      cut = text_.find(kLineBreak, cut) + kLineBreak.size();
    }
    lineBreaks_ = kMaxLines - 1;
    RemoveAtStart(static_cast<int>(cut));
  }
  // The count is checked before the append: an LF completes a break only when the text already
  // ends in CR.
  if (byte == '\n' && !text_.empty() && text_.back() == '\r') ++lineBreaks_;
  Append(std::string_view(&byte, 1));
}

void SentText::DeleteLastByte() {
  if (text_.empty()) return;
  // This is checked before the removal, because deleting the LF of a trailing CR LF takes away a
  // break and leaves the CR.
  if (text_.size() >= 2 && text_.compare(text_.size() - 2, 2, kLineBreak) == 0) --lineBreaks_;
  RemoveAtEnd(1);
}

void SentText::Clear() {
  lineBreaks_ = 0;
  ClearText();
}

}  // namespace velmora
