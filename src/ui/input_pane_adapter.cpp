/*
 * Translates between the engine's byte offsets, where each line break is CR LF, and the editor's
 * character positions, where a break is one block separator. It then runs the engine's pane
 * operations on the editor's document. OffsetOf and PlaceOf are the two directions of that
 * translation, and the other methods go through them. sentBytes_ holds the sent boundary in bytes:
 * ColourSent recolours only the stretch between the old and the new boundary, DeleteFirstBytes
 * shifts it back, and Clear and ClearColouring reset it.
 */
#include "ui/input_pane_adapter.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace velmora {

InputPaneAdapter::InputPaneAdapter(InputEdit& edit, const CodePageText& codec)
    : edit_(edit), codec_(&codec), sentColour_(QColor(128, 128, 128)) {}

int InputPaneAdapter::OffsetOf(int position) const {
  // Each block before the position's own adds one byte, the LF of its CR LF. In "ab\ncd", position
  // 3 ('c') lies in block 1 and gives offset 4.
  return position + Document().findBlock(position).blockNumber();
}

InputPaneAdapter::Place InputPaneAdapter::PlaceOf(int offset) const {
  offset = std::clamp(offset, 0, CharCount());
  const QTextDocument& document = Document();
  // The last block whose first byte lies at or before the offset.
  int low = 0;
  // Rounding the middle upwards lets low advance whenever the test holds, so the search always
  // ends. For "ab\ncd" and offset 3, block 1 starts at byte 4 and fails the test, so the search
  // settles on block 0.
  for (int high = document.blockCount() - 1; low < high;) {
    const int middle = (low + high + 1) / 2;
    if (document.findBlockByNumber(middle).position() + middle <= offset) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  const QTextBlock block = document.findBlockByNumber(low);
  const int within = offset - (block.position() + low);
  const int length = block.length() - 1;  // without its break
  // In that example offset 3 gives within 3, past length 2. It lies between the CR and the LF, so
  // the result is the break's position 2 with insideBreak.
  if (within <= length) return {block.position() + within, false};
  return {block.position() + length, true};
}

int InputPaneAdapter::CharCount() const {
  const QTextDocument& document = Document();
  // characterCount includes the document's end character, hence the first -1. Each of the
  // blockCount - 1 breaks adds one byte, so "ab\ncd" gives 6 - 1 + 1 = 6.
  return document.characterCount() - 1 + document.blockCount() - 1;
}

std::string InputPaneAdapter::TextRange(int start, int length) const {
  start = std::clamp(start, 0, CharCount());
  length = std::clamp(length, 0, CharCount() - start);
  if (length == 0) return {};
  // Start 3 and length 2 on "ab\ncd" give from {2, inside} and to {4}. The result is the LF, then
  // the selection 3..4 that yields 'c', so "\nc".
  const Place from = PlaceOf(start);
  const Place to = PlaceOf(start + length);
  std::string bytes;
  bytes.reserve(static_cast<size_t>(length));
  int position = from.position;
  if (from.insideBreak) {  // the range begins with the LF of a break
    bytes += '\n';
    ++position;
  }
  if (to.position > position) {
    QTextCursor cursor(&Document());
    cursor.setPosition(position);
    cursor.setPosition(to.position, QTextCursor::KeepAnchor);
    const QString text = cursor.selectedText();  // a line break comes as U+2029
    qsizetype run = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
      if (i < text.size() && text[i] != QChar::ParagraphSeparator) continue;
      bytes += codec_->Encode(QStringView(text).mid(run, i - run));
      if (i < text.size()) bytes += "\r\n";
      run = i + 1;
    }
  }
  // An end between CR and LF stops at the break's position, so only the CR is still missing.
  if (to.insideBreak && !(from.insideBreak && from.position == to.position)) bytes += '\r';
  bytes.resize(std::min(bytes.size(), static_cast<size_t>(length)));
  return bytes;
}

void InputPaneAdapter::Clear() {
  Document().clear();
  // Without this reset, text typed next would take its format from the cleared text.
  edit_.setCurrentCharFormat(QTextCharFormat());
  sentBytes_ = 0;
}

int InputPaneAdapter::SelStart() const {
  return OffsetOf(edit_.textCursor().selectionStart());
}

int InputPaneAdapter::SelLength() const {
  const QTextCursor cursor = edit_.textCursor();
  // The length is in bytes, so each break inside the selection counts twice.
  return OffsetOf(cursor.selectionEnd()) - OffsetOf(cursor.selectionStart());
}

void InputPaneAdapter::SetSelection(int start, int length) {
  QTextCursor cursor = edit_.textCursor();
  // An offset between a CR and its LF snaps to before the break. A negative length selects
  // nothing.
  cursor.setPosition(PlaceOf(start).position);
  cursor.setPosition(PlaceOf(start + std::max(0, length)).position, QTextCursor::KeepAnchor);
  edit_.setTextCursor(cursor);
}

void InputPaneAdapter::ReplaceSelection(std::string_view text) {
  QString characters;
  characters.reserve(static_cast<qsizetype>(text.size()));
  size_t run = 0;
  // Each CR, LF or CR LF pair becomes one '\n', which insertText turns into a block break, so
  // "a\r\nb\rc" becomes three lines. Each run between breaks is decoded on its own.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\r' && text[i] != '\n') continue;
    characters += codec_->Decode(text.substr(run, i - run));
    if (i == text.size()) break;
    characters += QChar(u'\n');
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    run = i + 1;
  }
  QTextCursor cursor = edit_.textCursor();
  // The empty format keeps inserted text out of the sent colour. Handing the cursor back moves the
  // caret past the insertion.
  cursor.insertText(characters, QTextCharFormat());
  edit_.setTextCursor(cursor);
}

void InputPaneAdapter::DeleteFirstBytes(int length) {
  const Place end = PlaceOf(length);
  QTextCursor cursor(&Document());
  // The new cursor sits at 0, so this selects the head of the pane. An end between CR and LF takes
  // the whole break, so no LF is left behind.
  cursor.setPosition(end.position + (end.insideBreak ? 1 : 0), QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
  sentBytes_ = std::max(0, sentBytes_ - length);
}

void InputPaneAdapter::Format(int fromPosition, int toPosition, bool sent) {
  if (toPosition <= fromPosition) return;
  QTextCursor cursor(&Document());
  cursor.setPosition(fromPosition);
  cursor.setPosition(toPosition, QTextCursor::KeepAnchor);
  QTextCharFormat format;
  if (sent) format.setForeground(sentColour_);
  cursor.setCharFormat(format);
}

void InputPaneAdapter::ColourSent(int length) {
  length = std::clamp(length, 0, CharCount());
  // Going from 2 to 5 bytes on "ab\r\ncd" formats positions 2..4, which are the break and 'c'.
  const int was = PlaceOf(sentBytes_).position;
  const int now = PlaceOf(length).position;
  if (now > was) Format(was, now, true);
  if (now < was) Format(now, was, false);
  sentBytes_ = length;
}

void InputPaneAdapter::ClearColouring() {
  // The document's end character is left out.
  Format(0, Document().characterCount() - 1, false);
  sentBytes_ = 0;
}

void InputPaneAdapter::SetSentColour(const QColor& colour) {
  sentColour_ = colour;
  Format(0, PlaceOf(sentBytes_).position, true);
}

void InputPaneAdapter::SetFocus() {
  edit_.setFocus();
}

}  // namespace velmora
